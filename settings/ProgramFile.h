// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>

// The file of the running program (/proc/self/exe); "korvan" in the current
// folder where /proc cannot tell.
std::string RunningProgramPath();

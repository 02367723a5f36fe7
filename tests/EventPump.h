// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <functional>

// Lets events run until `done` holds or `timeoutMs` have passed; whether it holds.
bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 5000);

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <vector>

// The processors this process may run on, in order; empty when the system
// does not tell.
std::vector<int> AllowedCpus();

// Keeps this process, and the threads it starts from now on, to processor
// `cpu`; false when the system refuses.
bool KeepToCpu(int cpu);

// The CPU time, in seconds, this process has used in all its threads, and
// the calling thread alone.
double ProcessCpuSeconds();
double ThreadCpuSeconds();

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstddef>

// Up to this many degrees of freedom an interval of plus or minus one
// standard error is far from its nominal 68 %, and results give a 95 %
// interval with Student's t beside it.
constexpr std::size_t FewDegreesOfFreedom = 30;

// The 97.5 % quantile of Student's t distribution with `freedom` degrees of
// freedom: a 95 % two-sided interval is the estimate +- t times its standard
// error. Tabulated to 7 digits for 1 .. 30, the normal quantile 1.959964
// beyond; 0 for no degrees of freedom.
double StudentT95(std::size_t freedom);

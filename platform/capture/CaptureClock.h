// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <functional>

// Milliseconds on a steady clock; the preview rate and frame times are measured
// with it. Tests install a clock they move by hand.
using TCaptureClock = std::function<int64_t()>;

int64_t CaptureNow();
// Installs `clock` (empty puts the steady clock back); returns the one it replaces.
TCaptureClock SetCaptureClock(TCaptureClock clock);

// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/capture/CaptureClock.h"

#include <chrono>

namespace {
TCaptureClock& Installed()
{
    static TCaptureClock clock;
    return clock;
}
}  // namespace

int64_t CaptureNow()
{
    if (Installed())
        return Installed()();
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

TCaptureClock SetCaptureClock(TCaptureClock clock)
{
    TCaptureClock previous = std::move(Installed());
    Installed() = std::move(clock);
    return previous;
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/capture/TFrameThrottle.h"

#include <algorithm>
#include <cmath>

namespace {
// Frames of `deviceSeconds` per frame let through at a rate of `rateMs`.
double FramesPerTaken(uint32_t rateMs, double deviceSeconds)
{
    return std::max(1.0, std::ceil(rateMs / (1000 * deviceSeconds) - 0.01));
}
}  // namespace

void TFrameThrottle::SetRate(uint32_t rateMs, double deviceIntervalSeconds)
{
    const double deviceSeconds = deviceIntervalSeconds > 0 ? deviceIntervalSeconds : 0;
    if (rateSet_ && rateMs == rateMs_ && deviceSeconds == deviceSeconds_)
        return;
    rateSet_ = true;
    rateMs_ = rateMs;
    deviceSeconds_ = deviceSeconds;
    double gapUs = 750.0 * rateMs;
    if (deviceSeconds_ > 0) {
        const double frameUs = 1e6 * deviceSeconds_;
        gapUs = (FramesPerTaken(rateMs, deviceSeconds_) - 0.5) * frameUs;
    }
    minimumGapUs_ = rateMs == 0 ? 0 : int64_t(std::min(gapUs, 1e15));
}

bool TFrameThrottle::Take(int64_t timeUs)
{
    // A clock that went back (a new stream, a device reset) starts afresh.
    if (last_ && timeUs >= *last_ && timeUs - *last_ < minimumGapUs_)
        return false;
    last_ = timeUs;
    return true;
}

double TFrameThrottle::Interval() const
{
    return deviceSeconds_ > 0 ? FramesPerTaken(rateMs_, deviceSeconds_) * deviceSeconds_ : 0;
}

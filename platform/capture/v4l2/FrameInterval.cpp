// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/capture/v4l2/FrameInterval.h"

#include <algorithm>
#include <cmath>

namespace {
// An interval with a zero numerator or denominator is treated as not offered.
bool Valid(v4l2_fract interval)
{
    return interval.numerator > 0 && interval.denominator > 0;
}

// a < b, exactly.
bool Shorter(v4l2_fract a, v4l2_fract b)
{
    // Cross-multiplying 32-bit values in 64 bits compares without rounding or overflow.
    return uint64_t(a.numerator) * b.denominator < uint64_t(b.numerator) * a.denominator;
}

// a <= wantedMs + 1 ms, exactly.
bool KeepsUp(v4l2_fract a, uint32_t wantedMs)
{
    // 1/30 s with wantedMs 33 gives 1000 <= 34 × 30 = 1020, so it keeps up.
    return uint64_t(a.numerator) * 1000 <= (uint64_t(wantedMs) + 1) * a.denominator;
}

// The longest interval of a range that keeps up with `wantedMs`, in microseconds.
std::optional<v4l2_fract> RangeInterval(const v4l2_frmival_stepwise& range, uint32_t wantedMs)
{
    if (!Valid(range.min) || !Valid(range.max))
        return std::nullopt;
    const double shortest = IntervalMs(range.min);
    const double longest = IntervalMs(range.max);
    const double step = Valid(range.step) ? IntervalMs(range.step) : 0;
    // On a coarse grid the cut-down milliseconds matter as they do for a list.
    const double target = double(wantedMs) + (step >= 1 ? 1 : 0);
    double chosen = std::min(target, longest);
    if (step > 0)
        chosen = shortest + std::floor((chosen - shortest) / step + 1e-9) * step;
    chosen = std::max(chosen, shortest);
    // In microseconds; an interval beyond an hour is asked for as an hour.
    const double microseconds = std::min(chosen * 1000, 3.6e9);
    return v4l2_fract{uint32_t(std::lround(microseconds)), 1000000};
}
}  // namespace

double IntervalMs(v4l2_fract interval)
{
    return interval.denominator == 0 ? 0 : 1000.0 * interval.numerator / interval.denominator;
}

std::optional<v4l2_fract> ShortestFrameInterval(const TFrameIntervals& offered)
{
    std::optional<v4l2_fract> shortest;
    for (const v4l2_fract interval : offered.Discrete)
        if (Valid(interval) && (!shortest || Shorter(interval, *shortest)))
            shortest = interval;
    // A range's minimum counts as offered, alongside the list.
    if (offered.Range && Valid(offered.Range->min) && (!shortest || Shorter(offered.Range->min, *shortest)))
        shortest = offered.Range->min;
    return shortest;
}

std::optional<v4l2_fract> ChooseFrameInterval(const TFrameIntervals& offered, uint32_t wantedMs)
{
    std::optional<v4l2_fract> keepingUp;
    std::optional<v4l2_fract> shortest;
    // A range adds just one candidate, its best grid point, to the list.
    std::vector<v4l2_fract> candidates = offered.Discrete;
    if (offered.Range)
        if (const std::optional<v4l2_fract> inRange = RangeInterval(*offered.Range, wantedMs))
            candidates.push_back(*inRange);
    for (const v4l2_fract interval : candidates) {
        if (!Valid(interval))
            continue;
        if (!shortest || Shorter(interval, *shortest))
            shortest = interval;
        // The longest interval that keeps up wins. With wantedMs 0 only intervals of at most 1 ms
        // keep up.
        if (KeepsUp(interval, wantedMs) && (!keepingUp || Shorter(*keepingUp, interval)))
            keepingUp = interval;
    }
    // When every candidate is too long, the fastest available is asked for instead.
    return keepingUp ? keepingUp : shortest;
}

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <linux/videodev2.h>

#include <cstdint>
#include <optional>
#include <vector>

// Choosing the time between frames a device captures at.

// The frame intervals a device offers at one format and size: a list, or a range.
struct TFrameIntervals {
    std::vector<v4l2_fract> Discrete;
    std::optional<v4l2_frmival_stepwise> Range;
};

// The interval to ask for when frames are wanted every `wantedMs` milliseconds
// (0: as fast as possible): the longest offered that is not longer, else the
// shortest offered. `wantedMs` is whole milliseconds cut down (1000 / 30 = 33), so
// an interval less than a millisecond longer still counts as keeping up. Empty
// when nothing is offered.
std::optional<v4l2_fract> ChooseFrameInterval(const TFrameIntervals& offered, uint32_t wantedMs);
// The shortest interval offered; empty when nothing valid is offered.
std::optional<v4l2_fract> ShortestFrameInterval(const TFrameIntervals& offered);
// Milliseconds of an interval; 0 for one with no denominator.
double IntervalMs(v4l2_fract interval);

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>

// What the main window shows of the frame source: whether it is a recording,
// and if so the frame shown (1 = the first of the file, 0 = none yet) of Count,
// the frames skipped because they could not be read, and whether it plays; for a
// camera the frames lost in its driver and dropped by the program.
struct TPlaybackStatus {
    bool Recording = false;
    int32_t Frame = 0;
    int32_t Count = 0;
    uint64_t Skipped = 0;
    bool Playing = false;
    uint64_t Lost = 0;
    uint64_t Dropped = 0;
    bool operator==(const TPlaybackStatus&) const = default;
};

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "platform/capture/TCaptureDevice.h"

#include <cstdint>
#include <stdexcept>
#include <string>

// What the user is told about a recording that cannot be played: the file and
// what is wrong with it.
[[noreturn]] inline void FailRecording(const std::string& file, const std::string& reason)
{
    throw std::runtime_error("Cannot play the recording \"" + file + "\": " + reason);
}

inline std::string SizeText(TFrameSize size)
{
    return std::to_string(size.Width) + " x " + std::to_string(size.Height);
}

// The largest frame a recording may have: 2^25 pixels, an 8K frame and a
// little more. A header that claims more is refused before anything is
// allocated for it, and no decoder allocates a larger picture.
inline constexpr int64_t kLargestRecordingPixels = int64_t(1) << 25;

inline bool FitsRecordingBudget(TFrameSize size)
{
    return int64_t(size.Width) * int64_t(size.Height) <= kLargestRecordingPixels;
}

inline std::string TooLargeText(TFrameSize size)
{
    return "its frame size " + SizeText(size) + " is larger than a recording's frame may be (" +
        std::to_string(kLargestRecordingPixels) + " pixels)";
}

// Frames that could not be read and were skipped during one playback.
inline std::string SkippedFramesNotice(const std::string& file, uint64_t skipped)
{
    return std::to_string(skipped) + (skipped == 1 ? " frame" : " frames") + " of the recording \"" + file +
        "\" could not be read and " + (skipped == 1 ? "was" : "were") + " skipped.";
}

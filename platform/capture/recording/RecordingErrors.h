#pragma once
#include "platform/capture/TCaptureDevice.h"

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

// Frames that could not be read and were skipped during one playback.
inline std::string SkippedFramesNotice(const std::string& file, uint64_t skipped)
{
    return std::to_string(skipped) + (skipped == 1 ? " frame" : " frames") + " of the recording \"" + file +
           "\" could not be read and " + (skipped == 1 ? "was" : "were") + " skipped.";
}

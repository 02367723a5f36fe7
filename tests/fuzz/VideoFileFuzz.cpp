// SPDX-License-Identifier: GPL-3.0-or-later
// A video file of any bytes, read from memory through libavformat and played
// as the capture window plays it.
#include "FuzzPlayback.h"
#include "FuzzTargets.h"

#include "platform/capture/recording/TVideoReader.h"

#include <vector>

void FuzzVideoFile(const uint8_t* data, size_t size)
{
    const auto bytes = std::make_shared<const std::vector<uint8_t>>(data, data + size);
    PlayRecording("video", [&] { return std::make_unique<TVideoReader>("video", bytes); });
}

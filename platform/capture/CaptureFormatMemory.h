// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "platform/capture/TCaptureDevice.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// Where the capture windows keep the format the user chose for each camera
// (TCaptureDevice::Identity), so that connecting it again captures in it. The
// program sets it once; without it nothing is kept.
struct TCaptureFormatMemory {
    // The kept text of a camera; empty when none.
    std::function<std::string(const std::string& camera)> Read;
    std::function<void(const std::string& camera, const std::string& format)> Write;
};

void SetCaptureFormatMemory(TCaptureFormatMemory memory);
const TCaptureFormatMemory& CaptureFormatMemory();

// A chosen format as the memory keeps it: "1920x1080 MJPG".
struct TKeptFormat {
    TFrameSize Size;
    uint32_t PixelFormat = 0;
};
std::string KeptFormatText(const TKeptFormat& format);
// Empty for text that is no kept format.
std::optional<TKeptFormat> ParseKeptFormat(const std::string& text);

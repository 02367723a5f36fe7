// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "platform/capture/TCaptureDevice.h"

#include <cstddef>
#include <cstdint>

// Converts a packed YUYV frame (rows top first, `bytesPerLine` bytes apart) to
// the frame layout (FrameLayout.h) in one pass, by the colour rule of
// YuyvRows.h. False, with `frame` untouched, when the rows are shorter than
// their pixels or `bytes` ends before the last row's pixels.
bool YuyvToFrame(const uint8_t* data, size_t bytes, uint32_t bytesPerLine, TFrameSize size, uint8_t* frame);

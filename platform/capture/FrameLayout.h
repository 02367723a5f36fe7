// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "platform/capture/TCaptureDevice.h"

#include <cstdint>

// The layout of the frames handed to the frame callback: 24-bit BGR, rows
// bottom-up, stride ScanlineBytes(W, 24, 32), padding bytes zero.

// Bytes of one frame of `size`; 0 for a size no frame can have (a side not
// positive or above 32768, or more than 2^31 - 1 bytes in all).
uint32_t FrameBytes(TFrameSize size);
int32_t FrameStride(int32_t width);
// `frame` holds FrameBytes(size) bytes; `bgrTopDown` holds 3 * W * H.
void CopyTopDownToBottomUp(const uint8_t* bgrTopDown, TFrameSize size, uint8_t* frame);

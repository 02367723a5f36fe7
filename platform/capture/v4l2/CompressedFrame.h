// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>

// Checks on compressed frames before they are decoded.

bool IsJpegFormat(uint32_t pixelFormat);
// Whether a JPEG frame of `size` bytes ends with the JPEG end marker (FF D9),
// after which only padding (zero bytes) may follow. A frame cut off in transfer
// lacks it; decoders fill its missing rows with grey and call it a success.
bool EndsWithJpegEnd(const uint8_t* data, uint32_t size);

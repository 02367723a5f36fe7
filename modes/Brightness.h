// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>

class TBitmap;

// The pixel measure of the analysis modes: red + green + blue of the frame
// pixel at image column x and row y (0 = top), 0..765. A position outside the
// frame counts as 765 and is never read from memory.
constexpr int32_t kOutsideBrightness = 765;
int32_t Brightness(const TBitmap& frame, int32_t x, int32_t y);

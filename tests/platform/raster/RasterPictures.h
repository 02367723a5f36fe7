// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <initializer_list>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/raster/TBitmap.h"

using PixelSet = std::set<std::pair<int, int>>;  // (x, y)

// The bitmap as text, one string per row: '#' where the pixel is `ink`,
// '.' elsewhere.
std::vector<std::string> Picture(const TBitmap& bitmap, TColor ink);

// The bitmap as text with one character per listed colour, '.' elsewhere.
std::vector<std::string> Picture(const TBitmap& bitmap, std::initializer_list<std::pair<TColor, char>> legend);

// Positions of the pixels that have colour `ink`.
PixelSet PixelsOf(const TBitmap& bitmap, TColor ink);

// Every pixel set to `color`; the canvas brush stays as it was.
void Paint(TBitmap& bitmap, TColor color);

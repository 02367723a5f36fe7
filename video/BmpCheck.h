// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Qt's BMP reader accepts some damaged files (pixel data cut short, a pixel
// offset past the end or inside the headers, truncated RLE data) and hands
// back uninitialised pixels without an error. This check reads the headers and
// walks the declared data; it returns an empty text for a sound file and the
// reason otherwise. Files that do not start with "BM" are not BMP files and
// pass (another reader judges them).
std::string CheckBmpData(const uint8_t* data, size_t size);

// A picture as 24-bit pixels: rows from the top, three bytes per pixel (blue,
// green, red), no padding.
struct BmpPixels {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> bgr;
};

// Run-length encoded (RLE8, RLE4) bitmaps may leave pixels unset: delta codes
// skip them, and end-of-line and end-of-bitmap codes end rows or the picture
// early. They are decoded here so that every pixel is defined: a pixel the
// codes never set takes palette index 0, as the format lays down for
// undefined pixels; an index past the palette is black; runs past the end of a
// row are cut off there. Empty for files that are not RLE bitmaps; throws
// std::runtime_error with the reason for an RLE bitmap that cannot be drawn.
// Call it on data that passed CheckBmpData.
std::optional<BmpPixels> DecodeRleBmp(const uint8_t* data, size_t size);

#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// Qt's BMP reader accepts some damaged files (pixel data cut short, a pixel
// offset past the end, truncated RLE data) and hands back uninitialised pixels
// without an error. This check reads the headers and walks the declared data;
// it returns an empty text for a sound file and the reason otherwise. Files
// that do not start with "BM" are not BMP files and pass (another reader
// judges them).
std::string CheckBmpData(const uint8_t* data, size_t size);

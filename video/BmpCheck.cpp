#include "video/BmpCheck.h"

#include <cstring>

namespace {

constexpr size_t kFileHeaderSize = 14;
constexpr uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3;

uint32_t U32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t U16(const uint8_t* p)
{
    return uint16_t(p[0] | p[1] << 8);
}

// Walks an RLE8 or RLE4 stream and checks that every run stays inside the data
// and the stream reaches its end-of-bitmap mark.
std::string CheckRle(const uint8_t* p, size_t size, bool fourBit)
{
    size_t i = 0;
    while (i + 2 <= size) {
        const uint8_t count = p[i];
        const uint8_t code = p[i + 1];
        i += 2;
        if (count != 0)
            continue;  // an encoded run of `count` pixels
        if (code == 1)
            return {};  // end of bitmap
        if (code == 0)
            continue;  // end of line
        if (code == 2) {  // delta: two more bytes
            i += 2;
            continue;
        }
        // An absolute run of `code` pixels, padded to a 16-bit boundary.
        const size_t bytes = fourBit ? (size_t(code) + 1) / 2 : code;
        i += (bytes + 1) & ~size_t(1);
    }
    return "the compressed pixel data is cut short";
}

}  // namespace

std::string CheckBmpData(const uint8_t* data, size_t size)
{
    if (size < 2 || data[0] != 'B' || data[1] != 'M')
        return {};
    if (size < kFileHeaderSize + 16)
        return "the file header is cut short";
    const uint32_t pixelOffset = U32(data + 10);
    const uint32_t infoSize = U32(data + 14);
    if (infoSize < 12 || kFileHeaderSize + infoSize > size)
        return "the bitmap header is damaged";

    int64_t width = 0, height = 0;
    uint16_t bitCount = 0;
    uint32_t compression = kRgb;
    if (infoSize == 12) {  // the old core header: 16-bit sizes
        width = U16(data + 18);
        height = int16_t(U16(data + 20));
        bitCount = U16(data + 24);
    } else {
        if (kFileHeaderSize + 20 > size)
            return "the bitmap header is cut short";
        width = int32_t(U32(data + 18));
        height = int32_t(U32(data + 22));
        bitCount = U16(data + 28);
        compression = U32(data + 30);
    }
    if (width <= 0 || height == 0)
        return "the image has no pixels";
    if (pixelOffset >= size)
        return "the pixel data lies past the end of the file";

    const size_t available = size - pixelOffset;
    if (compression == kRle8 || compression == kRle4)
        return CheckRle(data + pixelOffset, available, compression == kRle4);
    if (compression != kRgb && compression != kBitFields)
        return {};  // JPEG or PNG inside: their own readers check them
    const int64_t stride = ((width * bitCount + 31) / 32) * 4;
    const int64_t rows = height < 0 ? -height : height;
    if (bitCount == 0 || stride <= 0 || uint64_t(stride) * uint64_t(rows) > available)
        return "the pixel data is cut short";
    return {};
}

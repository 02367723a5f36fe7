// SPDX-License-Identifier: GPL-3.0-or-later
#include "video/BmpCheck.h"

#include <algorithm>
#include <stdexcept>

namespace {

constexpr size_t kFileHeaderSize = 14;
constexpr uint32_t kCoreHeaderSize = 12;
constexpr uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3;
// A run-length encoded file of a few bytes can declare any size; this bounds
// what decoding one may cost (an 8K frame fits).
constexpr int64_t kMaxRlePixels = int64_t(1) << 25;

uint32_t U32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t U16(const uint8_t* p)
{
    return uint16_t(p[0] | p[1] << 8);
}

// What the headers declare.
struct BmpHeader {
    uint32_t pixelOffset = 0;
    uint32_t infoSize = 0;
    int64_t width = 0;
    int64_t height = 0;  // negative: rows from the top
    uint16_t bitCount = 0;
    uint32_t compression = kRgb;
    uint32_t colorsUsed = 0;

    int64_t Rows() const { return height < 0 ? -height : height; }
    bool IsRle() const { return infoSize != kCoreHeaderSize && (compression == kRle8 || compression == kRle4); }
    size_t PaletteEntrySize() const { return infoSize == kCoreHeaderSize ? 3 : 4; }
    // Palette entries the pixels can use.
    size_t PaletteColors() const
    {
        if (bitCount > 8)
            return 0;
        const size_t most = size_t(1) << bitCount;
        return colorsUsed == 0 || infoSize == kCoreHeaderSize ? most : std::min<size_t>(colorsUsed, most);
    }
    // Where the headers, the colour masks and the palette end.
    size_t HeadersEnd() const
    {
        const size_t masks = infoSize == 40 && compression == kBitFields ? 12 : 0;
        return kFileHeaderSize + infoSize + masks + PaletteColors() * PaletteEntrySize();
    }
};

// Reads the headers of a file that starts with "BM"; the reason when they are damaged.
std::string ReadHeader(const uint8_t* data, size_t size, BmpHeader& header)
{
    if (size < kFileHeaderSize + 16)
        return "the file header is cut short";
    header.pixelOffset = U32(data + 10);
    header.infoSize = U32(data + 14);
    if (header.infoSize < kCoreHeaderSize || kFileHeaderSize + header.infoSize > size)
        return "the bitmap header is damaged";
    if (header.infoSize == kCoreHeaderSize) {  // the old core header: 16-bit sizes
        header.width = U16(data + 18);
        header.height = int16_t(U16(data + 20));
        header.bitCount = U16(data + 24);
    } else {
        // Shorter headers end after any field; the missing ones are 0.
        uint8_t fields[36] = {};
        std::copy_n(data + kFileHeaderSize, std::min<size_t>(header.infoSize, sizeof fields), fields);
        header.width = int32_t(U32(fields + 4));
        header.height = int32_t(U32(fields + 8));
        header.bitCount = U16(fields + 14);
        header.compression = U32(fields + 16);
        header.colorsUsed = U32(fields + 32);
    }
    if (header.width <= 0 || header.height == 0)
        return "the image has no pixels";
    if (header.pixelOffset >= size)
        return "the pixel data lies past the end of the file";
    if (header.pixelOffset < header.HeadersEnd())
        return "the pixel data offset points into the headers";
    return {};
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

// Palette indices of an RLE picture, rows from the bottom, all 0 at first.
class RleCanvas {
public:
    RleCanvas(int64_t width, int64_t rows) : width_(width), rows_(rows), index_(size_t(width * rows), 0) {}

    bool Done() const { return y_ >= rows_; }
    void Put(uint8_t value)
    {
        if (x_ < width_ && y_ < rows_)
            index_[size_t(y_ * width_ + x_)] = value;
        ++x_;
    }
    void EndLine()
    {
        x_ = 0;
        ++y_;
    }
    void Move(uint8_t dx, uint8_t dy)
    {
        x_ += dx;
        y_ += dy;
    }
    const std::vector<uint8_t>& Indices() const { return index_; }

private:
    int64_t width_, rows_;
    int64_t x_ = 0, y_ = 0;
    std::vector<uint8_t> index_;
};

// The idx-th pixel of a run: RLE4 packs two, high nibble first.
uint8_t PixelOf(uint8_t byte, size_t idx, bool fourBit)
{
    if (!fourBit)
        return byte;
    return idx % 2 == 0 ? uint8_t(byte >> 4) : uint8_t(byte & 0x0F);
}

void DecodeRle(const uint8_t* p, size_t size, bool fourBit, RleCanvas& canvas)
{
    size_t i = 0;
    while (i + 2 <= size && !canvas.Done()) {
        const uint8_t count = p[i];
        const uint8_t code = p[i + 1];
        i += 2;
        if (count != 0) {
            for (size_t k = 0; k < count; ++k)
                canvas.Put(fourBit ? PixelOf(code, k, true) : code);
        } else if (code == 1) {
            return;
        } else if (code == 0) {
            canvas.EndLine();
        } else if (code == 2) {
            if (i + 2 > size)
                return;
            canvas.Move(p[i], p[i + 1]);
            i += 2;
        } else {
            const size_t bytes = fourBit ? (size_t(code) + 1) / 2 : code;
            if (i + bytes > size)
                return;
            for (size_t k = 0; k < code; ++k)
                canvas.Put(PixelOf(p[i + (fourBit ? k / 2 : k)], k, fourBit));
            i += (bytes + 1) & ~size_t(1);
        }
    }
}

}  // namespace

std::string CheckBmpData(const uint8_t* data, size_t size)
{
    if (size < 2 || data[0] != 'B' || data[1] != 'M')
        return {};
    BmpHeader header;
    if (std::string damage = ReadHeader(data, size, header); !damage.empty())
        return damage;

    const size_t available = size - header.pixelOffset;
    if (header.IsRle())
        return CheckRle(data + header.pixelOffset, available, header.compression == kRle4);
    if (header.compression != kRgb && header.compression != kBitFields)
        return {};  // JPEG or PNG inside: their own readers check them
    const int64_t stride = ((header.width * header.bitCount + 31) / 32) * 4;
    if (header.bitCount == 0 || stride <= 0 || uint64_t(stride) * uint64_t(header.Rows()) > available)
        return "the pixel data is cut short";
    return {};
}

std::optional<BmpPixels> DecodeRleBmp(const uint8_t* data, size_t size)
{
    BmpHeader header;
    if (size < 2 || data[0] != 'B' || data[1] != 'M' || !ReadHeader(data, size, header).empty() || !header.IsRle())
        return std::nullopt;
    const bool fourBit = header.compression == kRle4;
    if (header.bitCount != (fourBit ? 4 : 8))
        throw std::runtime_error("the compression does not fit the colour depth");
    if (header.width * header.Rows() > kMaxRlePixels)
        throw std::runtime_error("the image is too large");

    RleCanvas canvas(header.width, header.Rows());
    DecodeRle(data + header.pixelOffset, size - header.pixelOffset, fourBit, canvas);

    const uint8_t* palette = data + kFileHeaderSize + header.infoSize;
    const size_t colors = header.PaletteColors();
    BmpPixels pixels{int32_t(header.width), int32_t(header.Rows()),
                     std::vector<uint8_t>(size_t(header.width * header.Rows()) * 3, 0)};
    const std::vector<uint8_t>& indices = canvas.Indices();
    for (int64_t row = 0; row < header.Rows(); ++row) {
        const int64_t fromBottom = header.height > 0 ? header.Rows() - 1 - row : row;
        const uint8_t* in = indices.data() + fromBottom * header.width;
        uint8_t* out = pixels.bgr.data() + row * header.width * 3;
        for (int64_t x = 0; x < header.width; ++x, out += 3)
            if (in[x] < colors)
                std::copy_n(palette + size_t(in[x]) * 4, 3, out);
    }
    return pixels;
}

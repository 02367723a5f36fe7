// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/capture/v4l2/DeepFormats.h"

#include "platform/capture/FrameLayout.h"

#include <algorithm>
#include <array>

namespace {
// Which colour (0 red, 1 green, 2 blue) each of the 2 x 2 mosaic cells holds:
// top left, top right, bottom left, bottom right.
using TMosaic = std::array<uint8_t, 4>;

// A deep format's code and its significant bits; an empty mosaic means grey, unpacked to one
// channel.
struct TDeepEntry {
    uint32_t PixelFormat;
    int32_t Bits;
    std::optional<TMosaic> Mosaic;
};

// BGGR, for example, puts blue (2) top left, green in the two middle cells and red (0) bottom
// right.
constexpr TMosaic kBggr{2, 1, 1, 0};
constexpr TMosaic kGbrg{1, 2, 0, 1};
constexpr TMosaic kGrbg{1, 0, 2, 1};
constexpr TMosaic kRggb{0, 1, 1, 2};

const TDeepEntry kDeepFormats[] = {
    {V4L2_PIX_FMT_Y10, 10, {}},        {V4L2_PIX_FMT_Y12, 12, {}},        {V4L2_PIX_FMT_Y14, 14, {}},
    {V4L2_PIX_FMT_Y16, 16, {}},        {V4L2_PIX_FMT_Y10P, 10, {}},       {V4L2_PIX_FMT_Y12P, 12, {}},
    {V4L2_PIX_FMT_Y10BPACK, 10, {}},   {V4L2_PIX_FMT_SBGGR10, 10, kBggr}, {V4L2_PIX_FMT_SGBRG10, 10, kGbrg},
    {V4L2_PIX_FMT_SGRBG10, 10, kGrbg}, {V4L2_PIX_FMT_SRGGB10, 10, kRggb}, {V4L2_PIX_FMT_SBGGR12, 12, kBggr},
    {V4L2_PIX_FMT_SGBRG12, 12, kGbrg}, {V4L2_PIX_FMT_SGRBG12, 12, kGrbg}, {V4L2_PIX_FMT_SRGGB12, 12, kRggb},
};

// A linear search of the table. Null means the format is not deep, which DeepFormat and
// UnpackDeepFrame both treat as a refusal.
const TDeepEntry* Find(uint32_t pixelFormat)
{
    for (const TDeepEntry& entry : kDeepFormats)
        if (entry.PixelFormat == pixelFormat)
            return &entry;
    return nullptr;
}

// One row of `width` samples from `row`, the bytes as the format packs them.
void UnpackRow(uint32_t pixelFormat, const uint8_t* row, uint32_t width, uint16_t* out)
{
    switch (pixelFormat) {
    case V4L2_PIX_FMT_Y10P:
        for (uint32_t x = 0; x < width; ++x) {
            // Each 5-byte group holds four pixels' high bytes, then one byte of their low 2 bits,
            // pixel x % 4 at bit 2 (x % 4). For x = 5, the group starts at byte 5, the high byte
            // is group[1] and the low bits are (group[4] >> 2) & 3.
            const uint8_t* group = row + x / 4 * 5;
            const uint32_t low = (group[4] >> (2 * (x % 4))) & 0x3u;
            out[x] = uint16_t(uint32_t(group[x % 4]) << 2 | low);
        }
        return;
    case V4L2_PIX_FMT_Y12P:
        for (uint32_t x = 0; x < width; ++x) {
            // Each 3-byte group holds two pixels; the first takes the low nibble of group[2], the
            // second the high nibble.
            const uint8_t* group = row + x / 2 * 3;
            const uint32_t low = (group[2] >> (4 * (x % 2))) & 0xFu;
            out[x] = uint16_t(uint32_t(group[x % 2]) << 4 | low);
        }
        return;
    case V4L2_PIX_FMT_Y10BPACK:
        for (uint32_t x = 0; x < width; ++x) {
            // Sample x starts at bit 10 x, so bit % 8 is 0, 2, 4 or 6 and the big-endian byte pair
            // always covers its 10 bits. For x = 1: bytes 1 and 2, shifted right by 4.
            const uint64_t bit = uint64_t(x) * 10;
            const uint32_t pair = uint32_t(row[bit / 8]) << 8 | row[bit / 8 + 1];
            out[x] = uint16_t((pair >> (6 - bit % 8)) & 0x3FFu);
        }
        return;
    default:  // 16-bit little-endian samples
        for (uint32_t x = 0; x < width; ++x)
            out[x] = uint16_t(row[2 * x] | row[2 * x + 1] << 8);
        return;
    }
}

// Mirrors a coordinate one step outside [0, size) back in, keeping its mosaic parity.
int32_t Mirror(int32_t at, int32_t size)
{
    // It steps back by 2, which keeps parity: -1 becomes 1, and size becomes size - 2. With size
    // 4, 4 maps to 2. A size of 1 would give -1, hence the 2 x 2 minimum for mosaics.
    return at < 0 ? -at : at >= size ? 2 * size - 2 - at : at;
}

// Bilinear demosaic: a pixel keeps its own colour; each other colour is the mean
// of the neighbours among the 3 x 3 around it that hold it (edges mirrored).
void Demosaic(const std::vector<uint16_t>& raw, int32_t width, int32_t height, const TMosaic& mosaic,
              std::vector<uint16_t>& rgb)
{
    rgb.resize(size_t(width) * size_t(height) * 3);
    // Column parity picks left or right, row parity picks top or bottom.
    const auto colour = [&](int32_t x, int32_t y) { return mosaic[size_t((y & 1) * 2 + (x & 1))]; };
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            // The 3 x 3 window, mirrored at edges, always covers both parities in each direction,
            // so every colour is counted at least once and no count is zero.
            uint32_t sum[3] = {0, 0, 0};
            uint32_t count[3] = {0, 0, 0};
            for (int32_t dy = -1; dy <= 1; ++dy)
                for (int32_t dx = -1; dx <= 1; ++dx) {
                    const int32_t nx = Mirror(x + dx, width);
                    const int32_t ny = Mirror(y + dy, height);
                    const uint8_t c = colour(nx, ny);
                    sum[c] += raw[size_t(ny) * size_t(width) + size_t(nx)];
                    ++count[c];
                }
            uint16_t* out = &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3];
            const uint8_t own = colour(x, y);
            for (uint8_t c = 0; c < 3; ++c)
                out[c] = c == own ? raw[size_t(y) * size_t(width) + size_t(x)]
                                  : uint16_t((sum[c] + count[c] / 2) / count[c]);
        }
}
}  // namespace

std::optional<TDeepFormat> DeepFormat(uint32_t pixelFormat)
{
    const TDeepEntry* entry = Find(pixelFormat);
    if (entry == nullptr)
        return std::nullopt;
    // Mosaics are demosaiced to red, green and blue, hence 3 channels.
    return TDeepFormat{entry->Bits, entry->Mosaic ? 3 : 1};
}

uint64_t DeepRowBytes(uint32_t pixelFormat, uint32_t width)
{
    switch (pixelFormat) {
    // Y10P rounds up to whole groups: width 6 needs 2 groups, 10 bytes. Y12P with width 3 needs 2
    // groups, 6 bytes.
    case V4L2_PIX_FMT_Y10P: return (uint64_t(width) + 3) / 4 * 5;
    case V4L2_PIX_FMT_Y12P: return (uint64_t(width) + 1) / 2 * 3;
    case V4L2_PIX_FMT_Y10BPACK:
        // One byte more for the last sample's pair read.
        return (uint64_t(width) * 10 + 7) / 8;
    default: return uint64_t(width) * 2;
    }
}

bool UnpackDeepFrame(const v4l2_pix_format& pix, const uint8_t* data, uint32_t size, std::vector<uint16_t>& samples)
{
    const TDeepEntry* entry = Find(pix.pixelformat);
    if (entry == nullptr || pix.width == 0 || pix.height == 0)
        return false;
    // Mirror cannot stay in range on a side of 1.
    if (entry->Mosaic && (pix.width < 2 || pix.height < 2))
        return false;
    const uint64_t rowBytes = DeepRowBytes(pix.pixelformat, pix.width);
    // A bytesperline shorter than the packed row, such as 0, is treated as rows packed without
    // gaps.
    const uint64_t stride = std::max<uint64_t>(pix.bytesperline, rowBytes);
    // The last row needs only its own bytes, not a whole stride. With stride 20, 16 row bytes and
    // 3 rows, 56 bytes suffice. Height is at least 1 here, so height - 1 cannot wrap.
    if (stride * (pix.height - 1) + rowBytes > size)
        return false;
    std::vector<uint16_t> raw(size_t(pix.width) * pix.height);
    // Y10BPACK reads a pair of bytes for each sample: a zero byte after the row
    // keeps the last pair inside it.
    std::vector<uint8_t> row(size_t(rowBytes) + 1, 0);
    for (uint32_t y = 0; y < pix.height; ++y) {
        // Rows are copied into the padded buffer first, so UnpackRow's extra byte read never
        // leaves it.
        std::copy_n(data + stride * y, rowBytes, row.begin());
        UnpackRow(pix.pixelformat, row.data(), pix.width, &raw[size_t(y) * pix.width]);
    }
    if (entry->Mosaic)
        Demosaic(raw, int32_t(pix.width), int32_t(pix.height), *entry->Mosaic, samples);
    else
        samples = std::move(raw);
    return true;
}

bool DeepToFrame(const std::vector<uint16_t>& samples, int32_t channels, int32_t shift, TFrameSize size, uint8_t* frame)
{
    // Dividing instead of multiplying keeps the size check free of overflow.
    if (channels < 1 || size.Width < 1 || size.Height < 1 ||
        samples.size() / size_t(channels) / size_t(size.Width) < size_t(size.Height))
        return false;
    const size_t width = size_t(size.Width);
    const size_t stride = size_t(FrameStride(size.Width));
    // With shift 2, a 10-bit sample of 1023 becomes 255; with shift 0 it is clipped to 255.
    const auto reduce = [shift](uint16_t sample) { return uint8_t(std::min(sample >> shift, 255)); };
    for (int32_t y = 0; y < size.Height; ++y) {
        const uint16_t* in = &samples[size_t(y) * width * size_t(channels)];
        // Sample rows run top first but the frame runs bottom-up, so sample row y lands on frame
        // row height - 1 - y.
        uint8_t* out = frame + size_t(size.Height - 1 - y) * stride;
        for (size_t x = 0; x < width; ++x, in += channels, out += 3) {
            if (channels == 1) {
                out[0] = out[1] = out[2] = reduce(in[0]);
            } else {
                // Frame pixels are stored blue, green, red, so sample channel 2 (blue) goes first.
                out[0] = reduce(in[2]);
                out[1] = reduce(in[1]);
                out[2] = reduce(in[0]);
            }
        }
        // Out now points just past the row's last pixel; the rest of the stride is zeroed.
        std::fill(out, out + (stride - 3 * width), uint8_t(0));
    }
    return true;
}

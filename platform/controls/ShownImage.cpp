// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/controls/ShownImage.h"

#include <algorithm>
#include <vector>

#include "platform/controls/ShownImageRows.h"
#include "platform/cpu/CpuIsa.h"

namespace {

// Bytes of the bitmap's block that follow `end` (a pointer into it).
size_t SlackAfter(const TBitmap& bitmap, const uint8_t* end)
{
    return size_t(bitmap.Bits() + bitmap.ByteCount() - end);
}

// 0x00RRGGBB of the bottom-left pixel, or a value no pixel has.
uint32_t KeyOf(const TBitmap& bitmap)
{
    const uint8_t* bottomRow = bitmap.Bits();
    return bottomRow != nullptr ? ShownImageRows::Bgr(bottomRow) : 0xFFFFFFFFu;
}

void Prepare(QImage& image, const TBitmap& picture, QImage::Format format)
{
    const QSize size(picture.Width(), picture.Height());
    // The image is rebuilt only when its size or format differs, so repeated renders reuse its
    // memory. A zero-sized picture gives a null image, which the Render functions skip.
    if (image.size() != size || image.format() != format)
        image = QImage(size, format);
}

}  // namespace

const ShownImageRows::TRowKernels& ShownImageRows::Active()
{
    // The entries are portable, SSSE3 and AVX2. ActiveKernels picks the one for the instruction
    // set in use.
    static constexpr TIsaTables<TRowKernels> tables
    {
        &PortableKernels,
#if defined(__x86_64__) || defined(__i386__)
            &Ssse3Kernels, &Avx2Kernels
#endif
    };
    return ActiveKernels(tables);
}

void ComposeArea(const TBitmap& picture, const TBitmap* overlay, const TOverlayMarks* marks, const QRect& area,
                 uchar* out, qsizetype outStride)
{
    const ShownImageRows::TRowKernels& rows = ShownImageRows::Active();
    const int32_t overWidth = overlay != nullptr ? overlay->Width() : 0;
    const int32_t overHeight = overlay != nullptr ? overlay->Height() : 0;
    // With marks the key comes from them, as last refreshed; otherwise it is the overlay's
    // bottom-left pixel. Without an overlay no column is overlaid, so the key goes unused.
    const uint32_t key = marks != nullptr ? marks->Key() : overlay != nullptr ? KeyOf(*overlay) : 0;
    const int32_t left = area.left();
    const int32_t right = area.left() + area.width();
    for (int32_t y = area.top(); y < area.top() + area.height(); ++y) {
        const uint8_t* src = picture.ScanLine(y);
        // Rows lie bottom-up: the next one starts below this one in memory,
        // where the processor does not look ahead by itself.
        if (const uint8_t* next = picture.ScanLine(y + 1))
            for (int32_t line = 0; line < 4; ++line)
                __builtin_prefetch(next + 3 * left + 64 * line);
        // dst is moved back by left so that dst + x addresses picture column x.
        auto* dst = reinterpret_cast<uint32_t*>(out + qsizetype(y - area.top()) * outStride) - left;
        const auto opaque = [&](int32_t from, int32_t to) {
            // The slack passed is the number of picture bytes after the run, which is how far the
            // kernel may read past it.
            rows.Opaque(src + 3 * from, dst + from, to - from, SlackAfter(picture, src + 3 * to));
        };
        // The overlaid columns end at the overlay's right edge, clamped into [left, right]. Rows
        // at or below the overlay's height have none. With an overlay 100 wide and columns 64 ..
        // 199, columns 64 .. 99 are overlaid and 100 .. 199 are opaque.
        const int32_t overlaidEnd = y < overHeight ? std::clamp(overWidth, left, right) : left;
        const uint8_t* over = y < overHeight ? overlay->ScanLine(y) : nullptr;
        const auto overlaid = [&](int32_t from, int32_t to) {
            // Both rows are read, so the slack is the smaller of what follows in each bitmap.
            const size_t slack = std::min(SlackAfter(picture, src + 3 * to), SlackAfter(*overlay, over + 3 * to));
            rows.Overlaid(src + 3 * from, over + 3 * from, key, dst + from, to - from, slack);
        };
        int32_t x = left;
        // Without marks, the whole overlaid part goes through the overlay kernel in one run.
        if (marks == nullptr && x < overlaidEnd) {
            overlaid(x, overlaidEnd);
            x = overlaidEnd;
        }
        // Runs of blocks with marks and without.
        while (x < overlaidEnd) {
            const int32_t block = x / TOverlayMarks::BlockPixels;
            const bool marked = marks->Marked(y, block);
            // The run grows block by block while the mark state stays the same. Example: block 0
            // and 1 unmarked, blocks 2 and 3 marked, x = 0, overlaidEnd 100. The runs are 0 .. 64
            // opaque, then 64 .. 128 cut to 100, overlaid.
            int32_t end = (block + 1) * TOverlayMarks::BlockPixels;
            while (end < overlaidEnd && marks->Marked(y, end / TOverlayMarks::BlockPixels) == marked)
                end += TOverlayMarks::BlockPixels;
            end = std::min(end, overlaidEnd);
            if (marked)
                overlaid(x, end);
            else
                opaque(x, end);
            x = end;
        }
        // Past the overlay's right edge, the picture shows as it is.
        if (x < right)
            opaque(x, right);
    }
    // Drain, when the kernels have one, runs once after all rows rather than once for each row.
    if (rows.Drain != nullptr)
        rows.Drain();
}

void KeyArea(const TBitmap& picture, const QRect& area, uchar* out, qsizetype outStride)
{
    const ShownImageRows::TRowKernels& rows = ShownImageRows::Active();
    const uint32_t key = KeyOf(picture);
    for (int32_t y = area.top(); y < area.top() + area.height(); ++y) {
        // Here src starts at the area's left pixel and dst at the start of the output row, unlike
        // ComposeArea's dst, which is shifted by left.
        const uint8_t* src = picture.ScanLine(y) + 3 * area.left();
        auto* dst = reinterpret_cast<uint32_t*>(out + qsizetype(y - area.top()) * outStride);
        rows.Keyed(src, key, dst, area.width(), SlackAfter(picture, src + 3 * area.width()));
    }
}

void BackdropArea(const TBitmap& picture, uint32_t backdrop, const QRect& area, uchar* out, qsizetype outStride)
{
    const ShownImageRows::TRowKernels& rows = ShownImageRows::Active();
    const uint32_t key = KeyOf(picture);
    // One row of the backdrop colour stands in for the picture beneath the
    // keyed one; the kernels may read up to 16 bytes past its last pixel.
    constexpr size_t kRowSlack = 16;
    // thread_local keeps the buffer between calls. It grows only for a wider area than before on
    // this thread, since resize keeps the capacity.
    thread_local std::vector<uint8_t> plain;
    const size_t rowBytes = 3 * size_t(std::max(area.width(), 0));
    plain.resize(rowBytes + kRowSlack);
    // The whole buffer, slack included, is filled with B, G, R bytes. Width 4 gives 12 + 16 = 28
    // bytes: 9 pixels are filled, and byte 27 keeps whatever it held before.
    for (size_t i = 0; i + 2 < plain.size(); i += 3) {
        plain[i] = uint8_t(backdrop);
        plain[i + 1] = uint8_t(backdrop >> 8);
        plain[i + 2] = uint8_t(backdrop >> 16);
    }
    for (int32_t y = area.top(); y < area.top() + area.height(); ++y) {
        const uint8_t* src = picture.ScanLine(y) + 3 * area.left();
        auto* dst = reinterpret_cast<uint32_t*>(out + qsizetype(y - area.top()) * outStride);
        // The picture row may have fewer than 16 bytes after it, so the smaller of the two slacks
        // is passed.
        const size_t slack = std::min(kRowSlack, SlackAfter(picture, src + rowBytes));
        // The backdrop row goes in as the picture and the keyed picture as the overlay. So
        // wherever the picture has its key colour, the backdrop shows.
        rows.Overlaid(plain.data(), src, key, dst, area.width(), slack);
    }
}

void RenderOpaque(const TBitmap& picture, QImage& image)
{
    Prepare(image, picture, QImage::Format_RGB32);
    // A null image, from a zero size or a failed allocation, has no pixels written.
    if (!image.isNull())
        ComposeArea(picture, nullptr, nullptr, image.rect(), image.bits(), image.bytesPerLine());
}

void RenderKeyed(const TBitmap& picture, QImage& image)
{
    // Premultiplied, so the 0 written for key pixels is fully transparent and the opaque pixels
    // are valid as they are.
    Prepare(image, picture, QImage::Format_ARGB32_Premultiplied);
    if (!image.isNull())
        KeyArea(picture, image.rect(), image.bits(), image.bytesPerLine());
}

void RenderComposed(const TBitmap& picture, const TBitmap& overlay, QImage& image)
{
    Prepare(image, picture, QImage::Format_RGB32);
    if (!image.isNull())
        ComposeArea(picture, &overlay, nullptr, image.rect(), image.bits(), image.bytesPerLine());
}

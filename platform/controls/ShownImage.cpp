#include "platform/controls/ShownImage.h"

#include <algorithm>

namespace {

void Prepare(QImage& image, const TBitmap& picture, QImage::Format format)
{
    const QSize size(picture.Width(), picture.Height());
    if (image.size() != size || image.format() != format)
        image = QImage(size, format);
}

inline uint32_t Bgr(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
}

// 0x00RRGGBB of the bottom-left pixel, or a value no pixel has.
uint32_t KeyOf(const TBitmap& bitmap)
{
    const uint8_t* bottomRow = bitmap.Bits();
    return bottomRow != nullptr ? Bgr(bottomRow) : 0xFFFFFFFFu;
}

}  // namespace

void RenderOpaque(const TBitmap& picture, QImage& image)
{
    Prepare(image, picture, QImage::Format_RGB32);
    for (int32_t y = 0; y < picture.Height(); ++y) {
        const uint8_t* src = picture.ScanLine(y);
        auto* dst = reinterpret_cast<uint32_t*>(image.scanLine(y));
        for (int32_t x = 0; x < picture.Width(); ++x)
            dst[x] = 0xFF000000u | Bgr(src + 3 * x);
    }
}

void RenderKeyed(const TBitmap& picture, QImage& image)
{
    Prepare(image, picture, QImage::Format_ARGB32_Premultiplied);
    const uint32_t key = KeyOf(picture);
    for (int32_t y = 0; y < picture.Height(); ++y) {
        const uint8_t* src = picture.ScanLine(y);
        auto* dst = reinterpret_cast<uint32_t*>(image.scanLine(y));
        for (int32_t x = 0; x < picture.Width(); ++x) {
            const uint32_t bgr = Bgr(src + 3 * x);
            dst[x] = bgr == key ? 0u : 0xFF000000u | bgr;
        }
    }
}

void RenderComposed(const TBitmap& picture, const TBitmap& overlay, QImage& image)
{
    Prepare(image, picture, QImage::Format_RGB32);
    const uint32_t key = KeyOf(overlay);
    const int32_t overlaidRows = std::min(picture.Height(), overlay.Height());
    const int32_t overlaidColumns = std::min(picture.Width(), overlay.Width());
    for (int32_t y = 0; y < picture.Height(); ++y) {
        const uint8_t* src = picture.ScanLine(y);
        const uint8_t* over = y < overlaidRows ? overlay.ScanLine(y) : nullptr;
        auto* dst = reinterpret_cast<uint32_t*>(image.scanLine(y));
        const int32_t columns = over != nullptr ? overlaidColumns : 0;
        for (int32_t x = 0; x < columns; ++x) {
            const uint32_t mark = Bgr(over + 3 * x);
            dst[x] = 0xFF000000u | (mark != key ? mark : Bgr(src + 3 * x));
        }
        for (int32_t x = columns; x < picture.Width(); ++x)
            dst[x] = 0xFF000000u | Bgr(src + 3 * x);
    }
}

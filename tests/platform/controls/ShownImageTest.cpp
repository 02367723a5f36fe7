// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>
#include <QBackingStore>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "platform/controls/ShownImage.h"
#include "platform/controls/TImage.h"
#include "tests/IsaTest.h"

namespace {

uint32_t PixelOf(const TBitmap& bitmap, int32_t x, int32_t y)
{
    const uint8_t* p = bitmap.ScanLine(y) + 3 * x;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
}

// The picture with the overlay over it, pixel by pixel: the overlay's
// bottom-left colour lets the picture through.
QImage Reference(const TBitmap& picture, const TBitmap* overlay)
{
    QImage image(picture.Width(), picture.Height(), QImage::Format_RGB32);
    const bool keyed = overlay != nullptr && overlay->Width() > 0 && overlay->Height() > 0;
    const uint32_t key = keyed ? PixelOf(*overlay, 0, overlay->Height() - 1) : 0;
    for (int32_t y = 0; y < picture.Height(); ++y)
        for (int32_t x = 0; x < picture.Width(); ++x) {
            uint32_t pixel = PixelOf(picture, x, y);
            if (keyed && x < overlay->Width() && y < overlay->Height() && PixelOf(*overlay, x, y) != key)
                pixel = PixelOf(*overlay, x, y);
            reinterpret_cast<uint32_t*>(image.scanLine(y))[x] = 0xFF000000u | pixel;
        }
    return image;
}

void Noise(TBitmap& bitmap, uint32_t seed)
{
    std::mt19937 random(seed);
    for (int32_t i = 0; i < bitmap.ByteCount(); ++i)
        bitmap.Bits()[i] = uint8_t(random());
}

// Marks where vector code is likeliest to slip: the corners, the first and last
// columns, both sides of every 32-pixel block edge, and a run across the middle.
void Marks(TBitmap& overlay)
{
    TCanvas& canvas = overlay.Canvas();
    const int32_t w = overlay.Width(), h = overlay.Height();
    for (const auto& [x, y] : std::vector<std::pair<int32_t, int32_t>>{{0, 0}, {w - 1, 0}, {w - 1, h - 1}, {1, h - 1}})
        canvas.SetPixel(x, y, clRed);
    for (int32_t x = 31; x < w; x += 32) {
        canvas.SetPixel(x, h / 2, clBlue);
        canvas.SetPixel(x + 1, h / 2, clGreen);
    }
    canvas.Pen.Color = TColor(1, 2, 3);
    canvas.MoveTo(w / 3, h / 3);
    canvas.LineTo(w, h / 3);
}

// clang-format off
const std::vector<std::pair<int32_t, int32_t>> kSizes = {{1, 1}, {2, 3}, {7, 3}, {11, 2}, {31, 4}, {33, 5},
                                                        {64, 2}, {65, 7}, {100, 9}, {323, 6}, {517, 3}, {600, 2}};
// clang-format on

// Every test of the row kernels runs once per instruction set the processor has.
class ShownImageKernels : public TIsaTest {};
INSTANTIATE_TEST_SUITE_P(Isa, ShownImageKernels, AllIsas(), IsaTestName);

TEST_P(ShownImageKernels, ComposedOpaqueAndKeyedPicturesMatchThePixelRule)
{
    for (const auto& [w, h] : kSizes) {
        TBitmap picture(w, h), overlay(w, h);
        Noise(picture, uint32_t(w * 7 + h));
        Marks(overlay);
        QImage image;
        RenderComposed(picture, overlay, image);
        EXPECT_EQ(image, Reference(picture, &overlay)) << w << "x" << h;
        RenderOpaque(picture, image);
        EXPECT_EQ(image, Reference(picture, nullptr)) << w << "x" << h;

        // Keyed: the overlay's own key pixels become fully transparent.
        RenderKeyed(overlay, image);
        const uint32_t key = PixelOf(overlay, 0, h - 1);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                const uint32_t pixel = PixelOf(overlay, x, y);
                ASSERT_EQ(image.pixel(x, y), pixel == key ? 0u : 0xFF000000u | pixel) << w << "x" << h;
            }

        // Over a plain colour: the key pixels take it, opaque, in any part.
        TBitmap plain(w, h);
        plain.Canvas().Brush.Color = TColor(10, 20, 30);
        plain.Canvas().FillRect(plain.Canvas().ClipRect());
        const QRect part(w / 3, h / 2, w - w / 3, h - h / 2);
        QImage backdrop(part.size(), QImage::Format_RGB32);
        BackdropArea(overlay, 0x0A141Eu, part, backdrop.bits(), backdrop.bytesPerLine());
        EXPECT_EQ(backdrop, Reference(plain, &overlay).copy(part)) << w << "x" << h;

        // An overlay of another size covers only what it holds.
        TBitmap small(w / 2 + 1, h / 2 + 1);
        Marks(small);
        RenderComposed(picture, small, image);
        EXPECT_EQ(image, Reference(picture, &small)) << w << "x" << h;
    }
}

// The overlay's marks follow every change, also where the key itself changes.
TEST_P(ShownImageKernels, OverlayMarksFollowTheOverlay)
{
    TBitmap picture(97, 9), overlay(97, 9);
    Noise(picture, 3);
    TOverlayMarks marks(overlay);
    const auto composed = [&] {
        marks.Refresh();
        QImage image(97, 9, QImage::Format_RGB32);
        ComposeArea(picture, &overlay, &marks, image.rect(), image.bits(), image.bytesPerLine());
        return image;
    };
    EXPECT_EQ(composed(), Reference(picture, &overlay));
    Marks(overlay);
    EXPECT_EQ(composed(), Reference(picture, &overlay));
    overlay.Canvas().Brush.Color = clWhite;
    overlay.Canvas().FillRect({30, 0, 70, 9});  // some marks wiped
    EXPECT_EQ(composed(), Reference(picture, &overlay));
    overlay.Canvas().SetPixel(0, 8, clRed);  // red is the key now
    EXPECT_EQ(composed(), Reference(picture, &overlay));
    overlay.SetSize(40, 12);
    EXPECT_EQ(composed(), Reference(picture, &overlay));
}

// What reaches the window after each change, painted only where it changed,
// is the composed picture.
TEST(ShownImage, TheWindowShowsTheComposedPictureAfterEachChange)
{
    QWidget window;
    window.resize(200, 100);
    TImage frame(&window), overlay(&window);
    frame.SetAutoSize(true);
    overlay.SetAutoSize(true);
    overlay.SetTransparent(true);
    frame.SetOverlay(&overlay);
    frame.Picture().SetSize(131, 37);
    overlay.Picture().SetSize(131, 37);
    frame.move(5, 7);
    overlay.move(5, 7);
    window.show();
    while (window.windowHandle() == nullptr || !window.windowHandle()->isExposed())
        QCoreApplication::processEvents();

    const auto shown = [&] {
        QCoreApplication::processEvents();
        const QImage* store = dynamic_cast<QImage*>(window.backingStore()->paintDevice());
        if (store == nullptr)
            return frame.grab().toImage().convertToFormat(QImage::Format_RGB32);
        return store->copy(5, 7, 131, 37).convertToFormat(QImage::Format_RGB32);
    };
    // clang-format off
    const std::vector<std::function<void()>> steps = {
        [&] { Noise(frame.Picture(), 1); frame.Picture().Changed(); },
        [&] { Marks(overlay.Picture()); },
        [&] { overlay.Canvas().DrawFocusRect({3, 4, 120, 30}); },
        [&] { overlay.Canvas().DrawFocusRect({3, 4, 120, 30}); },
        [&] { frame.Canvas().SetPixel(130, 36, clYellow); },
        [&] { overlay.Canvas().Brush.Color = clWhite; overlay.Canvas().FillRect({0, 0, 64, 37}); },
        [&] { overlay.Canvas().SetPixel(0, 36, clRed); },  // red is the key now
        [&] { overlay.Picture().SetSize(100, 20); },
    };
    // clang-format on
    for (size_t i = 0; i < steps.size(); ++i) {
        steps[i]();
        EXPECT_EQ(shown(), Reference(frame.Picture(), &overlay.Picture())) << "step " << i;
    }
    EXPECT_EQ(frame.grab().toImage().convertToFormat(QImage::Format_RGB32),
              Reference(frame.Picture(), &overlay.Picture()));
}

}  // namespace

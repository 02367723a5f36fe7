// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/video/VideoFormFixture.h"
#include "video/Tools.h"

#include <QCoreApplication>
#include <QWindow>

namespace {

// Frames in the frame bitmap's layout: bottom-up rows of ScanlineBytes(W, 24, 32).
class FramePipeline : public VideoFormFixture {
protected:
    void Size(int32_t width, int32_t height)
    {
        form->FrameBitmap().SetSize(width, height);
        form->UpdateLayout();
    }

    // A frame whose image row y holds the given (blue, green, red) pixels.
    std::vector<uint8_t> Frame(const std::vector<std::vector<TFakePixel>>& rowsTopDown) const
    {
        const int32_t h = int32_t(rowsTopDown.size());
        const int32_t w = int32_t(rowsTopDown[0].size());
        const int32_t stride = ScanlineBytes(w, 24, 32);
        std::vector<uint8_t> bytes(size_t(stride) * size_t(h), 0);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                std::copy_n(rowsTopDown[size_t(y)][size_t(x)].begin(), 3, bytes.begin() + (h - 1 - y) * stride + 3 * x);
        return bytes;
    }

    void Handle(std::vector<uint8_t>& bytes, size_t used)
    {
        VIDEOHDR header{};
        header.lpData = bytes.data();
        header.dwBufferLength = uint32_t(bytes.size());
        header.dwBytesUsed = uint32_t(used);
        form->HandleFrame(&header);
    }
    void Handle(std::vector<uint8_t>& bytes) { Handle(bytes, bytes.size()); }
};

TEST_F(FramePipeline, StoresTheFrameAndCallsTheHookOnce)
{
    Size(3, 2);
    std::vector<uint8_t> frame = Frame({{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}, {{10, 11, 12}, {13, 14, 15}, {16, 17, 18}}});
    int calls = 0;
    form->OnFrame = [&](QObject* sender, TVideoImageForm* f) {
        ++calls;
        EXPECT_EQ(sender, form.get());
        EXPECT_EQ(f->FrameBitmap().Canvas().Pixel(2, 1), (TColor{18, 17, 16}));
    };
    Handle(frame);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(form->FrameBitmap().Canvas().Pixel(0, 0), (TColor{3, 2, 1}));
}

TEST_F(FramePipeline, SmoothsAsTheSettingsSayOnEveryFrame)
{
    Size(5, 1);
    WriteIniString("General", "HorzMA", "1");
    WriteIniString("General", "HorzMAPeriod", "0");
    std::vector<uint8_t> frame = Frame({{{0, 0, 0}, {0, 0, 0}, {100, 100, 100}, {0, 0, 0}, {0, 0, 0}}});
    Handle(frame);
    const std::vector<uint8_t> blues = {0, 25, 56, 14, 0};
    for (int x = 0; x < 5; ++x)
        EXPECT_EQ(form->FrameBitmap().Canvas().Pixel(x, 0).Blue(), blues[size_t(x)]);

    // Smoothing over time blends with the stored frame, which the next frame
    // sees: from 25 towards 0 with weight 3/4 on the old value, halves to even.
    WriteIniString("General", "HorzMA", "0");
    WriteIniString("General", "TimeMA", "1");
    WriteIniString("General", "TimeMAPeriod", "4");
    for (uint8_t expected : {19, 14, 10}) {
        std::vector<uint8_t> black = Frame({{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}});
        Handle(black);
        EXPECT_EQ(form->FrameBitmap().Canvas().Pixel(1, 0).Blue(), expected);
    }
}

// With smoothing on, the frame as delivered is kept beside the smoothed one:
// taken from a source that lets its buffer go (which then gets the buffer
// kept before and writes its next frame there), copied from one that does not.
// Either way the delivered bytes are only read, and what is kept is the
// newest frame as it came, whatever the source writes afterwards.
TEST_F(FramePipeline, KeepsTheDeliveredFrameWhileTheStoredOneIsSmoothed)
{
    Size(5, 2);
    WriteIniString("General", "HorzMA", "1");
    WriteIniString("General", "HorzMAPeriod", "0");
    WriteIniString("General", "TimeMA", "1");
    WriteIniString("General", "TimeMAPeriod", "3");
    const auto frameOf = [&](uint8_t level) {
        return Frame({{{0, 0, 0}, {level, 1, 2}, {200, 200, 200}, {3, level, 4}, {9, 9, 9}},
                      {{level, level, level}, {0, 0, 0}, {0, 0, 0}, {90, 0, 0}, {level, 0, 0}}});
    };
    for (const bool lent : {true, false}) {
        SCOPED_TRACE(lent ? "buffer taken" : "buffer copied");
        std::vector<uint8_t> device = frameOf(10);
        for (const uint8_t level : {10, 60, 130}) {
            if (device.size() != frameOf(level).size())
                device.assign(frameOf(level).size(), 0);
            const std::vector<uint8_t> delivered = frameOf(level);
            std::copy(delivered.begin(), delivered.end(), device.begin());
            VIDEOHDR header{};
            header.lpData = device.data();
            header.dwBufferLength = header.dwBytesUsed = uint32_t(device.size());
            header.lpDataOwner = lent ? &device : nullptr;
            form->HandleFrame(&header);
            EXPECT_EQ(std::vector<uint8_t>(header.lpData, header.lpData + delivered.size()), delivered)
                << "the delivered bytes are only read";
            std::fill(device.begin(), device.end(), uint8_t(77));  // the source's next frame begins
            const QImage kept = form->Delivered.Picture(form->FrameBitmap());
            ASSERT_EQ(kept.size(), QSize(5, 2));
            EXPECT_EQ(kept.pixel(1, 0), qRgb(2, 1, level));
            EXPECT_EQ(kept.pixel(4, 1), qRgb(0, 0, level));
            EXPECT_NE(form->FrameBitmap().Canvas().Pixel(1, 0), (TColor{2, 1, level})) << "the shown frame is smoothed";
        }
    }
}

TEST_F(FramePipeline, NeverReadsOrWritesPastEitherBuffer)
{
    Size(4, 3);  // 12-byte rows, 36 bytes
    WriteIniString("General", "HorzMA", "1");
    WriteIniString("General", "TimeMA", "1");
    std::vector<uint8_t> larger(200, 90);
    Handle(larger);
    // 90 / 5 + 255 * 4 / 5 over the white bitmap, in every pixel it holds.
    EXPECT_EQ(form->FrameBitmap().Canvas().Pixel(3, 0), (TColor{222, 222, 222}));
    EXPECT_EQ(form->FrameBitmap().Canvas().Pixel(0, 2), (TColor{222, 222, 222}));

    std::vector<uint8_t> partRow(10, 7);
    Handle(partRow);
    EXPECT_EQ(form->FrameBitmap().Canvas().Pixel(0, 0), (TColor{222, 222, 222}));
    std::vector<uint8_t> none;
    Handle(none, 0);
}

TEST_F(FramePipeline, TheProfileIsTheSelectedRowOrTheColumnMeans)
{
    WriteIniString("General", "ShowIntens", "1");
    Size(4, 3);
    std::vector<uint8_t> frame = Frame({{{9, 9, 9}, {9, 9, 9}, {9, 9, 9}, {9, 9, 9}},
                                        {{0, 0, 0}, {30, 60, 90}, {255, 255, 255}, {1, 1, 2}},
                                        {{255, 255, 255}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}});
    form->SelectionRect = TRect{0, 1, 2, 3};
    Handle(frame);
    EXPECT_EQ(form->IntensityProfile, (std::vector<double>{0, 60, 255, 4.0 / 3}));

    // A selection above the frame takes the top row, one below it the last row.
    for (auto [top, firstEntry] :
         {std::pair{-5, 9.0}, std::pair{0, 9.0}, std::pair{3, 255.0}, std::pair{1000, 255.0}}) {
        form->SelectionRect = TRect{0, top, 1, top + 1};
        Handle(frame);
        EXPECT_EQ(form->IntensityProfile.at(0), firstEntry) << top;
    }

    WriteIniString("General", "AvgIntensity", "1");
    Handle(frame);
    EXPECT_DOUBLE_EQ(form->IntensityProfile[0], (9.0 + 0 + 255) / 3);

    // Switched off, the profile keeps its values.
    WriteIniString("General", "ShowIntens", "0");
    std::vector<uint8_t> black(frame.size(), 0);
    Handle(black);
    EXPECT_DOUBLE_EQ(form->IntensityProfile[0], (9.0 + 0 + 255) / 3);
}

TEST_F(FramePipeline, TheStripPlotsTheProfileWhiteOnBlack)
{
    WriteIniString("General", "ShowIntens", "1");
    Size(6, 195);  // a strip 195 / 3 - 5 = 60 pixels high
    ASSERT_EQ(form->PaintBoxBottom->height(), 60);
    form->IntensityProfile = {255, 255, 127.5, 127.5, 0, 0};
    form->PaintBoxBottom->PaintNow();
    const TBitmap& strip = form->PaintBoxBottom->Bitmap();
    TCanvas& canvas = const_cast<TBitmap&>(strip).Canvas();
    EXPECT_EQ(canvas.Pixel(0, 0), clWhite);
    EXPECT_EQ(canvas.Pixel(2, 30), clWhite);
    EXPECT_EQ(canvas.Pixel(3, 30), clWhite);
    for (int y = 0; y < 60; ++y)
        EXPECT_EQ(canvas.Pixel(5, y), clBlack) << y;

    // An empty profile draws nothing on the black strip.
    form->IntensityProfile.clear();
    form->PaintBoxBottom->PaintNow();
    EXPECT_EQ(canvas.Pixel(0, 0), clBlack);
}

TEST_F(FramePipeline, TheStripRepaintsOnlyWhenTheProfileChanged)
{
    WriteIniString("General", "ShowIntens", "1");
    Size(40, 60);
    int paints = 0;
    const auto plot = form->PaintBoxBottom->OnPaint;
    form->PaintBoxBottom->OnPaint = [&](TPaintBox* sender) {
        ++paints;
        plot(sender);
    };
    form->show();
    while (!form->windowHandle()->isExposed())
        QCoreApplication::processEvents();
    const auto paintsAfter = [&](std::vector<uint8_t>& frame) {
        paints = 0;
        Handle(frame);
        QCoreApplication::processEvents();
        return paints;
    };
    std::vector<uint8_t> grey(size_t(ScanlineBytes(40, 24, 32)) * 60, 90);
    paintsAfter(grey);
    EXPECT_EQ(paintsAfter(grey), 0);
    std::vector<uint8_t> lighter(grey.size(), 91);
    EXPECT_EQ(paintsAfter(lighter), 1);
    EXPECT_DOUBLE_EQ(form->IntensityProfile[0], 91);
}

}  // namespace

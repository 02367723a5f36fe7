// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <QAction>
#include <QBackingStore>
#include <QFrame>
#include <QMenu>
#include <QCoreApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QWindow>

#include "modes/SearchBrownUnit.h"
#include "platform/controls/TImage.h"
#include "settings/OptionsFrm.h"
#include "video/VideoImageFrm.h"
#include "tests/SettingsFileScope.h"

namespace {

constexpr TColor kRed(255, 0, 0);
constexpr TColor kGreen(0, 128, 0);
constexpr TColor kGray(100, 100, 100);
constexpr TColor kDark(10, 10, 10);

// An image window with a grey frame of the given size, laid out with its right
// panel as large as the frame, and the tracking mode on it once Start runs.
class Tracking : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        WriteIniString("General", "ShowRight", "1");
        QAction* items[4];
        for (QAction*& item : items)
            item = menu.addAction("item");
        form = std::make_unique<TVideoImageForm>(nullptr, TVideoMenuItems{items[0], items[1], items[2], items[3]});
    }

    void TearDown() override
    {
        mode.reset();
        form.reset();
    }

    void SetFrame(int32_t width, int32_t height)
    {
        Frame().SetSize(width, height);
        Frame().Canvas().Brush.Color = kGray;
        Frame().Canvas().FillRect(TRect{0, 0, width, height});
        form->UpdateLayout();
    }

    TBitmap& Frame() { return form->FrameBitmap(); }
    TCanvas& Overlay() { return form->ImageControl->Canvas(); }
    TCanvas& Chart() { return mode->ChartImage->Canvas(); }

    void Start() { mode = std::make_unique<TSearchBrown>(form.get()); }
    void Step() { mode->ProcessFrame(nullptr, form.get()); }

    QTemporaryDir dir;
    TSettingsFileScope settings{(dir.path() + "/korvan.ini").toStdString()};
    QMenu menu;
    std::unique_ptr<TVideoImageForm> form;
    std::unique_ptr<TSearchBrown> mode;
};

// The pixels of `canvas` in rows top..bottom-1 that differ from `expected`.
std::string Differences(TCanvas& canvas, TCanvas& expected, int32_t top, int32_t bottom)
{
    std::string out;
    const TRect all = expected.ClipRect();
    for (int32_t y = top; y < bottom; ++y)
        for (int32_t x = all.Left; x < all.Right; ++x)
            if (canvas.Pixel(x, y) != expected.Pixel(x, y))
                out.append(std::to_string(x)).append(",").append(std::to_string(y)).append(" ");
    return out;
}

TEST_F(Tracking, WithoutSelectionTheDarkestPixelOfTheFrameStartsTheTrackAndTakesTheWindow)
{
    SetFrame(40, 30);
    // Equally dark pixels: the leftmost column wins, then the topmost row.
    for (const TPoint p : {TPoint{25, 3}, TPoint{17, 20}, TPoint{17, 12}})
        Frame().Canvas().SetPixel(p.x, p.y, kDark);
    Frame().Canvas().SetPixel(3, 28, TColor(10, 10, 11));  // one step brighter
    Start();

    ASSERT_EQ(mode->Track, (std::vector<TPoint>{{17, 12}}));
    EXPECT_EQ(form->SelectionRect, (TRect{12, 7, 23, 18}));
    EXPECT_EQ(mode->MsdByLag, std::vector<double>{0});
    EXPECT_EQ(mode->SqDispFromStart, std::vector<double>{0});

    // The overlay: white, the new window's outline, and a 5 x 5 diagonal cross.
    TBitmap expected(40, 30);
    expected.Canvas().DrawFocusRect(TRect{12, 7, 23, 18});
    for (int32_t k = -2; k <= 2; ++k) {
        expected.Canvas().SetPixel(17 + k, 12 + k, kRed);
        expected.Canvas().SetPixel(17 - k, 12 + k, kRed);
    }
    EXPECT_EQ(Differences(Overlay(), expected.Canvas(), 0, 30), "");
}

TEST_F(Tracking, AUniformWindowDriftsFivePixelsLeftAndUpPerStepDrawingTheTrajectory)
{
    SetFrame(60, 60);
    form->SelectionRect = TRect{30, 30, 41, 41};
    Start();
    for (int i = 0; i < 3; ++i)
        Step();
    EXPECT_EQ(mode->Track, (std::vector<TPoint>{{30, 30}, {25, 25}, {20, 20}, {15, 15}}));
    EXPECT_EQ(form->SelectionRect, (TRect{10, 10, 21, 21}));
    // The trajectory runs along the diagonal from the start to the cross on the last point.
    for (int32_t k = 13; k <= 30; ++k)
        EXPECT_EQ(Overlay().Pixel(k, k), kRed) << k;
    EXPECT_NE(Overlay().Pixel(12, 12), kRed);
    EXPECT_NE(Overlay().Pixel(31, 31), kRed);
    EXPECT_EQ(Overlay().Pixel(40, 40), clWhite);  // the old marks are wiped
}

TEST_F(Tracking, ASearchWindowReachingOutsideTheFrameCountsOutsidePixelsAsWhite)
{
    struct Case {
        const char* name;
        TRect selection;
        TPoint dark;
        TPoint found;
    };
    const Case cases[] = {
        {"partly outside, dark pixel inside", {-4, -3, 7, 8}, {1, 2}, {1, 2}},
        {"partly outside, uniform inside", {-4, -3, 7, 8}, {30, 30}, {0, 0}},
        {"partly outside on the far side", {15, 15, 26, 26}, {30, 30}, {15, 15}},
        {"wholly outside: its first pixel", {-100, -90, -89, -79}, {1, 2}, {-100, -90}},
        {"wholly outside beyond the far corner", {40, 50, 51, 61}, {1, 2}, {40, 50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetFrame(20, 20);
        Frame().Canvas().SetPixel(c.dark.x, c.dark.y, kDark);
        form->SelectionRect = c.selection;
        Start();
        ASSERT_EQ(mode->Track, std::vector<TPoint>{c.found});
        EXPECT_EQ(form->SelectionRect, (TRect{c.found.x - 5, c.found.y - 5, c.found.x + 6, c.found.y + 6}));
        Step();
        mode.reset();
    }
}

TEST_F(Tracking, AOnePixelFrame)
{
    SetFrame(1, 1);
    Start();
    Step();
    EXPECT_EQ(mode->Track, (std::vector<TPoint>{{0, 0}, {0, 0}}));
    EXPECT_EQ(form->SelectionRect, (TRect{-5, -5, 6, 6}));
    EXPECT_EQ(Overlay().Pixel(0, 0), kRed);
}

TEST_F(Tracking, TheFirstStepChartShowsOnlyTheAxisAndTheLabel)
{
    SetFrame(100, 63);
    Start();
    ASSERT_EQ(mode->ChartImage->Picture().Width(), 100);
    ASSERT_EQ(mode->ChartImage->Picture().Height(), 63);
    // Below the label only the axis; beside it nothing.
    TBitmap expected(100, 63);
    expected.Canvas().MoveTo(1, 62);
    expected.Canvas().LineTo(99, 62);
    EXPECT_EQ(Differences(Chart(), expected.Canvas(), 25, 63), "");
    for (int32_t y = 0; y < 25; ++y)
        for (int32_t x = 60; x < 100; ++x)
            ASSERT_EQ(Chart().Pixel(x, y), clWhite) << x << ", " << y;

    // Each piece puts ink into its own cell, the exponent higher than the rest.
    struct Piece {
        int32_t left, right, top, bottom;
    };
    for (const Piece p : {Piece{5, 10, 10, 24}, Piece{10, 18, 10, 24}, Piece{18, 30, 10, 24}, Piece{30, 40, 5, 12},
                          Piece{40, 60, 10, 24}}) {
        int ink = 0;
        for (int32_t y = p.top; y < p.bottom; ++y)
            for (int32_t x = p.left; x < p.right; ++x)
                ink += Chart().Pixel(x, y) == clBlack;
        EXPECT_GT(ink, 0) << p.left;
    }
}

TEST_F(Tracking, AfterTheSecondStepEachCurveIsOneSegmentRedFloorGreenRoundedHalfToEven)
{
    // One column to the right: s = 1, M = 1, D = 2, and s * H / D = 31.5 for
    // H = 63: red ends 31 rows above the bottom, green 32.
    SetFrame(100, 63);
    Frame().Canvas().SetPixel(50, 30, kDark);
    Start();
    Frame().Canvas().SetPixel(50, 30, kGray);
    Frame().Canvas().SetPixel(51, 30, kDark);
    Step();
    EXPECT_EQ(mode->Track, (std::vector<TPoint>{{50, 30}, {51, 30}}));
    EXPECT_EQ(mode->MsdByLag, (std::vector<double>{0, 1}));
    EXPECT_EQ(mode->SqDispFromStart, (std::vector<double>{0, 1}));

    TBitmap expected(100, 63);
    TCanvas& canvas = expected.Canvas();
    canvas.MoveTo(1, 62);
    canvas.LineTo(99, 62);
    canvas.Pen.Color = kRed;
    canvas.MoveTo(1, 62);
    canvas.LineTo(51, 62 - 31);
    canvas.Pen.Color = kGreen;
    canvas.MoveTo(1, 62);
    canvas.LineTo(51, 62 - 32);
    // Below the label the chart is exactly this.
    EXPECT_EQ(Differences(Chart(), canvas, 25, 63), "");
}

TEST_F(Tracking, AStillParticleKeepsBothCurvesOnTheBottomRow)
{
    SetFrame(90, 60);
    Frame().Canvas().SetPixel(40, 30, kDark);
    Start();
    Step();
    Step();
    EXPECT_EQ(mode->MsdByLag, (std::vector<double>{0, 0, 0}));
    TBitmap expected(90, 60);
    TCanvas& canvas = expected.Canvas();
    canvas.MoveTo(1, 59);
    canvas.LineTo(89, 59);
    canvas.Pen.Color = kGreen;
    canvas.MoveTo(1, 59);
    canvas.LineTo(90 * 2 / 3 + 1, 59);
    EXPECT_EQ(Differences(Chart(), canvas, 25, 60), "");
}

TEST_F(Tracking, MsdByLagIsTheMeanOverAllPairsAfterThousandsOfRandomSteps)
{
    SetFrame(120, 120);
    std::mt19937 random(11);
    std::uniform_int_distribution<int32_t> move(-5, 5);
    TPoint at{60, 60};
    Frame().Canvas().SetPixel(at.x, at.y, kDark);
    Start();
    for (int step = 0; step < 3000; ++step) {
        Frame().Canvas().SetPixel(at.x, at.y, kGray);
        at.x = std::clamp(at.x + move(random), 0, 119);
        at.y = std::clamp(at.y + move(random), 0, 119);
        Frame().Canvas().SetPixel(at.x, at.y, kDark);
        Step();
    }
    const std::vector<TPoint>& track = mode->Track;
    ASSERT_EQ(track.size(), 3001u);
    ASSERT_EQ(track.back(), at);
    ASSERT_EQ(mode->MsdByLag.size(), track.size());
    ASSERT_EQ(mode->SqDispFromStart.size(), track.size());
    for (size_t lag = 1; lag < track.size(); ++lag) {
        double sum = 0;
        for (size_t j = lag; j < track.size(); ++j) {
            const double dx = track[j].x - track[j - lag].x;
            const double dy = track[j].y - track[j - lag].y;
            sum += dx * dx + dy * dy;
        }
        const double mean = sum / double(track.size() - lag);
        ASSERT_LE(std::abs(mode->MsdByLag[lag] - mean), 1e-9 * std::max(mean, 1.0)) << lag;
    }
    for (size_t i = 0; i < track.size(); ++i) {
        const double dx = track[i].x - track[0].x;
        const double dy = track[i].y - track[0].y;
        ASSERT_EQ(mode->SqDispFromStart[i], dx * dx + dy * dy) << i;
    }
}

TEST_F(Tracking, TheChartKeepsItsBitmapSizeWhenThePanelIsResized)
{
    SetFrame(80, 50);
    Start();
    ASSERT_EQ(mode->ChartImage->parentWidget(), form->PanelRight);
    form->show();  // a hidden panel reports its new size only when shown
    form->PanelRight->resize(120, 70);
    Step();
    EXPECT_EQ(mode->ChartImage->size(), QSize(120, 70));
    EXPECT_EQ(mode->ChartImage->Picture().Width(), 80);
    EXPECT_EQ(mode->ChartImage->Picture().Height(), 50);
    // The axis of a 70-pixel-high chart lies below the bitmap.
    for (int32_t x = 0; x < 80; ++x)
        ASSERT_EQ(Chart().Pixel(x, 49), clWhite) << x;
}

TEST_F(Tracking, FramesReachTheModeWhileItLivesAndItsMarksStayAfterIt)
{
    SetFrame(30, 20);
    Frame().Canvas().SetPixel(10, 8, kDark);
    Start();
    ASSERT_TRUE(form->OnFrame);
    form->OnFrame(form.get(), form.get());
    EXPECT_EQ(mode->Track.size(), 2u);

    mode.reset();
    EXPECT_FALSE(form->OnFrame);
    EXPECT_EQ(form->PanelRight->findChild<TImage*>(), nullptr);
    EXPECT_EQ(Overlay().Pixel(10, 8), kRed);
}

// The trajectory is written into the overlay's pixels directly: the wipe must
// still know where it lies.
TEST_F(Tracking, AWipeAfterTheModeLeavesNothingOfItsMarks)
{
    SetFrame(60, 60);
    form->SelectionRect = TRect{30, 30, 41, 41};
    Start();
    for (int i = 0; i < 3; ++i)
        Step();
    mode.reset();
    form->SelectionRect = TRect{};
    form->ClearOverlay();
    TBitmap white(60, 60);
    EXPECT_EQ(Differences(Overlay(), white.Canvas(), 0, 60), "");
}

// The chart drawn step after step, clearing and showing again only the tiles
// drawn on, is the chart drawn afresh (a second tracker, whose chart is marked
// changed everywhere before each step, fills it whole): in the bitmap and in
// what the window shows, through fewer points than columns and more, with
// rises and falls of the scale, a chart made smaller and larger than its
// bitmap, a new fill colour, and a pixel drawn on the chart from outside and
// shown before the step.
TEST_F(Tracking, TheChartDrawnInPartsIsTheChartDrawnAfresh)
{
    QAction* items[4];
    for (QAction*& item : items)
        item = menu.addAction("item");
    auto afreshForm =
        std::make_unique<TVideoImageForm>(nullptr, TVideoMenuItems{items[0], items[1], items[2], items[3]});
    const auto setFrames = [&](TPoint dark) {
        for (TBitmap* frame : {&Frame(), &afreshForm->FrameBitmap()}) {
            frame->Canvas().Brush.Color = kGray;
            frame->Canvas().FillRect(TRect{0, 0, frame->Width(), frame->Height()});
            frame->Canvas().SetPixel(dark.x, dark.y, kDark);
        }
    };
    SetFrame(150, 110);
    afreshForm->FrameBitmap().SetSize(150, 110);
    afreshForm->UpdateLayout();
    TPoint at{75, 55};
    setFrames(at);
    Start();
    TSearchBrown afresh(afreshForm.get());
    TBitmap& chart = mode->ChartImage->Picture();
    ASSERT_EQ(chart.Width(), afresh.ChartImage->Picture().Width());
    ASSERT_EQ(chart.Height(), afresh.ChartImage->Picture().Height());

    afreshForm->show();  // a hidden panel takes its new size only when shown
    form->show();
    while (form->windowHandle() == nullptr || !form->windowHandle()->isExposed())
        QCoreApplication::processEvents();
    const auto shown = [&] {
        QCoreApplication::processEvents();
        const QImage* store = dynamic_cast<QImage*>(form->backingStore()->paintDevice());
        const QPoint corner = mode->ChartImage->mapTo(form.get(), QPoint(0, 0));
        return store == nullptr
            ? QImage()
            : store->copy(QRect(corner, mode->ChartImage->size())).convertToFormat(QImage::Format_RGB32);
    };
    std::mt19937 random(3);
    std::uniform_int_distribution<int32_t> move(-5, 5);
    for (int step = 0; step < 220; ++step) {
        // Now and then back to the start, so that the largest displacement
        // and with it the scale stays a while.
        at = step % 70 == 69 ? TPoint{75, 55}
                             : TPoint{std::clamp(at.x + move(random), 6, 143), std::clamp(at.y + move(random), 6, 103)};
        setFrames(at);
        if (step == 120 || step == 150) {
            const QSize panel = step == 120 ? QSize(120, 80) : QSize(170, 130);
            for (TVideoImageForm* f : {form.get(), afreshForm.get()})
                f->resize(std::max(f->width(), 160 + panel.width()), std::max(f->height(), panel.height()));
            form->PanelRight->resize(panel);
            afreshForm->PanelRight->resize(panel);
            ASSERT_EQ(mode->ChartImage->size(), panel);
            ASSERT_EQ(afresh.ChartImage->size(), panel);
        }
        if (step == 170) {
            Chart().Brush.Color = TColor(250, 250, 200);
            afresh.ChartImage->Canvas().Brush.Color = TColor(250, 250, 200);
        }
        if (step == 190) {
            // Drawn on and shown before the step.
            Chart().SetPixel(60, 40, kDark);
            ASSERT_FALSE(shown().isNull());
        }
        Step();
        afresh.ChartImage->Picture().Changed();
        afresh.ProcessFrame(nullptr, afreshForm.get());
        ASSERT_EQ(mode->Track, afresh.Track) << step;
        const TBitmap& expected = afresh.ChartImage->Picture();
        ASSERT_TRUE(std::equal(chart.Bits(), chart.Bits() + chart.ByteCount(), expected.Bits())) << "step " << step;
        if (step % 10 == 0 || step > 200 || (step >= 120 && step <= 122) || (step >= 150 && step <= 152) ||
            (step >= 170 && step <= 172)) {
            const QImage window = shown();
            ASSERT_FALSE(window.isNull());
            ASSERT_EQ(window, mode->ChartImage->grab().toImage().convertToFormat(QImage::Format_RGB32))
                << "step " << step;
        }
    }
}

}  // namespace

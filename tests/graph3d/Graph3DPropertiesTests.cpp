// SPDX-License-Identifier: GPL-3.0-or-later
#include <cmath>
#include <numbers>
#include <stdexcept>

#include <QLocale>

#include <gtest/gtest.h>

#include "Graph3DWidgetTestSupport.h"
#include "platform/raster/RoundHalfEven.h"

namespace {

// Two lines of two points whose mean lies in the middle of graph space.
void AddCentredPair(TGraph3D& graph)
{
    graph.SetPointsPerLine(2);
    graph.AddLine({10, 20}, 0, 0, 4, 0);
    graph.AddLine({20, 30}, 0, 2, 4, 2);
}

// Sets the locale whose decimal separator the labels use, for the test's time.
class TLocaleScope {
public:
    explicit TLocaleScope(QLocale::Language language) { QLocale::setDefault(QLocale(language)); }
    ~TLocaleScope() { QLocale::setDefault(previous_); }

private:
    QLocale previous_;
};

std::string ErrorOf(const std::function<void()>& step)
{
    try {
        step();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "";
}

// Where the default view (60 and 330 degrees) puts a point of graph space with
// the given origin and scale, by the projection's formula.
TPoint DefaultViewPixel(const TPoint3& p, TPoint origin, float scale)
{
    const double theta = double(float(60 * 0.017453)), phi = double(float(330 * 0.017453));
    const double sinTheta = float(std::sin(theta)), cosTheta = float(std::cos(theta));
    const double sinPhi = float(std::sin(phi)), cosPhi = float(std::cos(phi));
    return {origin.x + RoundHalfEven((p.x * sinTheta - p.y * cosTheta) * scale),
            origin.y - RoundHalfEven((p.x * cosTheta * sinPhi + p.y * sinTheta * sinPhi + p.z * cosPhi) * scale)};
}

// A new control, drawn at once: on the window colour inside a sunken frame, the
// axes box and its labels in blue, seen from 60 and 330 degrees at zoom 0.55,
// with the empty data's centre (the graph origin) on the middle pixel, and no
// caption.
TEST(Graph3DDefaults, TheFirstDrawingOfAnEmptyGraph)
{
    TGraph3D g;
    g.Paint();
    ASSERT_EQ(g.Bitmap().Width(), 100);
    ASSERT_EQ(g.Bitmap().Height(), 100);
    const TPoint origin{50, 50};
    const struct {
        TPoint3 from, to;
        double shown;  // the part of the line inside the control
    } lines[] = {
        {{0, 0, 0}, {110, 0, 0}, 0.9},   {{0, 0, 0}, {0, 110, 0}, 1},     {{0, 0, 0}, {0, 0, 110}, 0.9},
        {{0, 100, 0}, {100, 100, 0}, 1}, {{100, 0, 0}, {100, 100, 0}, 1},
    };
    for (const auto& line : lines) {
        const TPoint from = DefaultViewPixel(line.from, origin, 0.55f);
        const TPoint to = DefaultViewPixel(line.to, origin, 0.55f);
        EXPECT_GE(LineCoverage(g, from, to, clBlue, 0, line.shown), 0.7) << to.x << ", " << to.y;
    }
    // The Y label at the end of the Y axis, the only end inside the control.
    const TPoint yEnd = DefaultViewPixel({0, 110, 0}, origin, 0.55f);
    int label = 0;
    for (int32_t y = yEnd.y + 1; y < yEnd.y + 14; ++y)
        for (int32_t x = yEnd.x; x < yEnd.x + 12; ++x)
            label += g.Canvas().Pixel(x, y) == clBlue;
    EXPECT_GT(label, 0);

    EXPECT_EQ(g.Canvas().Pixel(0, 0), ResolveColor(clBtnShadow));
    EXPECT_EQ(g.Canvas().Pixel(99, 99), ResolveColor(clBtnHighlight));
    // Where a caption would start, and the empty upper right: background only.
    for (const TRect area : {TRect{12, 12, 45, 30}, TRect{80, 5, 95, 20}})
        for (int32_t y = area.Top; y < area.Bottom; ++y)
            for (int32_t x = area.Left; x < area.Right; ++x)
                ASSERT_EQ(g.Canvas().Pixel(x, y), ResolveColor(clWindow)) << x << ", " << y;
}

// The first PrepareView builds the cells from 50 points of every line, then
// scales to zoom 0.55 of the 100 pixels and puts the data's centre on the
// middle pixel, dropping the pan of (0, -10) the control starts with.
TEST(Graph3DDefaults, TheFirstPrepareViewBuildsFiftyPointsPerLineAndCentres)
{
    TGraph3D shortLines;
    for (int line = 0; line < 3; ++line)
        shortLines.AddLine(std::vector<float>(49, float(line)), 0, float(line), 10, float(line));
    EXPECT_EQ(ErrorOf([&] { shortLines.PrepareView(); }), "Index out of bounds: 49");

    TGraph3D g;
    for (int line = 0; line < 3; ++line)
        g.AddLine(std::vector<float>(50, float(line)), 0, float(line), 10, float(line));
    g.PrepareView();
    EXPECT_TRUE(g.TrapezesBuilt());
    EXPECT_EQ(g.Trapezes().Count(), 2 * 49);
    EXPECT_EQ(g.View().ScaleX, 0.55f);
    EXPECT_EQ(g.View().ScaleY, 0.55f);
    EXPECT_EQ(g.Offset(), (TPoint{0, 0}));
    EXPECT_EQ(g.Project(g.DataCenter()), (TPoint{50, 50}));
    EXPECT_FALSE(g.SizeChanged() || g.OffsetChanged() || g.AnglesChanged() || g.ClipChanged() || g.ColorsChanged());
}

// A drag on a new control, before anything is drawn: the mouse does nothing
// until MouseControl is set; then turning starts from 60 and 330 degrees,
// zooming from 0.55, and moving from the origin (50, 40) that the starting pan
// of (0, -10) gives, where the preview draws the axes box at scale 0.5.
TEST(Graph3DDefaults, TheFirstDragStartsFromTheDefaultView)
{
    const struct {
        TMouseControl control;
        int32_t dx, dy;
        int32_t theta, phi;
        float zoomX, zoomY;
        TPoint offset;
    } cases[] = {
        {mcNone, 10, -20, 60, 330, 0.55f, 0.55f, {0, -10}},
        {mcRotate, 10, -20, 42, 294, 0.55f, 0.55f, {0, 0}},  // turning and zooming
        {mcZoom, 10, -20, 60, 330, 0.65f, 0.75f, {0, 0}},  // centre and drop the pan
        {mcMove, 3, 2, 60, 330, 0.55f, 0.55f, {3, -8}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.control));
        TGraph3D g;
        const std::vector<uint8_t> before = Pixels(g);
        g.SetMouseControl(c.control);
        g.LeftButtonDown(50, 50);
        g.MouseMoveTo(50 + c.dx, 50 + c.dy);
        EXPECT_EQ(g.Theta(), c.theta);
        EXPECT_EQ(g.Phi(), c.phi);
        EXPECT_FLOAT_EQ(g.ZoomX(), c.zoomX);
        EXPECT_FLOAT_EQ(g.ZoomY(), c.zoomY);
        EXPECT_EQ(g.Offset(), c.offset);
        if (c.control == mcNone) {
            EXPECT_EQ(Pixels(g), before);
        }
    }

    TGraph3D g;
    g.SetMouseControl(mcMove);
    g.LeftButtonDown(50, 50);
    g.MouseMoveTo(53, 52);
    const TPoint origin{53, 42};
    for (const TPoint3 end : {TPoint3{110, 0, 0}, TPoint3{0, 110, 0}, TPoint3{0, 0, 110}})
        EXPECT_GE(LineCoverage(g, origin, DefaultViewPixel(end, origin, 0.5f), clBlue, 0, 0.8), 0.95);
    EXPECT_NE(g.Canvas().Pixel(50, 20), ResolveColor(clBlue));
}

TEST(Graph3DAngles, SettersWrapReadBackAndMarkOnlyChanges)
{
    TGraph3D g;
    g.PrepareView();
    g.SetTheta(60);
    g.SetTheta(420);
    EXPECT_FALSE(g.AnglesChanged());
    const struct {
        int32_t set;
        int32_t read;
    } cases[] = {{720, 360}, {-30, 330}, {361, 1}, {-1, 359}, {360, 360}, {INT32_MAX, 127}, {INT32_MIN, 232}};
    for (const auto& c : cases) {
        g.SetTheta(c.set);
        EXPECT_EQ(g.Theta(), c.read) << c.set;
        g.SetPhi(c.set);
        EXPECT_EQ(g.Phi(), c.read) << c.set;
        EXPECT_EQ(g.View().SinTheta, float(std::sin(double(g.ThetaRad()))));
    }
    EXPECT_TRUE(g.AnglesChanged());
    EXPECT_LT(g.View().SinTheta, 0.0f);  // of 232 degrees
}

TEST(Graph3DZoom, ClampsAfterComparingTheGivenValue)
{
    TGraph3D g;
    g.SetZoomX(5);
    EXPECT_EQ(g.ZoomX(), 3.0f);
    EXPECT_TRUE(g.SizeChanged());
    g.PrepareView();
    g.SetZoomX(5);  // differs from the stored 3.0 before clamping
    EXPECT_EQ(g.ZoomX(), 3.0f);
    EXPECT_TRUE(g.SizeChanged());
    g.PrepareView();
    g.SetZoomX(3.0f);
    EXPECT_FALSE(g.SizeChanged());

    const struct {
        float set;
        float stored;
    } cases[] = {{0, 0.1f},        {-7, 0.1f},        {1e-30f, 0.1f}, {1e30f, 3.0f},
                 {INFINITY, 3.0f}, {-INFINITY, 0.1f}, {1.25f, 1.25f}};
    for (const auto& c : cases) {
        g.SetZoomY(c.set);
        EXPECT_EQ(g.ZoomY(), c.stored) << c.set;
    }
    g.PrepareView();
    g.SetZoomY(std::nanf(""));
    EXPECT_EQ(g.ZoomY(), 1.25f);
    EXPECT_FALSE(g.SizeChanged());
}

TEST(Graph3DProperties, ViewPercentageAndLineWindow)
{
    TGraph3D g;
    for (auto [set, stored] : {std::pair{0, 1}, {-5, 1}, {127, 100}, {50, 50}}) {
        g.SetViewPercentage(set);
        EXPECT_EQ(g.ViewPercentage(), stored);
    }
    g.SetFirstLine(5);
    g.SetLastLine(-5);
    EXPECT_EQ(g.FirstLine(), -1);
    EXPECT_EQ(g.LastLine(), -1);
    AddGrid(g, 3, 50, [](int i, int l) { return float(i * l); });
    g.SetLastLine(7);
    g.SetFirstLine(-3);
    EXPECT_EQ(g.LastLine(), 2);
    EXPECT_EQ(g.FirstLine(), 0);
}

TEST(Graph3DProperties, CaptionIsTrimmedAndWrittenOnlyWhenItChanges)
{
    TGraph3D g;
    g.ClearBackground(g.Canvas());
    const std::vector<uint8_t> blank = Pixels(g);
    g.SetCaption(" \t Word  \r\n");
    EXPECT_EQ(g.Caption(), "Word");
    EXPECT_GT(CountPixels(g, clBlack), 10);
    EXPECT_EQ(g.Canvas().Pixel(14, 14), ResolveColor(clWindow));

    g.ClearBackground(g.Canvas());
    g.SetCaption("  Word  ");
    EXPECT_EQ(Pixels(g), blank);

    // The new caption is written over the old one, which stays.
    g.Paint();
    const int oneWord = CountPixels(g, clBlack);
    EXPECT_GT(oneWord, 10);
    g.SetCaption("W");
    EXPECT_EQ(CountPixels(g, clBlack), oneWord);
    g.SetCaption("   ");
    EXPECT_EQ(g.Caption(), "");
}

TEST(Graph3DProperties, LabelZKeepsItsBaseAndGetsTheRange)
{
    TLocaleScope locale(QLocale::C);
    TGraph3D g;
    g.SetLabelZ("Phase");
    EXPECT_EQ(g.LabelZ(), "Phase");
    EXPECT_EQ(g.ZLabelBase(), "Phase");
    const float twoPi = 2 * std::numbers::pi_v<float>;
    AddGrid(g, 3, 50, [&](int i, int) { return i == 7 ? twoPi : 0.0f; });
    g.PrepareView();
    EXPECT_EQ(g.LabelZ(), "Phase (2 Pi)");
    EXPECT_EQ(g.ZLabelBase(), "Phase");
    g.SetLabelZ("Phase");
    EXPECT_EQ(g.LabelZ(), "Phase");
    g.ClearData();
    AddGrid(g, 2, 50, [&](int i, int) { return i == 7 ? 150 * std::numbers::pi_v<float> : 0.0f; });
    g.PrepareView();
    EXPECT_EQ(g.LabelZ(), "Phase (1.5E2 Pi)");

    // The decimal separator is the user's.
    TLocaleScope russian(QLocale::Russian);
    g.ClearTrapezes();
    g.PrepareView();
    EXPECT_EQ(g.LabelZ(), "Phase (1,5E2 Pi)");
}

TEST(Graph3DProperties, MarkingSettersDrawNothing)
{
    TGraph3D g;
    g.Paint();
    g.PrepareView();
    const std::vector<uint8_t> before = Pixels(g);
    g.SetDataColor(clRed);
    EXPECT_TRUE(g.ColorsChanged());
    g.PrepareView();
    g.SetAxesColor(clGreen);
    EXPECT_TRUE(g.ColorsChanged());
    g.SetLabelX("East");
    g.SetFixedScale(true);
    g.SetMouseControl(mcZoom);
    EXPECT_EQ(Pixels(g), before);
    EXPECT_EQ(g.LabelX(), "East");
}

TEST(Graph3DProperties, FontOfTheCanvas)
{
    TGraph3D g;
    int drawn = 0;
    g.AfterDraw = [&](TGraph3D* sender) {
        EXPECT_EQ(sender, &g);
        ++drawn;
    };
    g.SetFont(g.Font());
    EXPECT_EQ(drawn, 0);
    TFont big;
    big.SetHeight(20);
    g.SetFont(big);
    EXPECT_EQ(drawn, 1);
    EXPECT_EQ(g.Font().Height(), 20);
    EXPECT_EQ(g.Canvas().Font.Height(), 20);
}

TEST(Graph3DData, EntryRefusesBadLinesAndMarksRebuild)
{
    TGraph3D g;
    AddGrid(g, 3, 50, [](int i, int l) { return float(i + l); });
    g.PrepareView();
    EXPECT_TRUE(g.TrapezesBuilt());
    EXPECT_EQ(g.Trapezes().Count(), 98);

    EXPECT_THROW(g.AddLine({1}, 0, 0, 1, 1), std::runtime_error);
    EXPECT_THROW(g.AddLine({1, std::nanf("")}, 0, 0, 1, 1), std::runtime_error);
    EXPECT_THROW(g.AddLine({1, 2}, 0, INFINITY, 1, 1), std::runtime_error);
    EXPECT_EQ(g.LineCount(), 3);
    EXPECT_TRUE(g.TrapezesBuilt());
    EXPECT_EQ(ErrorOf([&] { g.Line(3); }), "Index out of bounds: 3");
    EXPECT_EQ(g.Line(2).ValueAt(1), 3.0f);

    EXPECT_THROW(g.SetPointsPerLine(1), std::runtime_error);
    EXPECT_THROW(g.SetPointsPerLine(-5), std::runtime_error);
    g.SetPointsPerLine(50);
    EXPECT_TRUE(g.TrapezesBuilt());
    g.SetPointsPerLine(20);
    EXPECT_FALSE(g.TrapezesBuilt());
    g.PrepareView();
    EXPECT_EQ(g.Trapezes().Count(), 38);

    g.AddLine(Heights(20, [](int i) { return float(i); }), 0, 3, 49, 3);
    EXPECT_FALSE(g.TrapezesBuilt());
    g.PrepareView();
    EXPECT_EQ(g.Trapezes().Count(), 57);
    EXPECT_EQ(g.LastLine(), 3);

    g.ClearData();
    EXPECT_EQ(g.LineCount(), 0);
    EXPECT_EQ(g.Trapezes().Count(), 0);
    EXPECT_FALSE(g.TrapezesBuilt());
    g.PrepareView();  // fewer than two lines: no cells, no error
    EXPECT_EQ(g.Trapezes().Count(), 0);
}

TEST(Graph3DData, ClipSettersAcceptOnlySoundValues)
{
    TGraph3D g;
    g.PrepareView();
    EXPECT_THROW(g.SetClipMode(3), std::runtime_error);
    EXPECT_THROW(g.SetClipMode(-1), std::runtime_error);
    EXPECT_THROW(g.SetClipLevel(std::nanf("")), std::runtime_error);
    EXPECT_THROW(g.SetClipLevel(INFINITY), std::runtime_error);
    g.SetClipMode(0);
    g.SetClipLevel(95);
    EXPECT_FALSE(g.ClipChanged());
    g.SetClipMode(2);
    EXPECT_TRUE(g.ClipChanged());
    g.PrepareView();
    g.SetClipLevel(50);
    EXPECT_TRUE(g.ClipChanged());
    EXPECT_EQ(g.ClipMode(), 2);
    EXPECT_EQ(g.ClipLevel(), 50);
}

TEST(Graph3DView, WorkedExampleThroughTheControl)
{
    TGraph3D g;
    g.resize(200, 200);
    AddCentredPair(g);
    g.PrepareView();
    EXPECT_EQ(g.DataCenter(), (TPoint3{50, 50, 50}));
    EXPECT_EQ(g.View().ScaleX, 1.1f);
    EXPECT_EQ(g.Origin(), (TPoint{80, 110}));
    EXPECT_EQ(g.Offset(), (TPoint{0, 0}));
    EXPECT_EQ(g.Project({50, 50, 50}), (TPoint{100, 100}));
    EXPECT_EQ(g.Project({110, 0, 0}), (TPoint{185, 140}));
    EXPECT_EQ(g.Project({0, 0, 110}), (TPoint{80, 5}));
    EXPECT_FALSE(g.SizeChanged() || g.OffsetChanged() || g.AnglesChanged() || g.ClipChanged() || g.ColorsChanged());
}

TEST(Graph3DView, OffsetAndCentring)
{
    TGraph3D g;
    g.resize(201, 100);
    AddCentredPair(g);
    g.PrepareView();
    const TPoint origin = g.Origin();
    g.SetOffset({17, -5});
    EXPECT_EQ(g.Origin(), (TPoint{origin.x + 17, origin.y - 5}));
    EXPECT_TRUE(g.OffsetChanged());
    g.SetTheta(100);
    g.CenterView();
    EXPECT_EQ(g.Offset(), (TPoint{0, 0}));
    EXPECT_EQ(g.Project(g.DataCenter()), (TPoint{100, 50}));

    // Far pans saturate instead of overflowing.
    g.SetOffset({INT32_MAX, INT32_MIN});
    g.SetOffset({-INT32_MAX, INT32_MAX});
    EXPECT_EQ(g.Offset(), (TPoint{-INT32_MAX, INT32_MAX}));
}

TEST(Graph3DView, SizeChangeRescalesAndCentresOnlyWithCells)
{
    TGraph3D g;
    g.PrepareView();
    const TPoint origin = g.Origin();
    g.resize(300, 100);
    g.Canvas();
    EXPECT_TRUE(g.SizeChanged());
    EXPECT_EQ(g.Origin(), origin);
    EXPECT_EQ(g.Bitmap().Width(), 300);

    AddGrid(g, 3, 5, [](int i, int l) { return float(i + l); });
    g.PrepareView();
    g.resize(400, 120);
    g.Canvas();
    EXPECT_TRUE(g.SizeChanged());
    EXPECT_EQ(g.View().ScaleX, float(400 * 0.55f / 100.0));
    EXPECT_EQ(g.Project(g.DataCenter()), (TPoint{200, 60}));
}

TEST(Graph3DView, PrepareViewRedoesOnlyWhatTheMarkersAskFor)
{
    TGraph3D g;
    g.resize(300, 300);
    AddGrid(g, 4, 30, [](int i, int l) { return float(std::sin(i * 0.3) * l); });
    g.PrepareView();
    const TTrapeze& first = g.Trapezes()[0];
    const TPoint3 center = first.Center;
    const std::array<TPoint, 4> points = g.Trapezes().ScreenPoints(0);

    g.SetOffset({g.Offset().x + 5, g.Offset().y});
    g.PrepareView();
    // Same order (no new sort), projection moved by the pan.
    EXPECT_EQ(g.Trapezes()[0].Center, center);
    for (size_t k = 0; k < 4; ++k)
        EXPECT_EQ(g.Trapezes().ScreenPoints(0)[k], (TPoint{points[k].x + 5, points[k].y}));

    g.SetTheta(g.Theta() + 180);
    g.PrepareView();
    for (int k = 1; k < g.Trapezes().Count(); ++k)
        ASSERT_LE(g.Trapezes()[k - 1].Distance, g.Trapezes()[k].Distance);
    EXPECT_NE(g.Trapezes()[0].Center, center);
}

TEST(Graph3DData, FixedScale)
{
    TLocaleScope locale(QLocale::C);
    TGraph3D g;
    AddCentredPair(g);
    g.PrepareView();
    EXPECT_EQ(g.FixedZMin(), 10);
    EXPECT_EQ(g.FixedZMax(), 30);

    // Turned on afterwards, the last data range stays for later builds.
    g.SetFixedScale(true);
    g.ClearData();
    g.AddLine({0, 10}, 0, 0, 4, 0);
    g.AddLine({20, 40}, 0, 2, 4, 2);
    g.PrepareView();
    EXPECT_EQ(g.FixedZMin(), 10);
    EXPECT_EQ(g.Trapezes().Count(), 1);
    EXPECT_EQ(g.DataCenter().z, 37.5f);  // mean 17.5 on the scale 10..30
    EXPECT_EQ(g.LabelZ(), "Val (6.4 Pi)");

    // An empty fixed range fails the build and keeps the earlier results.
    const TPoint3 center = g.DataCenter();
    g.SetFixedZMax(10);
    g.ClearTrapezes();
    EXPECT_EQ(ErrorOf([&] { g.PrepareView(); }), "Graph3D.BuildTrapezes: Bad values: no fixed range");
    EXPECT_EQ(g.Trapezes().Count(), 0);
    EXPECT_FALSE(g.TrapezesBuilt());
    EXPECT_EQ(g.DataCenter(), center);
    EXPECT_EQ(g.LabelZ(), "Val (6.4 Pi)");
    EXPECT_EQ(g.FixedZMax(), 10);
}

TEST(Graph3DData, BuildErrorsLeaveEarlierResults)
{
    TGraph3D g;
    AddCentredPair(g);
    g.PrepareView();
    const TPoint3 center = g.DataCenter();
    const std::string label = g.LabelZ();
    g.SetPointsPerLine(3);
    g.SetTheta(10);
    EXPECT_EQ(ErrorOf([&] { g.PrepareView(); }), "Index out of bounds: 2");
    EXPECT_TRUE(g.AnglesChanged());  // markers stay for the next try
    EXPECT_EQ(g.DataCenter(), center);
    EXPECT_EQ(g.LabelZ(), label);
    EXPECT_EQ(g.Trapezes().Count(), 0);
    EXPECT_FALSE(g.TrapezesBuilt());
    // Every later try fails the same way until the data change.
    EXPECT_EQ(ErrorOf([&] { g.PrepareView(); }), "Index out of bounds: 2");

    g.ClearData();
    AddGrid(g, 3, 3, [](int, int) { return 4.0f; });
    EXPECT_EQ(ErrorOf([&] { g.PrepareView(); }), "Graph3D.BuildTrapezes: Bad values: no range");
}

}  // namespace

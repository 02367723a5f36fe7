#include <cmath>
#include <numbers>
#include <stdexcept>

#include <QLocale>

#include <gtest/gtest.h>

#include "Graph3DWidgetTestSupport.h"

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

TEST(Graph3DConstruction, InitialState)
{
    TGraph3D g;
    EXPECT_EQ(g.Width(), 100);
    EXPECT_EQ(g.Height(), 100);
    EXPECT_EQ(g.Origin(), (TPoint{50, 40}));
    EXPECT_EQ(g.Offset(), (TPoint{0, -10}));
    EXPECT_EQ(g.Theta(), 60);
    EXPECT_EQ(g.Phi(), 330);
    EXPECT_EQ(g.ThetaRad(), float(60 * 0.017453));
    EXPECT_EQ(g.View().SinPhi, float(std::sin(double(float(330 * 0.017453)))));
    EXPECT_EQ(g.View().ScaleX, 0.5f);
    EXPECT_EQ(g.View().ScaleY, 0.5f);
    EXPECT_EQ(g.ZoomX(), 0.55f);
    EXPECT_EQ(g.ZoomY(), 0.55f);
    EXPECT_EQ(g.Eye(), (TPoint3{1, 1, 1}));
    EXPECT_EQ(g.DataCenter(), (TPoint3{0, 0, 0}));
    EXPECT_TRUE(g.AnglesChanged());
    EXPECT_TRUE(g.OffsetChanged());
    EXPECT_FALSE(g.SizeChanged() || g.ClipChanged() || g.ColorsChanged());
    EXPECT_EQ(g.PointsPerLine(), 50);
    EXPECT_TRUE(g.AutoBuild());
    EXPECT_FALSE(g.TrapezesBuilt());
    EXPECT_EQ(g.LineCount(), 0);
    EXPECT_EQ(g.Trapezes().Count(), 0);
    EXPECT_EQ(g.ViewPercentage(), 100);
    EXPECT_EQ(g.FirstLine(), -10);
    EXPECT_EQ(g.LastLine(), -9);
    EXPECT_EQ(g.MouseControl(), mcNone);
    EXPECT_EQ(g.LastMousePoint(), (TPoint{0, 0}));
    EXPECT_FALSE(g.MouseDragging() || g.PreviewShown() || g.Scrolling() || g.ScrollInterrupted());
    EXPECT_EQ(g.ScrollIndex(), 0);
    EXPECT_EQ(g.ScrollSpeed(), 0);
    EXPECT_TRUE(g.IncrementalScroll());
    EXPECT_EQ(g.Caption(), "");
    EXPECT_EQ(g.LabelX(), "X");
    EXPECT_EQ(g.LabelY(), "Y");
    EXPECT_EQ(g.LabelZ(), "Val");
    EXPECT_EQ(g.ZLabelBase(), "Val");
    EXPECT_EQ(g.AxesColor(), clBlue);
    EXPECT_EQ(g.DataColor(), clBlack);
    EXPECT_EQ(g.Color(), clWindow);
    EXPECT_TRUE(g.ShowFrame() && g.DrawAxes() && g.DrawHiddenLines());
    EXPECT_FALSE(g.UseColors() || g.FixedScale());
    EXPECT_EQ(g.ClipMode(), 0);
    EXPECT_EQ(g.ClipLevel(), 95.0f);
    EXPECT_EQ(g.FixedZMin(), 0);
    EXPECT_EQ(g.FixedZMax(), 0);
    EXPECT_EQ(g.ColorScale()[9].LevelColor, clYellow);
    EXPECT_EQ(g.Align(), alNone);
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
    } cases[] = {{0, 0.1f}, {-7, 0.1f}, {1e-30f, 0.1f}, {1e30f, 3.0f}, {INFINITY, 3.0f}, {-INFINITY, 0.1f}, {1.25f, 1.25f}};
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
    const std::array<TPoint, 4> points = first.ScreenPoints;

    g.SetOffset({g.Offset().x + 5, g.Offset().y});
    g.PrepareView();
    // Same order (no new sort), projection moved by the pan.
    EXPECT_EQ(g.Trapezes()[0].Center, center);
    for (size_t k = 0; k < 4; ++k)
        EXPECT_EQ(g.Trapezes()[0].ScreenPoints[k], (TPoint{points[k].x + 5, points[k].y}));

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

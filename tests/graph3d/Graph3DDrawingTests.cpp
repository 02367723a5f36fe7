// SPDX-License-Identifier: GPL-3.0-or-later
#include <cstring>

#include <QApplication>

#include <gtest/gtest.h>

#include "Graph3DWidgetTestSupport.h"

namespace {

// Runs the event loop three times, so events posted while earlier ones are handled get delivered
// too.
void ProcessEvents()
{
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

// A graph small enough inside its control that the box never reaches the frame.
class Graph3DDrawing : public testing::Test {
protected:
    Graph3DDrawing()
    {
        // A 300 by 300 control with both zooms at 0.3.
        graph.resize(300, 300);
        graph.SetZoomX(0.3f);
        graph.SetZoomY(0.3f);
    }
    // Heights of a smooth hill on `lines` lines of `points` points.
    void AddHill(int lines = 12, int points = 16)
    {
        AddGrid(graph, lines, points, [&](int i, int l) {
            // Each factor runs over 0..3 radians, so heights rise from 0 to about 1 in the middle
            // and fall back near the far edges.
            return float(std::sin(3.0 * i / (points - 1)) * std::sin(3.0 * l / (lines - 1)));
        });
    }
    // The system window colour resolved to a concrete colour, so it can be compared with pixels.
    TColor Background() const { return ResolveColor(clWindow); }
    TGraph3D graph;
};

TEST(Graph3DFrame, PixelsOfA100By100Control)
{
    // A default control is 100 by 100. The top and left edges are dark and the bottom and right
    // edges light. The corner (99, 0) counts as light and (0, 99) as dark, which is why the row
    // checks skip one end each.
    TGraph3D g;
    g.Paint();
    const TColor dark = ResolveColor(clBtnShadow);
    const TColor light = ResolveColor(clBtnHighlight);
    ASSERT_NE(dark, light);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(g.Canvas().Pixel(0, i), dark) << i;
        EXPECT_EQ(g.Canvas().Pixel(99, i), light) << i;
        if (i < 99) {
            EXPECT_EQ(g.Canvas().Pixel(i, 0), dark) << i;
        }
        if (i > 0) {
            EXPECT_EQ(g.Canvas().Pixel(i, 99), light) << i;
        }
    }
}

TEST_F(Graph3DDrawing, EmptyGraphShowsASolidBoxWithLabels)
{
    graph.Paint();
    // With no data the centre is the origin. Each axis runs fully blue from it to 110, and the box
    // edges at y = 100 and x = 100 are solid.
    EXPECT_EQ(graph.DataCenter(), (TPoint3{0, 0, 0}));
    const TPoint o = graph.Project({0, 0, 0});
    for (TPoint3 end : {TPoint3{110, 0, 0}, TPoint3{0, 110, 0}, TPoint3{0, 0, 110}})
        EXPECT_EQ(LineCoverage(graph, o, graph.Project(end), clBlue), 1.0);
    EXPECT_EQ(LineCoverage(graph, graph.Project({0, 100, 0}), graph.Project({100, 100, 0}), clBlue), 1.0);
    EXPECT_EQ(LineCoverage(graph, graph.Project({100, 0, 0}), graph.Project({100, 100, 0}), clBlue), 1.0);

    // The labels: blue, at the ends of the axes (Z five pixels to the right).
    const std::vector<uint8_t> labelled = Pixels(graph);
    graph.SetLabelX("");
    graph.SetLabelY("");
    graph.SetLabelZ("");
    graph.Paint();
    const TBitmap& bitmap = graph.Bitmap();
    const TPoint ends[] = {graph.Project({110, 0, 0}), graph.Project({0, 110, 0}), graph.Project({0, 0, 110})};
    int changed[3] = {0, 0, 0};
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x) {
            // Byte offset of pixel (x, y): the offset of its scan line plus 3 bytes per pixel. The
            // bytes are in blue, green, red order, which is why TColor reads them reversed.
            const size_t at = size_t(bitmap.ScanLine(y) - bitmap.Bits()) + size_t(x) * 3;
            if (labelled[at] == bitmap.Bits()[at] && labelled[at + 1] == bitmap.Bits()[at + 1] &&
                labelled[at + 2] == bitmap.Bits()[at + 2])
                continue;
            EXPECT_EQ(TColor(labelled[at + 2], labelled[at + 1], labelled[at]), clBlue);
            for (int k = 0; k < 3; ++k) {
                // Each label is counted inside a 12 by 14 box starting at its axis end; the Z
                // label starts 5 pixels further right.
                const int left = ends[k].x + (k == 2 ? 5 : 0);
                if (x >= left && x < left + 12 && y >= ends[k].y && y < ends[k].y + 14)
                    ++changed[k];
            }
        }
    EXPECT_GT(changed[0], 5);
    EXPECT_GT(changed[1], 5);
    EXPECT_GT(changed[2], 5);
}

TEST_F(Graph3DDrawing, LinesBehindTheCentreAreDashedTheOthersSolid)
{
    // Mean (50, 50, 50): seen from +x, +y the three axes lie behind it.
    graph.SetPointsPerLine(2);
    // The same two lines of two points as in the cell tests: heights 10..30 and mean (50, 50, 50).
    graph.AddLine({10, 20}, 0, 0, 4, 0);
    graph.AddLine({20, 30}, 0, 2, 4, 2);
    graph.SetDrawHiddenLines(false);
    const TPoint foot = graph.Project({0, 0, 0});
    // Coverage is measured only over 10%..90% of the axis. Between 0.6 and 0.9 means the line is
    // dashed, not solid and not absent.
    const double zAxis = LineCoverage(graph, foot, graph.Project({0, 0, 110}), clBlue, 0.1, 0.9);
    EXPECT_GT(zAxis, 0.6);
    EXPECT_LT(zAxis, 0.9);
    EXPECT_LT(LineCoverage(graph, foot, graph.Project({110, 0, 0}), clBlue, 0.1, 0.9), 0.9);
    // The box edges farther from the origin are not behind the centre, so they stay fully solid.
    EXPECT_EQ(LineCoverage(graph, graph.Project({0, 100, 0}), graph.Project({100, 100, 0}), clBlue), 1.0);
    EXPECT_EQ(LineCoverage(graph, graph.Project({100, 0, 0}), graph.Project({100, 100, 0}), clBlue), 1.0);
}

TEST_F(Graph3DDrawing, AxesSwitchLeavesBackgroundFrameCaptionAndSurface)
{
    AddHill();
    graph.SetCaption("Hill");
    int drawn = 0;
    graph.AfterDraw = [&](TGraph3D*) { ++drawn; };
    // Switching the axes off redraws at once (AfterDraw fires once). It leaves no blue pixels, but
    // the surface and caption stay black and the frame stays in place.
    graph.SetDrawAxes(false);
    EXPECT_EQ(drawn, 1);
    EXPECT_EQ(CountPixels(graph, clBlue), 0);
    EXPECT_GT(CountPixels(graph, clBlack), 100);
    EXPECT_EQ(graph.Canvas().Pixel(0, 0), ResolveColor(clBtnShadow));
    graph.SetDrawAxes(true);
    EXPECT_EQ(drawn, 2);
    EXPECT_GT(CountPixels(graph, clBlue), 100);
}

TEST_F(Graph3DDrawing, FrameSwitch)
{
    graph.Paint();
    // With the frame off, the outer ring of pixels is background, both straight after the setter
    // and after another Paint.
    graph.SetShowFrame(false);
    const auto ringIsBackground = [&] {
        for (int i = 0; i < 300; ++i)
            for (TPoint p : {TPoint{0, i}, TPoint{299, i}, TPoint{i, 0}, TPoint{i, 299}})
                if (graph.Canvas().Pixel(p.x, p.y) != Background())
                    return false;
        return true;
    };
    EXPECT_TRUE(ringIsBackground());
    graph.Paint();
    EXPECT_TRUE(ringIsBackground());
    // Turning the frame on draws it at once: the bottom-left corner in shadow and the top-right
    // corner in highlight.
    graph.SetShowFrame(true);
    EXPECT_EQ(graph.Canvas().Pixel(0, 299), ResolveColor(clBtnShadow));
    EXPECT_EQ(graph.Canvas().Pixel(299, 0), ResolveColor(clBtnHighlight));
}

TEST_F(Graph3DDrawing, CaptionAtTopLeftOnlyWhenSet)
{
    const auto captionPixels = [&] {
        int count = 0;
        // The caption area checked: x 15..59, y 15..34.
        for (int y = 15; y < 35; ++y)
            for (int x = 15; x < 60; ++x)
                count += graph.Canvas().Pixel(x, y) != Background();
        return count;
    };
    graph.Paint();
    EXPECT_EQ(captionPixels(), 0);
    graph.SetCaption("Top");
    EXPECT_GT(captionPixels(), 10);
    // No black in column 20 above y 15, so the caption starts no higher than that.
    for (int y = 0; y < 15; ++y)
        EXPECT_EQ(graph.Canvas().Pixel(20, y) == ResolveColor(clBlack), false);
}

// A surface flat but for one peak has its mean low in the box, so the height
// axis ends above the control, as the phase mode's surfaces do; its label
// still shows, inside the frame, and the other labels stay where they were.
TEST(Graph3DLabels, AHeightAxisEndingAboveTheControlKeepsItsLabelInside)
{
    TGraph3D graph;
    graph.resize(300, 200);
    AddGrid(graph, 20, 20, [](int i, int l) { return i == 10 && l == 10 ? 50.0f : 0.0f; });
    graph.SetLabelZ("Phase");
    graph.Paint();
    const TPoint end = graph.Project({0, 0, 110});
    ASSERT_LT(end.y, 0);  // the axis leaves the control at the top
    const TPoint xEnd = graph.Project({110, 0, 0});
    // The X axis end stays well inside, so its label cannot be mistaken for the Z label near the
    // top.
    ASSERT_GT(xEnd.y, 20);
    const std::vector<uint8_t> labelled = Pixels(graph);
    graph.SetLabelZ("");
    graph.Paint();
    const std::vector<uint8_t> bare = Pixels(graph);
    const TBitmap& bitmap = graph.Bitmap();
    int top = 0, elsewhere = 0;
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x) {
            // Same pixel offset and blue-green-red byte order as in the label test above.
            const size_t at = size_t(bitmap.ScanLine(y) - bitmap.Bits()) + size_t(x) * 3;
            if (labelled[at] == bare[at] && labelled[at + 1] == bare[at + 1] && labelled[at + 2] == bare[at + 2])
                continue;
            EXPECT_EQ(TColor(labelled[at + 2], labelled[at + 1], labelled[at]), clBlue) << x << "," << y;
            // The label just below the frame's top edge, right of the axis.
            if (y >= 1 && y < 20 && x >= end.x + 5)
                ++top;
            else
                ++elsewhere;
        }
    EXPECT_GT(top, 20);
    EXPECT_EQ(elsewhere, 0);
    // The frame stays whole over the label.
    for (int x = 0; x < 299; ++x)
        EXPECT_EQ(graph.Canvas().Pixel(x, 0), ResolveColor(clBtnShadow)) << x;
}

// The surface inside the control is drawn nearest cell first; its pixels are
// those of the canvas's polygons drawn farthest first, in colour bands and
// with the hidden lines shown or not.
TEST_F(Graph3DDrawing, SurfaceInsideHasThePixelsOfCanvasPolygonsFarthestFirst)
{
    // A wavy 30 by 40 grid drawn with colour bands, once with hidden lines on and once with them
    // off.
    AddGrid(graph, 30, 40, [](int i, int l) { return float(std::sin(i * 0.3) * std::cos(l * 0.25)); });
    graph.SetUseColors(true);
    for (const bool hidden : {true, false}) {
        graph.SetDrawHiddenLines(hidden);
        // PrepareView builds, sorts, colours and projects the cells without painting. The bounds
        // checks confirm that the surface lies wholly inside the control across its width.
        graph.PrepareView();
        const TRect bounds = graph.Trapezes().ScreenBounds();
        ASSERT_GE(bounds.Left, 0);
        ASSERT_LE(bounds.Right, graph.Width());
        TBitmap expected;
        expected.SetSize(graph.Width(), graph.Height());
        TCanvas& canvas = expected.Canvas();
        canvas.Brush.Color = Background();
        canvas.FillRect({0, 0, graph.Width(), graph.Height()});
        // Hidden lines on fills each polygon with the brush colour, which is still the background
        // colour set for FillRect. Off leaves the polygons unfilled, so only the outlines draw.
        canvas.Brush.Style = hidden ? bsSolid : bsClear;
        const TTrapezeList& cells = graph.Trapezes();
        // The list is ordered nearest first, so walking it from the end paints the farthest cells
        // first and lets nearer cells cover them.
        for (int32_t index = cells.Count() - 1; index >= 0; --index) {
            canvas.Pen.Color = ResolveColor(cells[index].OutlineColor);
            canvas.Polygon(cells.ScreenPoints(index));
        }
        graph.ClearBackground(graph.Canvas());
        graph.DrawSurface(graph.Canvas());
        const TBitmap& drawn = graph.Bitmap();
        ASSERT_EQ(drawn.ByteCount(), expected.ByteCount());
        // The control's bitmap must match the reference byte for byte.
        EXPECT_EQ(std::memcmp(drawn.Bits(), expected.Bits(), size_t(drawn.ByteCount())), 0) << hidden;
        EXPECT_GT(CountPixels(graph, TColor(25, 0, 0)), 50);
    }
}

TEST_F(Graph3DDrawing, AfterDrawFiresOncePerPaintAfterTheFrame)
{
    int drawn = 0;
    graph.AfterDraw = [&](TGraph3D* sender) {
        // Inside AfterDraw the frame corners are already drawn, so the event fires after the
        // frame.
        EXPECT_EQ(sender->Canvas().Pixel(0, 0), ResolveColor(clBtnShadow));
        EXPECT_EQ(sender->Canvas().Pixel(299, 299), ResolveColor(clBtnHighlight));
        ++drawn;
    };
    graph.Paint();
    graph.Paint();
    EXPECT_EQ(drawn, 2);
    // Calling DrawGraph directly does not fire AfterDraw; only Paint does.
    graph.DrawGraph(graph.Canvas(), false);
    EXPECT_EQ(drawn, 2);
}

TEST_F(Graph3DDrawing, PaintEventsRunPaintButDrawingsOutsideOnlyShow)
{
    int drawn = 0;
    graph.AfterDraw = [&](TGraph3D*) { ++drawn; };
    graph.show();
    ProcessEvents();
    EXPECT_EQ(drawn, 1);
    // The caption change draws into the bitmap at once; the resulting display needs no further
    // Paint, so the counter stays at 1.
    graph.SetCaption("Shown");  // drawn at once, then only shown
    ProcessEvents();
    EXPECT_EQ(drawn, 1);
    graph.update();  // a paint request of the platform
    ProcessEvents();
    EXPECT_EQ(drawn, 2);
    graph.AddLine({1, 2}, 0, 0, 1, 0);  // a data change asks for a drawing
    ProcessEvents();
    EXPECT_EQ(drawn, 3);
    // What is shown is the bitmap.
    const QImage shown = graph.grab().toImage();
    EXPECT_EQ(drawn, 4);
    for (QPoint p : {QPoint(0, 0), QPoint(299, 299), QPoint(150, 150), QPoint(20, 20)}) {
        const TColor c = graph.Canvas().Pixel(p.x(), p.y());
        EXPECT_EQ(shown.pixel(p), qRgb(c.Red(), c.Green(), c.Blue()));
    }
}

TEST_F(Graph3DDrawing, FilledCellsHideFartherLines)
{
    // A ridge along x: the far slope lies behind the near one.
    AddGrid(graph, 9, 20, [](int, int l) { return l == 4 ? 100.0f : 0.0f; });
    graph.SetDrawAxes(false);
    // Counted with the default hidden-line setting, which fills cells.
    const int hidden = CountPixels(graph, clBlack);
    int drawn = 0;
    graph.AfterDraw = [&](TGraph3D*) { ++drawn; };
    graph.SetDrawHiddenLines(false);
    EXPECT_EQ(drawn, 1);
    const int all = CountPixels(graph, clBlack);
    // Without filling, the lines behind the ridge show, adding more than 100 black pixels.
    EXPECT_GT(all, hidden + 100);
    // Turning hidden lines on fills the cells over the picture there.
    graph.SetDrawHiddenLines(true);
    // Turning filling back on does not fire AfterDraw, yet the black count returns to the filled
    // drawing's count.
    EXPECT_EQ(drawn, 1);
    EXPECT_EQ(CountPixels(graph, clBlack), hidden);
}

TEST_F(Graph3DDrawing, ViewPercentageLeavesOutTheNearestCells)
{
    AddHill(10, 12);
    graph.SetDrawAxes(false);
    graph.SetViewPercentage(1);  // 0.99 * 99 cells rounds to 98: one cell left
    graph.Paint();
    const TTrapezeList& cells = graph.Trapezes();
    // Ten lines of twelve points give 9 × 11 = 99 cells; at 1% only the last, farthest cell is
    // drawn.
    ASSERT_EQ(cells.Count(), 9 * 11);
    const std::array<TPoint, 4> farthest = cells.ScreenPoints(cells.Count() - 1);
    int left = INT32_MAX, right = INT32_MIN, top = INT32_MAX, bottom = INT32_MIN;
    for (TPoint p : farthest) {
        left = std::min(left, p.x);
        right = std::max(right, p.x);
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
    }
    int inside = 0;
    // The scan skips the frame ring. Every black pixel must lie inside the bounding box of that
    // one cell's screen corners.
    for (int y = 1; y < 299; ++y)
        for (int x = 1; x < 299; ++x)
            if (graph.Canvas().Pixel(x, y) == ResolveColor(clBlack)) {
                EXPECT_TRUE(x >= left && x <= right && y >= top && y <= bottom) << x << "," << y;
                ++inside;
            }
    EXPECT_GT(inside, 0);
}

TEST_F(Graph3DDrawing, LineWindowKeepsStrips)
{
    AddHill();
    graph.SetDrawAxes(false);
    graph.Paint();
    const int all = CountPixels(graph, clBlack);
    graph.SetFirstLine(3);
    graph.SetLastLine(3);
    graph.Paint();
    const int strip = CountPixels(graph, clBlack);
    EXPECT_GT(strip, 0);
    EXPECT_LT(strip * 4, all);
}

TEST_F(Graph3DDrawing, ColourBandsAndClipping)
{
    AddHill();
    graph.SetDataColor(clGreen);
    graph.SetUseColors(true);  // prepares and draws the surface at once
    const TTrapezeList& cells = graph.Trapezes();
    bool yellow = false;
    for (int k = 0; k < cells.Count(); ++k) {
        // With colours on, each outline is the band colour of the cell's centre height under the
        // defaults (mode 0, level 95). Some cells reach yellow, and the data colour green is not
        // used.
        EXPECT_EQ(cells[k].OutlineColor, CellColor(cells[k].Center.z, graph.ColorScale(), 0, 95));
        yellow = yellow || cells[k].OutlineColor == clYellow;
    }
    EXPECT_TRUE(yellow);
    EXPECT_GT(CountPixels(graph, TColor(25, 0, 0)), 50);
    EXPECT_EQ(CountPixels(graph, clGreen), 0);

    graph.SetClipMode(2);
    graph.SetClipLevel(50);
    // PrepareView applies the new clip mode and level. Colours and screen corners then follow
    // heights capped at 50, while `cells` still refers to the control's list.
    graph.PrepareView();
    for (int k = 0; k < cells.Count(); ++k) {
        EXPECT_EQ(cells[k].OutlineColor, CellColor(cells[k].Center.z, graph.ColorScale(), 2, 50));
        for (size_t c = 0; c < 4; ++c) {
            TPoint3 corner = cells.Corners(k)[c];
            corner.z = std::min(corner.z, 50.0f);
            ASSERT_EQ(cells.ScreenPoints(k)[c], graph.Project(corner));
        }
    }
    // Turning colours off gives the cells the data colour again.
    graph.SetUseColors(false);
    EXPECT_EQ(cells[0].OutlineColor, clGreen);
}

TEST_F(Graph3DDrawing, BuildErrorStopsTheDrawingAfterTheCaption)
{
    AddHill();
    // The hill lines have 16 points, so reading 17 fails at index 16.
    graph.SetPointsPerLine(17);
    graph.SetCaption("Bad");
    int drawn = 0;
    graph.AfterDraw = [&](TGraph3D*) { ++drawn; };
    try {
        graph.Paint();
        FAIL();
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Index out of bounds: 16");
    }
    // The build failure ends Paint before AfterDraw and the axes, but after the frame and the
    // caption are drawn.
    EXPECT_EQ(drawn, 0);
    EXPECT_EQ(CountPixels(graph, clBlue), 0);
    EXPECT_GT(CountPixels(graph, clBlack), 10);  // the caption
    EXPECT_EQ(graph.Canvas().Pixel(0, 0), ResolveColor(clBtnShadow));
}

TEST_F(Graph3DDrawing, PaintEventShowsABuildErrorOnceUntilTheDataChange)
{
    TMessageCatcher catcher;
    AddHill();
    graph.SetPointsPerLine(17);
    graph.show();
    ProcessEvents();
    graph.update();
    ProcessEvents();
    graph.repaint();
    ProcessEvents();
    // Across show, update and repaint, the same build error reaches catcher.messages once.
    EXPECT_EQ(catcher.messages, (std::vector<std::string>{"Index out of bounds: 16"}));
    // The new line also has only 16 points, so the build fails again. The data change lets the
    // error show a second time.
    graph.AddLine(Heights(16, [](int i) { return float(i); }), 0, 12, 15, 12);
    ProcessEvents();
    EXPECT_EQ(catcher.messages.size(), 2u);
    // With 16 points per line the build succeeds and no new message appears.
    graph.SetPointsPerLine(16);
    ProcessEvents();
    EXPECT_EQ(catcher.messages.size(), 2u);
    EXPECT_TRUE(graph.TrapezesBuilt());
}

TEST(Graph3DSize, ZeroAndOnePixelControlsDrawSafely)
{
    for (int size : {0, 1}) {
        TGraph3D g;
        AddGrid(g, 3, 50, [](int i, int l) { return float(i * l); });
        // Sizes 0 and 1 still paint, with a caption, without hidden-line filling and with zoom 3.
        // The bitmap follows the size, and all 98 cells of the 3 by 50 grid are still built.
        g.resize(size, size);
        g.SetCaption("Tiny");
        g.Paint();
        g.SetDrawHiddenLines(false);
        g.SetZoomX(3);
        g.Paint();
        EXPECT_EQ(g.Bitmap().Width(), size);
        EXPECT_EQ(g.Trapezes().Count(), 98);
    }
}

TEST(Graph3DAlign, ClientFillsTheParentAndFollowsIt)
{
    QWidget parent;
    parent.resize(320, 240);
    TGraph3D* g = new TGraph3D(&parent);
    // alClient resizes the control to the parent's client area at once.
    g->SetAlign(alClient);
    EXPECT_EQ(g->geometry(), QRect(0, 0, 320, 240));
    parent.show();
    parent.resize(400, 300);
    ProcessEvents();
    // After the parent is resized and events run, the control and its bitmap follow the new size.
    EXPECT_EQ(g->geometry(), QRect(0, 0, 400, 300));
    EXPECT_EQ(g->Bitmap().Width(), 400);
}

}  // namespace

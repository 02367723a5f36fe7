// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include "Graph3DWidgetTestSupport.h"

namespace {

// A desktop under the test's control: the cursor in client coordinates, an
// event pump that runs `pump`, and pauses that are only recorded.
struct TFakeDesktop {
    // The cursor starts inside the 300 by 300 client area, so scrolling keeps running unless a
    // test moves it.
    QPoint cursor{10, 10};
    std::function<void()> pump;
    std::vector<unsigned> pauses;

    // ScreenToClient returns its input, so `cursor` is already in client coordinates. Pauses are
    // only recorded, which keeps the loop from waiting.
    TDesktopHooks Hooks()
    {
        TDesktopHooks hooks;
        hooks.CursorPos = [this] { return cursor; };
        hooks.ScreenToClient = [](const QWidget&, QPoint screen) { return screen; };
        hooks.ProcessMessages = [this] {
            if (pump)
                pump();
        };
        hooks.Pause = [this](unsigned milliseconds) { pauses.push_back(milliseconds); };
        return hooks;
    }
};

// Zoom 0.3 keeps the picture within the control. OnStopScrolling counts each end of the loop.
class Graph3DScroll : public testing::Test {
protected:
    Graph3DScroll()
    {
        graph.resize(300, 300);
        graph.SetZoomX(0.3f);
        graph.SetZoomY(0.3f);
        graph.SetDesktopHooks(desktop.Hooks());
        graph.OnStopScrolling = [this](TGraph3D*) { ++stops; };
    }
    // Stops the loop from OnScroll after `steps` steps, keeping each step's picture.
    void StopAfter(int steps)
    {
        // OnScroll runs once per step. It stores the picture and the line window, then asks the
        // loop to stop at step `steps`.
        graph.OnScroll = [this, steps](TGraph3D* sender) {
            pictures.push_back(Pixels(*sender));
            windows.push_back({sender->FirstLine(), sender->LastLine()});
            if (int(pictures.size()) == steps)
                sender->StopScrolling();
        };
    }
    TFakeDesktop desktop;
    TGraph3D graph;
    int stops = 0;
    std::vector<std::vector<uint8_t>> pictures;
    std::vector<std::pair<int, int>> windows;
};

// Both 0 and 300 count as inside on each axis, while -1 and 301 fall outside.
TEST_F(Graph3DScroll, CursorInClientIncludesTheEdgeAfterTheLastPixel)
{
    const struct {
        QPoint at;
        bool inside;
    } cases[] = {{{0, 0}, true},    {{300, 300}, true}, {{150, 299}, true}, {{301, 0}, false},
                 {{0, 301}, false}, {{-1, 150}, false}, {{150, -1}, false}};
    for (const auto& c : cases) {
        desktop.cursor = c.at;
        EXPECT_EQ(graph.CursorInClient(), c.inside) << c.at.x() << "," << c.at.y();
    }
}

TEST_F(Graph3DScroll, CursorOutsideStopsAtTheFirstStepWithoutDrawing)
{
    AddGrid(graph, 3, 10, [](int i, int l) { return float(i * l); });
    graph.Paint();
    const std::vector<uint8_t> before = Pixels(graph);
    StopAfter(100);
    desktop.cursor = {-50, 5000};
    graph.StartScrolling();
    EXPECT_EQ(stops, 1);
    EXPECT_FALSE(graph.Scrolling());
    EXPECT_TRUE(pictures.empty());
    EXPECT_TRUE(desktop.pauses.empty());
    EXPECT_EQ(Pixels(graph), before);
    EXPECT_EQ(graph.FirstLine(), 0);
    EXPECT_EQ(graph.LastLine(), 2);
}

TEST_F(Graph3DScroll, IncrementalCycleOverThreeLines)
{
    AddGrid(graph, 3, 10, [](int i, int l) { return float(i * (l + 1)); });
    graph.SetCaption("Scan");
    graph.SetShowFrame(false);
    graph.SetDrawAxes(false);
    graph.SetScrollSpeed(7);
    int drawn = 0;
    graph.AfterDraw = [&](TGraph3D*) { ++drawn; };
    StopAfter(4);
    graph.StartScrolling();

    ASSERT_EQ(pictures.size(), 4u);
    // Each step narrows the window to a single line, cycling 0, 1, 2 and then back to 0.
    EXPECT_EQ(windows, (std::vector<std::pair<int, int>>{{0, 0}, {1, 1}, {2, 2}, {0, 0}}));
    // Each step pauses for the ScrollSpeed milliseconds.
    EXPECT_EQ(desktop.pauses, (std::vector<unsigned>{7, 7, 7, 7}));
    EXPECT_EQ(stops, 1);
    // Scroll steps never fire AfterDraw.
    EXPECT_EQ(drawn, 0);
    EXPECT_FALSE(graph.Scrolling());
    EXPECT_EQ(graph.ScrollIndex(), 1);
    EXPECT_EQ(graph.FirstLine(), 0);
    EXPECT_EQ(graph.LastLine(), 2);

    EXPECT_NE(pictures[1], pictures[0]);  // line 1's strip added
    EXPECT_EQ(pictures[2], pictures[1]);  // line 2 has no strip
    EXPECT_EQ(pictures[3], pictures[0]);  // afresh at line 0
    // The first step drew on a cleared picture the box, the caption and the
    // frame, whatever the switches say, and line 0's strip.
    graph.ClearBackground(graph.Canvas());
    graph.DrawAxesBox(true);
    graph.DrawCaption(graph.Canvas());
    graph.DrawFrame(graph.Canvas());
    const std::vector<uint8_t> bare = Pixels(graph);
    const TBitmap& bitmap = graph.Bitmap();
    int strip = 0;
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x) {
            const size_t at = size_t(bitmap.ScanLine(y) - bitmap.Bits()) + size_t(x) * 3;
            const std::vector<uint8_t>& first = pictures[0];
            if (bare[at] == first[at] && bare[at + 1] == first[at + 1] && bare[at + 2] == first[at + 2])
                continue;
            // The colour is built from the pixel's three bytes taken in reverse order.
            const TColor color(first[at + 2], first[at + 1], first[at]);
            // A differing pixel is either strip black or window colour, where the strip hides
            // parts of the box.
            EXPECT_TRUE(color == clBlack || color == ResolveColor(clWindow)) << x << "," << y;
            strip += color == clBlack;
        }
    EXPECT_GT(strip, 10);
    EXPECT_GT(CountPixels(graph, clBlue), 100);
    EXPECT_EQ(graph.Canvas().Pixel(0, 0), ResolveColor(clBtnShadow));

    // A later start continues with the next line.
    pictures.clear();
    windows.clear();
    StopAfter(1);
    graph.StartScrolling();
    EXPECT_EQ(windows, (std::vector<std::pair<int, int>>{{1, 1}}));
}

// Without incremental mode each step draws a fresh picture holding only that step's line.
TEST_F(Graph3DScroll, FullPicturesWhenNotIncremental)
{
    AddGrid(graph, 3, 10, [](int i, int l) { return float(i * (l + 1)); });
    graph.SetIncrementalScroll(false);
    int drawn = 0;
    graph.AfterDraw = [&](TGraph3D*) { ++drawn; };
    StopAfter(3);
    graph.StartScrolling();
    ASSERT_EQ(pictures.size(), 3u);
    EXPECT_EQ(drawn, 0);
    EXPECT_NE(pictures[1], pictures[0]);
    EXPECT_NE(pictures[2], pictures[1]);
    // Line 1's strip alone: line 0's strip is not in the picture.
    graph.SetFirstLine(1);
    graph.SetLastLine(1);
    graph.DrawGraph(graph.Canvas(), false);
    EXPECT_EQ(Pixels(graph), pictures[1]);
}

// With no lines the window stays at (-1, -1) while the index still advances once per step.
TEST_F(Graph3DScroll, WithoutLinesTheIndexCountsOn)
{
    StopAfter(5);
    graph.StartScrolling();
    EXPECT_EQ(windows, (std::vector<std::pair<int, int>>(5, {-1, -1})));
    EXPECT_EQ(graph.ScrollIndex(), 5);
}

TEST_F(Graph3DScroll, ADragPausesTheLoopAndReleaseResumesIt)
{
    AddGrid(graph, 4, 10, [](int i, int l) { return float(i * (l + 1)); });
    graph.PrepareView();  // a build in the first step would open the line window again
    graph.SetMouseControl(mcRotate);
    int pumps = 0;
    desktop.pump = [&] {
        // On the second pump a drag starts inside a step, pressing and then moving.
        if (++pumps == 2) {
            graph.LeftButtonDown(100, 100);
            graph.MouseMoveTo(110, 100);
        }
    };
    StopAfter(5);
    graph.StartScrolling();
    // The step in which the drag began was finished, then the loop paused.
    EXPECT_TRUE(graph.Scrolling());
    EXPECT_TRUE(graph.ScrollInterrupted());
    EXPECT_EQ(windows.size(), 2u);
    EXPECT_EQ(graph.ScrollIndex(), 2);
    EXPECT_EQ(stops, 0);

    graph.LeftButtonUp();  // resumes where it paused
    EXPECT_FALSE(graph.Scrolling());
    // Release runs the remaining steps 2, 3 and 0, then the stop at five steps.
    EXPECT_EQ(windows, (std::vector<std::pair<int, int>>{{0, 0}, {1, 1}, {2, 2}, {3, 3}, {0, 0}}));
    EXPECT_EQ(stops, 1);
    // The 10 of 300 pixels dragged turns the view by 6 degrees: 60 - 6 = 54.
    EXPECT_EQ(graph.Theta(), 54);
}

// The default ProcessMessages runs Qt's queue, so the timer posted in step 2 fires in step 3's
// pump.
TEST_F(Graph3DScroll, TheRealPumpRunsPendingWork)
{
    AddGrid(graph, 3, 10, [](int i, int l) { return float(i * (l + 1)); });
    TDesktopHooks hooks = DefaultDesktopHooks();
    hooks.CursorPos = [] { return QPoint(5, 5); };
    hooks.ScreenToClient = [](const QWidget&, QPoint screen) { return screen; };
    graph.SetDesktopHooks(hooks);
    int steps = 0;
    graph.OnScroll = [&](TGraph3D*) {
        if (++steps == 2)
            QTimer::singleShot(0, &graph, [this] { graph.StopScrolling(); });
    };
    graph.StartScrolling();
    EXPECT_EQ(steps, 3);  // the stop ran in the third step's pump
    EXPECT_EQ(stops, 1);
}

// The control is deleted during the loop, either from the pump or from OnScroll. StartScrolling
// still returns, and OnStopScrolling fires once.
TEST(Graph3DScrollLifetime, DestroyedInsideTheLoop)
{
    for (int where : {0, 1}) {
        TFakeDesktop desktop;
        int stops = 0;
        auto* graph = new TGraph3D;
        AddGrid(*graph, 3, 10, [](int i, int l) { return float(i * l); });
        graph->SetDesktopHooks(desktop.Hooks());
        graph->OnStopScrolling = [&](TGraph3D*) { ++stops; };
        int pumps = 0;
        if (where == 0)
            desktop.pump = [&] {
                if (++pumps == 2)
                    delete graph;
            };
        else
            graph->OnScroll = [&](TGraph3D* sender) {
                // The control deletes itself on the step where ScrollIndex reads 1.
                if (sender->ScrollIndex() == 1)
                    delete sender;
            };
        graph->StartScrolling();
        EXPECT_EQ(stops, 1) << where;
    }
}

}  // namespace

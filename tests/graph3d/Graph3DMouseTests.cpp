// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include "Graph3DWidgetTestSupport.h"

namespace {

// Each test gets a fresh control whose AfterDraw hook counts finished drawings in `drawn`. Drag
// drives the control's own mouse methods directly, while Send goes through Qt's event dispatch, so
// both input paths are covered.
class Graph3DMouse : public testing::Test {
protected:
    Graph3DMouse()
    {
        graph.AfterDraw = [this](TGraph3D*) { ++drawn; };
    }
    // The press happens at `from`, then each point is visited in order. The release takes no
    // position, so the last move decides where the drag ends.
    void Drag(TPoint from, std::initializer_list<TPoint> moves)
    {
        graph.LeftButtonDown(from.x, from.y);
        for (TPoint p : moves)
            graph.MouseMoveTo(p.x, p.y);
        graph.LeftButtonUp();
    }
    void Send(QEvent::Type type, QPoint at, Qt::MouseButton button)
    {
        // A release event carries no held buttons, as Qt reports it. A press or move holds exactly
        // the given button, so a right-button press never counts as a left one.
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
        // The global position comes from mapToGlobal, so the local and screen points of the event
        // agree.
        QMouseEvent event(type, QPointF(at), QPointF(graph.mapToGlobal(at)), button, held, Qt::NoModifier);
        QApplication::sendEvent(&graph, &event);
    }
    TGraph3D graph;
    int drawn = 0;
};

// MouseControl is left at its default, so a full drag and a leave change neither the angles nor
// the pan, and nothing is drawn.
TEST_F(Graph3DMouse, NoControlChangesAndDrawsNothing)
{
    graph.Paint();
    // The count is reset after Paint so that only drawings caused by the drag are counted.
    drawn = 0;
    const std::vector<uint8_t> before = Pixels(graph);
    const TPoint offset = graph.Offset();
    Drag({10, 10}, {{50, 60}, {70, 20}});
    graph.MouseLeave();
    EXPECT_FALSE(graph.MouseDragging());
    // A drag without a control records no point, so the last point stays at its initial (0, 0).
    EXPECT_EQ(graph.LastMousePoint(), (TPoint{0, 0}));
    EXPECT_EQ(graph.Theta(), 60);
    EXPECT_EQ(graph.Offset(), offset);
    EXPECT_EQ(drawn, 0);
    EXPECT_EQ(Pixels(graph), before);
}

// Data that comes while a drag shows its preview (a camera frame in the phase
// mode) is neither built nor drawn then, not even by a paint event; the
// drag's end draws it, once.
TEST_F(Graph3DMouse, NewDataDuringADragIsDrawnOnceAtItsEnd)
{
    graph.resize(300, 300);
    graph.SetMouseControl(mcRotate);
    AddGrid(graph, 6, 8, [](int i, int l) { return float(i * l); });
    graph.show();
    // Three passes of the event loop let the shown widget receive its first paint, which must draw
    // at least once.
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
    ASSERT_GE(drawn, 1);
    // Setting the count to 1 makes each later drawing read as one more than that.
    drawn = 1;
    graph.LeftButtonDown(100, 100);
    // Four pixels of movement are enough to put up the preview.
    graph.MouseMoveTo(104, 100);
    const std::vector<uint8_t> preview = Pixels(graph);
    EXPECT_EQ(CountPixels(graph, clBlack), 0);  // the box alone
    graph.ClearData();
    AddGrid(graph, 6, 8, [](int i, int l) { return float(i + l); });
    graph.repaint();
    EXPECT_EQ(drawn, 1);
    EXPECT_FALSE(graph.TrapezesBuilt());
    EXPECT_EQ(Pixels(graph), preview);

    graph.LeftButtonUp();
    EXPECT_EQ(drawn, 2);
    EXPECT_TRUE(graph.TrapezesBuilt());
    EXPECT_GT(CountPixels(graph, clBlack), 50);
    const std::vector<uint8_t> shown = Pixels(graph);
    graph.repaint();
    EXPECT_EQ(drawn, 2);  // the paint shows what the drag's end drew
    EXPECT_EQ(Pixels(graph), shown);
}

// Each move turns by 180 degrees per control width, rounded to whole degrees per move.
TEST_F(Graph3DMouse, RotateByWholeDegreesOfEachMove)
{
    graph.resize(360, 360);
    graph.SetMouseControl(mcRotate);
    Drag({100, 100}, {{102, 100}});
    // 2 of 360 pixels is 180 * 2 / 360 = 1 degree, and moving right lowers Theta, so 60 becomes
    // 59.
    EXPECT_EQ(graph.Theta(), 59);
    EXPECT_EQ(graph.Offset(), (TPoint{0, 0}));
    EXPECT_EQ(drawn, 1);

    graph.SetTheta(0);
    Drag({100, 100}, {{102, 100}, {102, 104}});
    // Theta 0 - 1 wraps to 359. The 4-pixel downward move adds 180 * 4 / 360 = 2 degrees to Phi:
    // 330 + 2 = 332.
    EXPECT_EQ(graph.Theta(), 359);
    EXPECT_EQ(graph.Phi(), 332);

    // Half a degree rounds to even: 60 - 0.5 stays 60; nothing accumulates.
    graph.SetTheta(60);
    Drag({100, 100}, {{101, 100}, {102, 100}, {103, 100}});
    EXPECT_EQ(graph.Theta(), 60);
    // A drag across the whole width turns by 180 degrees.
    Drag({0, 0}, {{360, 0}});
    // 60 - 180 = -120 wraps to 240.
    EXPECT_EQ(graph.Theta(), 240);
}

// A drag changes zoom by the moved share of the size: rightward raises ZoomX, upward raises ZoomY.
TEST_F(Graph3DMouse, ZoomByShareOfTheSize)
{
    graph.resize(400, 300);
    graph.SetMouseControl(mcZoom);
    Drag({0, 0}, {{200, 0}});
    // 200 of 400 pixels is a half, added to the starting 0.55.
    EXPECT_EQ(graph.ZoomX(), float(0.55f + 0.5));
    // The scale follows the zoom as width * zoom / 100.
    EXPECT_EQ(graph.View().ScaleX, float(400 * graph.ZoomX() / 100.0));
    Drag({0, 300}, {{0, 0}});
    EXPECT_EQ(graph.ZoomY(), float(0.55f + 1.0));
    // Each 399-pixel drag adds nearly 1, so the fourth drag passes the upper bound and ZoomX is
    // held at 3.0.
    for (int i = 0; i < 4; ++i)
        Drag({0, 0}, {{399, 0}});
    EXPECT_EQ(graph.ZoomX(), 3.0f);
    // Downward drags lower ZoomY until it is held at the lower bound of 0.1.
    for (int i = 0; i < 4; ++i)
        Drag({0, 0}, {{0, 299}});
    EXPECT_EQ(graph.ZoomY(), 0.1f);
}

TEST_F(Graph3DMouse, MoveShiftsThePictureUntilTheNextTurn)
{
    graph.resize(300, 300);
    graph.SetZoomX(0.3f);
    graph.SetZoomY(0.3f);
    AddGrid(graph, 8, 12, [](int i, int l) { return float(i * i + 3 * l); });
    graph.Paint();
    const std::vector<uint8_t> before = Pixels(graph);
    const TPoint offset = graph.Offset();
    graph.SetMouseControl(mcMove);
    Drag({100, 100}, {{110, 95}, {120, 90}, {130, 80}});
    // The pan is the sum of all moves: (110 - 100, 95 - 100) + (10, -5) + (10, -10) = (30, -20).
    EXPECT_EQ(graph.Offset(), (TPoint{offset.x + 30, offset.y - 20}));
    // One drawing comes from Paint, and one from the drag's end.
    EXPECT_EQ(drawn, 2);
    const std::vector<uint8_t> after = Pixels(graph);
    const TBitmap& bitmap = graph.Bitmap();
    // `at` gives the byte offset of pixel (x, y), taking the row start relative to Bits and 3
    // bytes per pixel.
    const auto at = [&](int x, int y) { return size_t(bitmap.ScanLine(y) - bitmap.Bits()) + size_t(x) * 3; };
    int differing = 0;
    // Inside this region the new picture equals the old one shifted by (30, -20), so the pan only
    // moves the picture.
    for (int y = 30; y < 270; ++y)
        for (int x = 5; x < 260; ++x)
            differing += before[at(x, y)] != after[at(x + 30, y - 20)];
    EXPECT_EQ(differing, 0);
    EXPECT_NE(before, after);

    graph.SetMouseControl(mcRotate);
    Drag({100, 100}, {{104, 100}});
    // A rotation drag centres the view again, which drops the pan.
    EXPECT_EQ(graph.Offset(), (TPoint{0, 0}));
}

TEST_F(Graph3DMouse, PreviewShowsOnlyTheBoxUntilRelease)
{
    graph.resize(300, 300);
    graph.SetZoomX(0.3f);
    graph.SetZoomY(0.3f);
    AddGrid(graph, 8, 12, [](int i, int l) { return float(i * l); });
    graph.SetCaption("Cap");
    graph.Paint();
    drawn = 0;
    graph.SetMouseControl(mcRotate);
    graph.LeftButtonDown(100, 100);
    EXPECT_TRUE(graph.MouseDragging());
    // Pressing alone shows no preview; the first move does.
    EXPECT_FALSE(graph.PreviewShown());
    graph.MouseMoveTo(110, 100);
    EXPECT_TRUE(graph.PreviewShown());
    EXPECT_EQ(CountPixels(graph, clBlack), 0);
    // During the preview the frame is not drawn, so the corner keeps the window colour.
    EXPECT_EQ(graph.Canvas().Pixel(0, 0), ResolveColor(clWindow));
    const int box = CountPixels(graph, clBlue);
    EXPECT_GT(box, 100);
    graph.MouseMoveTo(140, 120);
    // The old box is erased: about as many box pixels as before, not twice as many.
    EXPECT_LT(CountPixels(graph, clBlue), box * 3 / 2);
    EXPECT_EQ(drawn, 0);
    graph.LeftButtonUp();
    EXPECT_EQ(drawn, 1);
    EXPECT_GT(CountPixels(graph, clBlack), 100);
    // After release the full drawing brings the sunken frame back to the corner.
    EXPECT_EQ(graph.Canvas().Pixel(0, 0), ResolveColor(clBtnShadow));
    graph.MouseMoveTo(200, 200);  // no button: nothing
    EXPECT_EQ(graph.Theta(), 60 - 6 - 18);  // 10 and 30 pixels of 300
}

TEST_F(Graph3DMouse, QtEventsLeftButtonOnlyAndLeavingEndsTheDrag)
{
    graph.resize(360, 360);
    graph.SetMouseControl(mcRotate);
    Send(QEvent::MouseButtonPress, {100, 100}, Qt::RightButton);
    Send(QEvent::MouseMove, {120, 100}, Qt::RightButton);
    EXPECT_FALSE(graph.MouseDragging());
    EXPECT_EQ(graph.Theta(), 60);

    Send(QEvent::MouseButtonPress, {100, 100}, Qt::LeftButton);
    Send(QEvent::MouseMove, {120, 100}, Qt::LeftButton);
    // 20 of 360 pixels turns by 10 degrees: 60 - 10 = 50.
    EXPECT_EQ(graph.Theta(), 50);
    // A move outside the control ends the drag, and that end draws once.
    Send(QEvent::MouseMove, {-5, 100}, Qt::LeftButton);  // left the control
    EXPECT_FALSE(graph.MouseDragging());
    EXPECT_EQ(drawn, 1);
    EXPECT_EQ(graph.Theta(), 50);
    // Moves and the release that follow, even at far-off points, neither turn the view nor draw.
    Send(QEvent::MouseMove, {40000, -40000}, Qt::LeftButton);
    Send(QEvent::MouseButtonRelease, {-5, 100}, Qt::LeftButton);
    EXPECT_EQ(drawn, 1);

    Send(QEvent::MouseButtonPress, {100, 100}, Qt::LeftButton);
    Send(QEvent::MouseMove, {100, 104}, Qt::LeftButton);
    Send(QEvent::MouseButtonRelease, {100, 104}, Qt::LeftButton);
    // A 4-pixel downward move adds 2 degrees to Phi: 330 + 2 = 332.
    EXPECT_EQ(graph.Phi(), 332);
    EXPECT_EQ(drawn, 2);
}

TEST_F(Graph3DMouse, ControlsWithoutAreaAndFarPositions)
{
    for (int size : {0, 1}) {
        graph.resize(size, size);
        graph.SetTheta(60);
        graph.SetMouseControl(mcRotate);
        Drag({0, 0}, {{5, 5}, {32767, -32768}, {-32768, 32767}});
        graph.SetMouseControl(mcZoom);
        Drag({0, 0}, {{5, 5}, {32767, -32768}});
        if (size == 0) {
            // With a zero-size control the drags change nothing: the angles and the zoom keep
            // their defaults.
            EXPECT_EQ(graph.Theta(), 60);
            EXPECT_EQ(graph.Phi(), 330);
            EXPECT_EQ(graph.ZoomX(), 0.55f);
        } else {
            // A 1-pixel control turns by huge amounts per move, yet Theta stays within 0..360 and
            // the zoom is held at 3.0.
            EXPECT_GE(graph.Theta(), 0);
            EXPECT_LE(graph.Theta(), 360);
            EXPECT_EQ(graph.ZoomX(), 3.0f);
        }
    }
    graph.resize(200, 200);
    graph.SetMouseControl(mcRotate);
    Drag({INT32_MIN, INT32_MAX}, {{INT32_MAX, INT32_MIN}});
    EXPECT_GE(graph.Theta(), 0);
    EXPECT_LE(graph.Theta(), 360);
    graph.SetMouseControl(mcMove);
    graph.LeftButtonDown(INT32_MIN, INT32_MIN);
    graph.MouseMoveTo(INT32_MAX, INT32_MAX);
    graph.MouseMoveTo(INT32_MIN, INT32_MAX);
    graph.MouseMoveTo(INT32_MAX, INT32_MAX);
    // Pan steps near the int32 limits saturate instead of wrapping, ending at INT32_MAX on both
    // axes.
    EXPECT_EQ(graph.Offset(), (TPoint{INT32_MAX, INT32_MAX}));
    graph.LeftButtonUp();  // without lines every drawing centres the view again
    EXPECT_EQ(graph.Offset(), (TPoint{0, 0}));
}

}  // namespace

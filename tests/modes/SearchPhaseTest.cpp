// SPDX-License-Identifier: GPL-3.0-or-later
#include <memory>

#include <QCoreApplication>
#include <QMouseEvent>

#include "graph3d/Graph3D.h"
#include "modes/SearchPhaseUnit.h"
#include "tests/video/VideoFormFixture.h"

namespace {

// The phase mode on an image window whose right panel is shown beside a
// 64 x 48 frame.
class SearchPhase : public VideoFormFixture {
protected:
    void SetUp() override
    {
        VideoFormFixture::SetUp();
        WriteIniString("General", "ShowRight", "1");
        form->FrameBitmap().SetSize(64, 48);
        form->UpdateLayout();
        form->show();
    }

    void Drag(TGraph3D& graph, QPoint from, QPoint to)
    {
        const auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
            QMouseEvent event(type, QPointF(at), QPointF(graph.mapToGlobal(at)), button, held, Qt::NoModifier);
            QCoreApplication::sendEvent(&graph, &event);
        };
        send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        send(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    }

    static std::vector<uint8_t> Pixels(TGraph3D& graph)
    {
        const TBitmap& bitmap = graph.Bitmap();
        return {bitmap.Bits(), bitmap.Bits() + bitmap.ByteCount()};
    }
};

TEST_F(SearchPhase, FillsTheRightPanelWithAGraphThatFramesLeaveAlone)
{
    auto mode = std::make_unique<TSearchPhase>(form.get());
    TGraph3D* graph = mode->Graph();
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(graph->parentWidget(), form->PanelRight);
    EXPECT_EQ(graph->geometry(), form->PanelRight->rect());
    EXPECT_TRUE(graph->isVisible());
    EXPECT_EQ(graph->LabelZ(), "Phase");
    EXPECT_EQ(graph->MouseControl(), mcRotate);
    EXPECT_EQ(graph->LineCount(), 0);
    EXPECT_EQ(graph->Theta(), 60);
    EXPECT_EQ(graph->Phi(), 330);

    // The panel follows a new layout, and the graph the panel.
    form->FrameBitmap().SetSize(80, 60);
    form->UpdateLayout();
    EXPECT_EQ(graph->geometry(), form->PanelRight->rect());

    ASSERT_TRUE(form->OnFrame);
    const std::vector<uint8_t> before = Pixels(*graph);
    for (int frame = 0; frame < 3; ++frame)
        form->OnFrame(form.get(), form.get());
    EXPECT_EQ(Pixels(*graph), before);
    EXPECT_EQ(graph->LineCount(), 0);
    EXPECT_TRUE(messages.empty());
}

TEST_F(SearchPhase, LeavingTheModeRemovesTheGraphAndUnhooksTheFrames)
{
    auto mode = std::make_unique<TSearchPhase>(form.get());
    QPointer<TGraph3D> graph = mode->Graph();
    mode.reset();
    EXPECT_TRUE(graph.isNull());
    EXPECT_TRUE(form->PanelRight->findChildren<TGraph3D*>().isEmpty());
    EXPECT_FALSE(form->OnFrame);
}

TEST_F(SearchPhase, DraggingTurnsTheGraphAndANewModeStartsUnturned)
{
    auto mode = std::make_unique<TSearchPhase>(form.get());
    TGraph3D& graph = *mode->Graph();
    const std::vector<uint8_t> before = Pixels(graph);
    const int width = graph.Width();
    // Across half the width to the right: Theta falls by 90 degrees.
    Drag(graph, QPoint(10, 10), QPoint(10 + width / 2, 10));
    EXPECT_EQ(graph.Theta(), 60 - 90 + 360);
    EXPECT_EQ(graph.Phi(), 330);
    EXPECT_NE(Pixels(graph), before);

    mode.reset();  // the old mode goes before the new one comes
    mode = std::make_unique<TSearchPhase>(form.get());
    EXPECT_EQ(mode->Graph()->Theta(), 60);
    EXPECT_EQ(form->PanelRight->findChildren<TGraph3D*>().size(), 1);
    EXPECT_EQ(Pixels(*mode->Graph()), before);
}

TEST_F(SearchPhase, TheImageWindowGoingFirstLeavesNothingDangling)
{
    auto mode = std::make_unique<TSearchPhase>(form.get());
    form.reset();
    VideoImageForm = nullptr;
    EXPECT_EQ(mode->Graph(), nullptr);
    mode.reset();
}

}  // namespace

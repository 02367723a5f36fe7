// SPDX-License-Identifier: GPL-3.0-or-later
// TGraph3D: moving, turning and zooming with the left mouse button, and the
// scroll mode that steps through the lines.
#include "graph3d/Graph3D.h"

#include <algorithm>

#include <QMouseEvent>

#include "platform/raster/RoundHalfEven.h"

namespace {
// Mouse positions travel as 16-bit client coordinates; holding them there
// keeps every difference and sum below well inside 32 bits.
TPoint MousePoint(const QMouseEvent& event)
{
    const QPoint p = event.position().toPoint();
    return {std::clamp(p.x(), -32768, 32767), std::clamp(p.y(), -32768, 32767)};
}
}  // namespace

void TGraph3D::LeftButtonDown(int32_t x, int32_t y)
{
    if (mouseControl_ == mcNone)
        return;
    lastMousePoint_ = {x, y};
    mouseDragging_ = true;
    previewShown_ = false;
}

void TGraph3D::MouseMoveTo(int32_t x, int32_t y)
{
    if (mouseControl_ == mcNone || !mouseDragging_)
        return;
    scrollInterrupted_ = true;
    const int64_t dx = int64_t(x) - lastMousePoint_.x;
    const int64_t dy = int64_t(y) - lastMousePoint_.y;
    lastMousePoint_ = {x, y};

    // The preview: only the axes box, erased and drawn again at every move.
    if (!previewShown_) {
        ClearBackground(Canvas());
        previewShown_ = true;
    } else {
        DrawAxesBox(false);
    }

    // Turning and zooming divide by the size; a control without area stays put.
    const bool hasArea = Width() > 0 && Height() > 0;
    switch (mouseControl_) {
    case mcMove: SetOffset({SaturatedAdd(offset_.x, dx), SaturatedAdd(offset_.y, dy)}); break;
    case mcRotate:
        if (hasArea) {
            const int32_t theta = Theta();
            const int32_t phi = Phi();
            SetTheta(RoundHalfEven(theta - double(dx) * 180 / Width()));
            SetPhi(RoundHalfEven(double(dy) * 180 / Height() + phi));
            CenterView();
        }
        break;
    case mcZoom:
        if (hasArea) {
            const float zoomX = zoomX_;
            const float zoomY = zoomY_;
            SetZoomX(float(zoomX + double(dx) / Width()));
            SetZoomY(float(zoomY - double(dy) / Height()));
            UpdateScale();
            CenterView();
        }
        break;
    case mcNone: break;
    }
    DrawAxesBox(true);
}

void TGraph3D::LeftButtonUp()
{
    if (mouseControl_ == mcNone || !mouseDragging_)
        return;
    mouseDragging_ = false;
    scrollInterrupted_ = false;
    if (scrolling_) {
        StartScrolling();
    } else {
        // The whole drawing, with any data that came during the drag: no
        // paint request is left over to draw it once more.
        paintRequested_ = false;
        DrawGraph(Canvas(), true);
    }
}

void TGraph3D::MouseLeave()
{
    LeftButtonUp();
}

void TGraph3D::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const TPoint p = MousePoint(*event);
    Guarded([&] { LeftButtonDown(p.x, p.y); });
}

void TGraph3D::mouseMoveEvent(QMouseEvent* event)
{
    // Qt keeps reporting the pointer outside the control while a button is
    // held; there the drag ends as if the pointer had left the control.
    const TPoint p = MousePoint(*event);
    const bool inside = p.x >= 0 && p.x < Width() && p.y >= 0 && p.y < Height();
    Guarded([&] {
        if (inside)
            MouseMoveTo(p.x, p.y);
        else
            MouseLeave();
    });
}

void TGraph3D::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    Guarded([this] { LeftButtonUp(); });
}

void TGraph3D::leaveEvent(QEvent* event)
{
    Guarded([this] { MouseLeave(); });
    QWidget::leaveEvent(event);
}

// ---- Scrolling

void TGraph3D::SetDesktopHooks(TDesktopHooks hooks)
{
    desktop_ = std::make_shared<const TDesktopHooks>(std::move(hooks));
}

bool TGraph3D::CursorInClient() const
{
    const QPoint p = desktop_->ScreenToClient(*this, desktop_->CursorPos());
    return p.x() >= 0 && p.x() <= Width() && p.y() >= 0 && p.y() <= Height();
}

void TGraph3D::StartScrolling()
{
    // Handlers run inside the loop may destroy the control, or replace the hooks.
    const std::shared_ptr<bool> alive = alive_;
    const std::shared_ptr<const TDesktopHooks> desktop = desktop_;
    scrolling_ = true;
    scrollInterrupted_ = false;
    while (scrolling_ && !scrollInterrupted_) {
        SetFirstLine(scrollIndex_);
        SetLastLine(scrollIndex_);
        if (!CursorInClient()) {
            StopScrolling();
            return;
        }
        desktop->ProcessMessages();
        if (!*alive)
            return;
        desktop->Pause(scrollSpeed_);
        if (!*alive)
            return;

        if (incrementalScroll_) {
            TCanvas& canvas = Canvas();
            PrepareView();
            if (firstLine_ == 0) {
                ClearBackground(canvas);
                DrawAxesBox(true);
                DrawCaption(canvas);
            }
            DrawSurface(canvas);
            DrawFrame(canvas);
        } else {
            DrawGraph(Canvas(), false);
        }
        if (OnScroll) {
            const TNotifyEvent handler = OnScroll;
            handler(this);
            if (!*alive)
                return;
        }
        scrollIndex_ = scrollIndex_ == INT32_MAX ? 0 : scrollIndex_ + 1;
        if (scrollIndex_ == LineCount())
            scrollIndex_ = 0;
    }
}

void TGraph3D::StopScrolling()
{
    scrolling_ = false;
    scrollInterrupted_ = false;
    SetFirstLine(0);
    SetLastLine(LineCount() - 1);
    if (OnStopScrolling) {
        const TNotifyEvent handler = OnStopScrolling;
        handler(this);
    }
}

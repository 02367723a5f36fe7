// SPDX-License-Identifier: GPL-3.0-or-later
// TGraph3D as a widget: its bitmap kept at the widget's size and shown on
// paint events and size changes, and the error guard of the event handlers.
#include "graph3d/Graph3D.h"

#include <QEvent>
#include <QPainter>
#include <QTimer>

#include "platform/controls/MessageBox.h"
#include "platform/controls/ShownImage.h"

TCanvas& TGraph3D::Canvas()
{
    HandleSizeChange();
    return bitmap_.Canvas();
}

// The platform's size message, or a size change of a hidden widget noticed
// before its next drawing.
void TGraph3D::HandleSizeChange()
{
    if (size() == handledSize_)
        return;
    bitmap_.SetSize(width(), height());
    handledSize_ = size();
    paintRequested_ = !painting_;  // a paint under way draws the new size itself
    if (trapezes_.Count() > 1) {
        UpdateScale();
        CenterView();
    }
    sizeChanged_ = true;
}

void TGraph3D::resizeEvent(QResizeEvent* event)
{
    Guarded([this] { HandleSizeChange(); });
    QWidget::resizeEvent(event);
}

// While a drag shows its preview, the drawing waits for the drag's end, which
// draws the whole graph anyway: new data during a drag costs no drawing.
void TGraph3D::RequestPaint()
{
    paintRequested_ = true;
    if (!DragPreviewShown())
        update();
}

// Called after every drawing on the bitmap: show it at the next paint event
// without running Paint again.
void TGraph3D::BitmapDrawn()
{
    if (painting_ || showRequested_)
        return;
    showRequested_ = true;
    update();
}

void TGraph3D::paintEvent(QPaintEvent*)
{
    // A paint request of the platform runs Paint; one that only follows our own
    // drawing outside Paint shows the bitmap as it is, and so does any paint
    // during a drag's preview (the drag's end draws what was asked meanwhile).
    if ((paintRequested_ || !showRequested_) && !DragPreviewShown()) {
        paintRequested_ = false;
        painting_ = true;
        try {
            Paint();
            lastPaintError_.clear();
        } catch (const std::exception& error) {
            // Shown once, after the paint event: a message box over the control
            // would otherwise ask for the same failing paint again and again.
            if (error.what() != lastPaintError_) {
                lastPaintError_ = error.what();
                QTimer::singleShot(0, this, [this, message = lastPaintError_] { ShowError(message); });
            }
        }
        painting_ = false;
    }
    showRequested_ = false;
    RenderOpaque(bitmap_, shownImage_);
    QPainter painter(this);
    painter.drawImage(0, 0, shownImage_);
}

void TGraph3D::ShowError(const std::string& message)
{
    ShowMessageBox(message, TMessageIcon::Error);
}

void TGraph3D::Guarded(const std::function<void()>& body)
{
    try {
        body();
    } catch (const std::exception& error) {
        ShowError(error.what());
    }
}

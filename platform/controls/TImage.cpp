#include "platform/controls/TImage.h"

#include <QEvent>
#include <QPaintEvent>
#include <QMouseEvent>
#include <QPainter>

#include "platform/controls/MessageBox.h"
#include "platform/controls/ShownImage.h"

TImage::TImage(QWidget* parent) : QWidget(parent), clientAlign_(new TClientAlign(this))
{
    picture_.OnChange = [this] { PictureChanged(); };
}

void TImage::SetAutoSize(bool on)
{
    autoSize_ = on;
    PictureChanged();
}

void TImage::SetTransparent(bool on)
{
    transparent_ = on;
    setAttribute(Qt::WA_OpaquePaintEvent, !on);
    PictureChanged();
}

QSize TImage::sizeHint() const
{
    return QSize(picture_.Width(), picture_.Height());
}

void TImage::SetOverlay(TImage* overlay)
{
    overlay_ = overlay;
    overlay->composedInto_ = this;
    overlay->update();
    PictureChanged();
}

void TImage::PictureChanged()
{
    shownValid_ = false;
    if (composedInto_ != nullptr) {
        composedInto_->shownValid_ = false;
        composedInto_->update();
    }
    const QSize pictureSize(picture_.Width(), picture_.Height());
    if (autoSize_ && Align() != alClient && pictureSize != shownSize_) {
        shownSize_ = pictureSize;
        resize(pictureSize);
    }
    update();
}

void TImage::paintEvent(QPaintEvent* event)
{
    if (composedInto_ != nullptr || picture_.Width() <= 0 || picture_.Height() <= 0)
        return;
    if (!shownValid_) {
        if (overlay_ != nullptr)
            RenderComposed(picture_, overlay_->picture_, shown_);
        else if (transparent_)
            RenderKeyed(picture_, shown_);
        else
            RenderOpaque(picture_, shown_);
        shownValid_ = true;
    }
    QPainter painter(this);
    painter.drawImage(event->rect(), shown_, event->rect());
}

static void Dispatch(const TImage::TMouseEvent& handler, TImage* sender, Qt::MouseButton button,
                     QMouseEvent* event)
{
    if (!handler)
        return;
    const QPoint at = event->position().toPoint();
    GuardEvent([&] { handler(sender, button, event->modifiers(), at.x(), at.y()); });
}

void TImage::mousePressEvent(QMouseEvent* event)
{
    Dispatch(OnMouseDown, this, event->button(), event);
}

void TImage::mouseMoveEvent(QMouseEvent* event)
{
    Dispatch(OnMouseMove, this, Qt::NoButton, event);
}

void TImage::mouseReleaseEvent(QMouseEvent* event)
{
    Dispatch(OnMouseUp, this, event->button(), event);
}

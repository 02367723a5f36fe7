#include "platform/controls/TImage.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

#include "platform/controls/BitmapView.h"
#include "platform/controls/MessageBox.h"

TImage::TImage(QWidget* parent) : QWidget(parent)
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

void TImage::SetAlign(TAlign align)
{
    if (parentWidget() != nullptr) {
        if (align == alClient)
            parentWidget()->installEventFilter(this);
        else
            parentWidget()->removeEventFilter(this);
    }
    align_ = align;
    FollowParent();
}

QSize TImage::sizeHint() const
{
    return QSize(picture_.Width(), picture_.Height());
}

void TImage::PictureChanged()
{
    transparentCacheValid_ = false;
    const QSize pictureSize(picture_.Width(), picture_.Height());
    if (autoSize_ && align_ != alClient && pictureSize != shownSize_) {
        shownSize_ = pictureSize;
        resize(pictureSize);
    }
    update();
}

void TImage::FollowParent()
{
    if (align_ == alClient && parentWidget() != nullptr)
        setGeometry(parentWidget()->rect());
}

bool TImage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        FollowParent();
    return QWidget::eventFilter(watched, event);
}

// The transparent colour is the picture's bottom-left pixel; the picture is
// turned into an image with alpha once per change, not once per paint.
static QImage WithTransparentKey(const TBitmap& picture)
{
    const int32_t w = picture.Width();
    const int32_t h = picture.Height();
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    const uint8_t* bottomLeft = picture.ScanLine(h - 1);
    const uint32_t key = uint32_t(bottomLeft[0]) | uint32_t(bottomLeft[1]) << 8 | uint32_t(bottomLeft[2]) << 16;
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* src = picture.ScanLine(y);
        auto* dst = reinterpret_cast<uint32_t*>(image.scanLine(y));
        for (int32_t x = 0; x < w; ++x, src += 3) {
            const uint32_t bgr = uint32_t(src[0]) | uint32_t(src[1]) << 8 | uint32_t(src[2]) << 16;
            dst[x] = bgr == key ? 0u : 0xFF000000u | bgr;
        }
    }
    return image;
}

void TImage::paintEvent(QPaintEvent*)
{
    if (picture_.Width() <= 0 || picture_.Height() <= 0)
        return;
    QPainter painter(this);
    if (!transparent_) {
        DrawBitmap(painter, 0, 0, picture_);
        return;
    }
    if (!transparentCacheValid_) {
        transparentCache_ = WithTransparentKey(picture_);
        transparentCacheValid_ = true;
    }
    painter.drawImage(0, 0, transparentCache_);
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

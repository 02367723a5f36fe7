// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/controls/TImage.h"

#include <QEvent>
#include <QFrame>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include "platform/controls/DirectPaint.h"
#include "platform/controls/MessageBox.h"
#include "platform/controls/ShownImage.h"

namespace {

QRect ToQRect(const TRect& r)
{
    return QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
}

// Larger than any picture: the whole kept image is stale.
constexpr TRect kEverything{0, 0, INT32_MAX, INT32_MAX};

}  // namespace

TImage::TImage(QWidget* parent) : QWidget(parent), clientAlign_(new TClientAlign(this))
{
    picture_.Watch(&staleShown_);
    picture_.OnChange = [this] { PictureChanged(); };
}

TImage::~TImage()
{
    picture_.Unwatch(&staleShown_);
    picture_.OnChange = nullptr;
}

void TImage::SetAutoSize(bool on)
{
    autoSize_ = on;
    Stale(kEverything);
    PictureChanged();
}

void TImage::SetTransparent(bool on)
{
    transparent_ = on;
    UpdateOpaque();
    Stale(kEverything);
    PictureChanged();
}

// An opaque picture that covers the whole widget paints every pixel of it, so
// Qt need not paint what lies beneath first; elsewhere the parent shows around
// the picture.
void TImage::UpdateOpaque()
{
    setAttribute(Qt::WA_OpaquePaintEvent, PaintsOpaque());
}

bool TImage::PaintsOpaque() const
{
    return (!transparent_ || PlainBackdrop()) && picture_.Width() >= width() && picture_.Height() >= height();
}

std::optional<uint32_t> TImage::PlainBackdrop() const
{
    const QWidget* parent = parentWidget();
    if (!transparent_ || composedInto_ != nullptr || parent == nullptr || !parent->autoFillBackground())
        return std::nullopt;
    const auto* frame = qobject_cast<const QFrame*>(parent);
    const bool paintsNothing = parent->metaObject() == &QWidget::staticMetaObject ||
        (frame != nullptr && frame->metaObject() == &QFrame::staticMetaObject &&
         frame->frameShape() == QFrame::NoFrame);
    const QBrush& brush = parent->palette().brush(parent->backgroundRole());
    if (!paintsNothing || brush.style() != Qt::SolidPattern || brush.color().alpha() != 255)
        return std::nullopt;
    for (const QObject* child : parent->children()) {
        if (child == this)
            break;
        const auto* sibling = qobject_cast<const QWidget*>(child);
        if (sibling != nullptr && !sibling->isWindow() && !sibling->isHidden() &&
            sibling->geometry().intersects(geometry()))
            return std::nullopt;
    }
    return brush.color().rgb() & 0xFFFFFFu;
}

void TImage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    UpdateOpaque();
}

QSize TImage::sizeHint() const
{
    return QSize(picture_.Width(), picture_.Height());
}

void TImage::SetOverlay(TImage* overlay)
{
    overlay_ = overlay;
    overlay->composedInto_ = this;
    overlay->marks_ = std::make_unique<TOverlayMarks>(overlay->picture_);
    overlay->update();
    Stale(kEverything);
    PictureChanged();
}

void TImage::Stale(const TRect& area)
{
    staleShown_.Add(area);
    update(ToQRect(area).intersected(rect()));
}

// The overlay's changes show in this picture, in the same places, or
// everywhere when its size or key colour changed.
void TImage::OverlayChanged(std::span<const TRect> areas, bool everywhere)
{
    if (everywhere) {
        Stale(kEverything);
        return;
    }
    for (const TRect& area : areas)
        Stale(area);
}

void TImage::PictureChanged()
{
    PictureChangedIn(picture_.LastChange(), false);
}

void TImage::ShowChanged(const TChangedTiles& tiles)
{
    tiles.GetRects(changedTiles_);
    PictureChangedIn(changedTiles_, true);
}

void TImage::PictureChangedIn(std::span<const TRect> areas, bool banded)
{
    // A new size, or a new key colour of a keyed picture, changes what every
    // pixel shows.
    const QSize pictureSize(picture_.Width(), picture_.Height());
    const uint8_t* keyPixel = picture_.Bits();
    const uint32_t key = keyPixel != nullptr ? uint32_t(keyPixel[0] | keyPixel[1] << 8 | keyPixel[2] << 16) : 0;
    const bool resized = pictureSize != pictureSize_;
    const bool rekeyed = key != pictureKey_;
    pictureSize_ = pictureSize;
    pictureKey_ = key;
    if (autoSize_ && Align() != alClient && pictureSize != shownSize_) {
        shownSize_ = pictureSize;
        resize(pictureSize);
    }
    UpdateOpaque();
    if (composedInto_ != nullptr) {
        composedInto_->OverlayChanged(areas, resized || rekeyed);
        return;
    }
    if (resized || (rekeyed && transparent_)) {
        Stale(kEverything);
        return;
    }
    if (!banded) {
        for (const TRect& area : areas)
            update(ToQRect(area));
        return;
    }
    // Banded rectangles make a region as they are, without a union per
    // rectangle (which would cost the square of their number).
    changedRects_.clear();
    for (const TRect& area : areas)
        changedRects_.push_back(ToQRect(area));
    QRegion region;
    region.setRects(changedRects_.data(), int(changedRects_.size()));
    update(region);
}

// Writes the region's pixels straight into the image being painted. False when
// that image does not allow it.
bool TImage::PaintDirect(QPainter& painter, const QRegion& region)
{
    TDirectPaint paint;
    const std::optional<uint32_t> backdrop = PlainBackdrop();
    if ((transparent_ && !backdrop) || !FindDirectPaint(painter, region, paint))
        return false;
    if (backdrop) {
        for (const QRect& area : paint.region) {
            uchar* out = paint.image->bits() + qsizetype(area.top() + paint.offset.y()) * paint.image->bytesPerLine() +
                qsizetype(area.left() + paint.offset.x()) * 4;
            BackdropArea(picture_, *backdrop, area, out, paint.image->bytesPerLine());
        }
        return true;
    }
    if (overlay_ != nullptr)
        overlay_->marks_->Refresh();
    const TBitmap* overlay = overlay_ != nullptr ? &overlay_->picture_ : nullptr;
    const TOverlayMarks* marks = overlay_ != nullptr ? overlay_->marks_.get() : nullptr;
    for (const QRect& area : paint.region) {
        uchar* out = paint.image->bits() + qsizetype(area.top() + paint.offset.y()) * paint.image->bytesPerLine() +
            qsizetype(area.left() + paint.offset.x()) * 4;
        ComposeArea(picture_, overlay, marks, area, out, paint.image->bytesPerLine());
    }
    return true;
}

void TImage::RenderShown(const QRect& area, std::optional<uint32_t> backdrop)
{
    uchar* out = shown_.bits() + qsizetype(area.top()) * shown_.bytesPerLine() + qsizetype(area.left()) * 4;
    if (transparent_ && backdrop)
        BackdropArea(picture_, *backdrop, area, out, shown_.bytesPerLine());
    else if (transparent_)
        KeyArea(picture_, area, out, shown_.bytesPerLine());
    else
        ComposeArea(picture_, overlay_ != nullptr ? &overlay_->picture_ : nullptr,
                    overlay_ != nullptr ? overlay_->marks_.get() : nullptr, area, out, shown_.bytesPerLine());
}

// Brings the kept image up to date in the areas that changed since.
void TImage::RefreshShown()
{
    const QSize size(picture_.Width(), picture_.Height());
    const std::optional<uint32_t> backdrop = PlainBackdrop();
    const QImage::Format format =
        transparent_ && !backdrop ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    if (shown_.size() != size || shown_.format() != format || backdrop != shownBackdrop_) {
        shown_ = QImage(size, format);
        shownBackdrop_ = backdrop;
        staleShown_.Add(kEverything);
    }
    if (overlay_ != nullptr)
        overlay_->marks_->Refresh();
    for (const TRect& area : staleShown_.Rects())
        RenderShown(ToQRect(area).intersected(shown_.rect()), backdrop);
    staleShown_.Clear();
}

void TImage::paintEvent(QPaintEvent* event)
{
    if (composedInto_ != nullptr || picture_.Width() <= 0 || picture_.Height() <= 0)
        return;
    const QRegion region = event->region() & QRect(0, 0, picture_.Width(), picture_.Height());
    // The parent's look changed since the widget said whether it paints every
    // pixel: say it again and have the parent painted beneath where needed.
    if (const bool opaque = PaintsOpaque(); testAttribute(Qt::WA_OpaquePaintEvent) != opaque) {
        UpdateOpaque();
        if (!opaque && parentWidget() != nullptr) {
            parentWidget()->update(geometry());
            return;
        }
    }
    QPainter painter(this);
    if (PaintDirect(painter, region))
        return;
    RefreshShown();
    for (const QRect& area : region)
        painter.drawImage(area, shown_, area);
}

static void Dispatch(const TImage::TMouseEvent& handler, TImage* sender, Qt::MouseButton button, QMouseEvent* event)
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

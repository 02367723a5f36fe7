// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <functional>

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "platform/controls/ClientAlign.h"
#include "platform/controls/OverlayMarks.h"
#include "platform/raster/TBitmap.h"
#include "platform/raster/TChangedArea.h"
#include "platform/raster/TChangedTiles.h"
#include "platform/raster/TCanvas.h"

// A widget that shows its Picture bitmap. Drawing on the picture marks the
// widget for a repaint. With AutoSize the widget takes the picture's size; with
// Transparent the colour of the picture's bottom-left pixel is not shown, so a
// transparent image laid over another lets it show through. A change repaints
// only the area it touched; an opaque picture is written straight into what Qt
// shows where it can be, else (and when transparent) the changed areas are
// turned into a kept 32-bit image that is then drawn. A transparent picture
// over a parent that shows one plain colour there is shown as an opaque one
// with that colour for its key, so Qt neither paints the parent beneath nor
// blends.
class TImage : public QWidget {
    Q_OBJECT
public:
    explicit TImage(QWidget* parent = nullptr);
    ~TImage() override;

    TBitmap& Picture() { return picture_; }
    TCanvas& Canvas() { return picture_.Canvas(); }

    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool on);
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool on);
    TAlign Align() const { return clientAlign_->Align(); }
    // alClient fills the parent widget and follows its size.
    void SetAlign(TAlign align) { clientAlign_->SetAlign(align); }

    QSize sizeHint() const override;

    // Shows `overlay` (a transparent image lying over this one at the same
    // top-left corner) as part of this image: the two are composed into one
    // picture, so a frame with its marks is copied once, not twice. The
    // overlay keeps its size, its canvas and its mouse events.
    void SetOverlay(TImage* overlay);

    // Repaints the tiles of the picture that `tiles` marks: the notice of
    // drawing made while the picture's OnChange was held back, for a picture
    // that changes along curves crossing it (TChangedTiles).
    void ShowChanged(const TChangedTiles& tiles);

    // Mouse handlers in client coordinates; while a button is held the widget
    // keeps reporting positions, also outside itself. Move has no button.
    using TMouseEvent =
        std::function<void(TImage* sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y)>;
    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseMove;
    TMouseEvent OnMouseUp;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void PictureChanged();
    // The picture changed inside `areas`; `banded`: they are y-x banded as a
    // region's rectangles are (TChangedTiles::GetRects).
    void PictureChangedIn(std::span<const TRect> areas, bool banded);
    void UpdateOpaque();
    // The colour that shows through a transparent picture, 0x00RRGGBB, when
    // the parent paints nothing but that where this widget lies: a plain
    // QWidget or frameless QFrame that fills itself with one solid colour, with
    // no other child beneath this one. Empty otherwise.
    std::optional<uint32_t> PlainBackdrop() const;
    // Whether the widget paints all its pixels itself.
    bool PaintsOpaque() const;
    void Stale(const TRect& area);
    void OverlayChanged(std::span<const TRect> areas, bool everywhere);
    bool PaintDirect(QPainter& painter, const QRegion& region);
    void RefreshShown();
    void RenderShown(const QRect& area, std::optional<uint32_t> backdrop);

    TBitmap picture_;
    bool autoSize_ = false;
    bool transparent_ = false;
    TClientAlign* clientAlign_;
    QSize shownSize_;  // picture size at the last AutoSize adjustment
    QSize pictureSize_;  // picture size at the last change
    uint32_t pictureKey_ = 0;  // its bottom-left pixel then, 0x00RRGGBB
    QImage shown_;  // what paintEvent draws, rendered from the picture
    std::optional<uint32_t> shownBackdrop_;  // the colour shown_ has for the key
    TChangedArea staleShown_;  // areas of shown_ behind the picture and overlay
    std::unique_ptr<TOverlayMarks> marks_;  // of this picture, when it is an overlay
    QPointer<TImage> overlay_;  // composed into this image
    QPointer<TImage> composedInto_;  // this image is shown by that one
    std::vector<TRect> changedTiles_;  // ShowChanged's rectangles, memory reused
    std::vector<QRect> changedRects_;
};

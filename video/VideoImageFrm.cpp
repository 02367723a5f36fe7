// SPDX-License-Identifier: GPL-3.0-or-later
#include "video/VideoImageFrm.h"

#include <algorithm>
#include <array>
#include <span>

#include <QKeyEvent>

#include "platform/capture/CaptureFormatMemory.h"
#include "platform/controls/MessageBox.h"
#include "settings/SettingsKeys.h"

TVideoImageForm* VideoImageForm = nullptr;

namespace {
// A camera's name and place as a settings key: characters the settings file
// reads otherwise ('=' ends a key, '[' and ';' open sections and comments
// at the start of a line) become '_', and blanks around it go.
std::string CameraFormatKey(const std::string& camera)
{
    std::string key;
    for (const char c : camera)
        key.push_back(c == '=' || c == '[' || c == ']' || c == ';' || uint8_t(c) < ' ' ? '_' : c);
    const size_t first = key.find_first_not_of(' ');
    const size_t last = key.find_last_not_of(' ');
    return first == std::string::npos ? std::string("_") : key.substr(first, last - first + 1);
}
}  // namespace

TVideoImageForm::TVideoImageForm(QWidget* parent, const TVideoMenuItems& videoMenu)
    : QWidget(parent), videoMenu_(videoMenu)
{
    setObjectName("VideoImageForm");
    setWindowTitle("VideoImageForm");
    setFocusPolicy(Qt::ClickFocus);
    CreateControls();
    FormCreate();
    ImageControl->Picture().Watch(&overlayDrawn_);
}

TVideoImageForm::~TVideoImageForm()
{
    ImageControl->Picture().Unwatch(&overlayDrawn_);
    if (CaptureWnd != 0) {
        capSetCallbackOnFrame(CaptureWnd, nullptr);
        capDriverDisconnect(CaptureWnd);
        DestroyWindow(CaptureWnd);
    }
    if (VideoImageForm == this)
        VideoImageForm = nullptr;
}

void TVideoImageForm::CreateControls()
{
    PaintBoxBottom = new TPaintBox(this);
    PaintBoxBottom->setObjectName("PaintBoxBottom");
    PaintBoxBottom->SetColor(clBlack);
    PaintBoxBottom->OnPaint = [this](TPaintBox* sender) { PaintBoxBottomPaint(sender); };

    ImageData = new TImage(this);
    ImageData->setObjectName("ImageData");
    ImageData->SetAutoSize(true);

    ImageControl = new TImage(this);
    ImageControl->setObjectName("ImageControl");
    ImageControl->setCursor(Qt::CrossCursor);
    ImageControl->SetTransparent(true);
    ImageControl->OnMouseDown = [this](TImage* sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x,
                                       int y) { ImageControlMouseDown(sender, button, shift, x, y); };
    ImageControl->OnMouseMove = [this](TImage* sender, Qt::MouseButton, Qt::KeyboardModifiers shift, int x, int y) {
        ImageControlMouseMove(sender, shift, x, y);
    };
    ImageControl->OnMouseUp = [this](TImage* sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x,
                                     int y) { ImageControlMouseUp(sender, button, shift, x, y); };

    // The frame and its overlay reach the screen as one composed picture.
    ImageData->SetOverlay(ImageControl);

    PanelRight = new QFrame(this);
    PanelRight->setObjectName("PanelRight");
    PanelRight->setFrameShape(QFrame::NoFrame);
}

// Qt paints every widget double-buffered already; what remains of the form's
// creation is the panel's own background.
void TVideoImageForm::FormCreate()
{
    PanelRight->setAutoFillBackground(true);
    SetCaptureFormatMemory(
        {[](const std::string& camera) { return ReadIniString(kCameraFormatSection, CameraFormatKey(camera), ""); },
         [](const std::string& camera, const std::string& format) {
             WriteIniString(kCameraFormatSection, CameraFormatKey(camera), format);
         }});
}

void TVideoImageForm::UpdateLayout()
{
    const int32_t w = FrameBitmap().Width();
    const int32_t h = FrameBitmap().Height();
    ImageData->setGeometry(0, 0, w, h);
    ImageControl->setGeometry(0, 0, w, h);
    ImageControl->Picture().SetSize(ImageData->width(), ImageData->height());

    const int32_t stripBottom = h + h / 3;
    if (ReadIniBool(kGeneralShowIntens, false)) {
        PaintBoxBottom->setGeometry(0, h + 5, w, std::max(stripBottom - (h + 5), 0));
        PaintBoxBottom->show();
    } else {
        PaintBoxBottom->hide();
    }
    // A hidden panel keeps the bounds it would have: a mode that fills it is
    // created before the next layout shows it, and takes its size from it.
    const int32_t panelBottom = PaintBoxBottom->isHidden() ? h : stripBottom;
    PanelRight->setGeometry(w, 0, w, panelBottom);
    PanelRight->setVisible(ReadIniBool(kGeneralShowRight, true));
    WrapControls();
}

// The window takes the size of what it shows, like a form that sizes itself
// to its controls.
void TVideoImageForm::WrapControls()
{
    QRect bounds(0, 0, 0, 0);
    for (QWidget* control : {static_cast<QWidget*>(ImageData), static_cast<QWidget*>(ImageControl),
                             static_cast<QWidget*>(PaintBoxBottom), static_cast<QWidget*>(PanelRight)}) {
        if (!control->isHidden())
            bounds = bounds.united(control->geometry());
    }
    resize(std::max(bounds.right() + 1, 0), std::max(bounds.bottom() + 1, 0));
}

TRect TVideoImageForm::CornersToRect(TPoint p1, TPoint p2) const
{
    return TRect{std::max(std::min(p1.x, p2.x), 0), std::max(std::min(p1.y, p2.y), 0),
                 std::min(std::max(p1.x, p2.x), int32_t(ImageControl->width())),
                 std::min(std::max(p1.y, p2.y), int32_t(ImageControl->height()))};
}

void TVideoImageForm::DrawOutline(const TRect& rect)
{
    ImageControl->Canvas().DrawFocusRect(rect);
}

void TVideoImageForm::ImageControlMouseDown(TImage*, Qt::MouseButton, Qt::KeyboardModifiers, int x, int y)
{
    Dragging = true;
    if (!SelectionRect.IsEmpty())
        DrawOutline(SelectionRect);
    DragOrigin = TPoint{x, y};
    TrackingRect = CornersToRect(DragOrigin, TPoint{x, y});
    DrawOutline(TrackingRect);
}

void TVideoImageForm::ImageControlMouseMove(TImage*, Qt::KeyboardModifiers, int x, int y)
{
    if (!Dragging)
        return;
    DrawOutline(TrackingRect);
    TrackingRect = CornersToRect(DragOrigin, TPoint{x, y});
    DrawOutline(TrackingRect);
}

void TVideoImageForm::ImageControlMouseUp(TImage*, Qt::MouseButton, Qt::KeyboardModifiers, int, int)
{
    if (!Dragging)
        return;
    Dragging = false;
    SelectionRect = TrackingRect;
    if (SelectionRect.IsEmpty())
        DrawOutline(SelectionRect);
    if (OnSelectionChanged)
        OnSelectionChanged();
}

void TVideoImageForm::FormKeyPress(QObject*, char& key)
{
    if (key != 27 || !Dragging)
        return;
    Dragging = false;
    DrawOutline(TrackingRect);
    DrawOutline(SelectionRect);
    if (OnSelectionChanged)
        OnSelectionChanged();
}

void TVideoImageForm::keyPressEvent(QKeyEvent* event)
{
    if (event->key() != Qt::Key_Escape) {
        QWidget::keyPressEvent(event);
        return;
    }
    char key = 27;
    GuardEvent([&] { FormKeyPress(this, key); });
}

void TVideoImageForm::GetWorkRect(TRect& rect) const
{
    if (!SelectionRect.IsEmpty()) {
        rect = SelectionRect;
        return;
    }
    const QRect bounds = ImageControl->geometry();
    rect = TRect{bounds.left(), bounds.top(), bounds.left() + bounds.width(), bounds.top() + bounds.height()};
}

// After a fill every pixel of the filled rectangle has the brush colour, and
// all drawing since is in overlayDrawn_. While rectangle and colour stay, filling
// only what was drawn leaves the same overlay as filling everything again, at
// the cost of what was drawn rather than of the whole overlay.
void TVideoImageForm::ClearOverlay()
{
    const QRect bounds = ImageControl->geometry();
    const TRect all{bounds.left(), bounds.top(), bounds.left() + bounds.width(), bounds.top() + bounds.height()};
    TCanvas& canvas = ImageControl->Canvas();
    const bool plainFill = canvas.Brush.Style == bsSolid && !canvas.Brush.Color.IsSystem();
    if (overlayCleared_ && plainFill && all == clearedRect_ && canvas.Brush.Color == clearedColor_) {
        // The fills add to overlayDrawn_: they go by a copy of it.
        std::array<TRect, TChangedArea::MaxRects> drawn;
        const auto end = std::copy(overlayDrawn_.Rects().begin(), overlayDrawn_.Rects().end(), drawn.begin());
        for (const TRect& area : std::span(drawn.begin(), end))
            canvas.FillRect(TRect{std::max(area.Left, all.Left), std::max(area.Top, all.Top),
                                  std::min(area.Right, all.Right), std::min(area.Bottom, all.Bottom)});
    } else {
        canvas.FillRect(all);
    }
    overlayCleared_ = plainFill;
    clearedRect_ = all;
    clearedColor_ = canvas.Brush.Color;
    overlayDrawn_.Clear();
    if (!SelectionRect.IsEmpty())
        DrawOutline(SelectionRect);
}

// SPDX-License-Identifier: GPL-3.0-or-later
// TGraph3D: construction, data entry, properties and the view transform.
#include "graph3d/Graph3D.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

// Order matters: the widget is resized before its size is recorded as handled and before the
// bitmap is sized to match, and Origin is set from that size before the angles and offset act on
// it. With 100 x 100 the origin starts at (50, 50), and the offset of (0, -10) then moves it to
// (50, 40).
TGraph3D::TGraph3D(QWidget* parent)
    : QWidget(parent), desktop_(std::make_shared<const TDesktopHooks>(DefaultDesktopHooks()))
{
    // Every pixel comes from the bitmap, so Qt need not clear anything first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(100, 100);
    handledSize_ = size();
    bitmap_.SetSize(100, 100);
    // Bitmap drawing reaches BitmapDrawn through this callback until the destructor clears it.
    bitmap_.OnChange = [this] { BitmapDrawn(); };
    view_.Origin = {Width() / 2, Height() / 2};
    SetTheta(60);
    SetPhi(330);
    SetOffset({0, -(Height() / 10)});
}

TGraph3D::~TGraph3D()
{
    if (scrolling_)
        StopScrolling();
    *alive_ = false;
    bitmap_.OnChange = nullptr;
}

// ---- Data lines and cells

const TGraphLine& TGraph3D::Line(int32_t index) const
{
    // The index is checked against the current line count.
    if (index < 0 || index >= LineCount())
        ThrowIndexOutOfBounds(index);
    return lines_[size_t(index)];
}

void TGraph3D::AddLine(std::vector<float> values, float startX, float startY, float endX, float endY)
{
    // The values are moved into the new line, so the caller's vector is not copied.
    lines_.emplace_back(std::move(values), startX, startY, endX, endY);
    LinesChanged();
}

void TGraph3D::ClearLines()
{
    lines_.clear();
    LinesChanged();
}

void TGraph3D::ClearTrapezes()
{
    trapezes_.Clear();
    LinesChanged();
}

void TGraph3D::ClearData()
{
    lines_.clear();
    trapezes_.Clear();
    LinesChanged();
}

void TGraph3D::SetPointsPerLine(int32_t points)
{
    // A bad count is rejected before the unchanged case; an unchanged count returns without
    // rebuilding the cells.
    if (points < 2)
        throw std::runtime_error("Graph3D: PointsPerLine must be at least 2");
    if (points == pointsPerLine_)
        return;
    pointsPerLine_ = points;
    LinesChanged();
}

// The cells no longer match the lines: rebuild them at the next drawing, and
// report a build error again even if it is the one shown last.
void TGraph3D::LinesChanged()
{
    trapezesBuilt_ = false;
    lastPaintError_.clear();
    RequestPaint();
}

void TGraph3D::SetClipMode(int32_t mode)
{
    if (mode < 0 || mode > 2)
        throw std::runtime_error("Graph3D: ClipMode must be 0, 1 or 2");
    if (mode == clipMode_)
        return;
    clipMode_ = uint8_t(mode);
    // Only the marker is set; nothing is drawn until PrepareView reads it.
    clipChanged_ = true;
}

void TGraph3D::SetClipLevel(float level)
{
    // NaN must be refused here, because it never compares equal and would otherwise always count
    // as a change.
    if (!std::isfinite(level))
        throw std::runtime_error("Graph3D: ClipLevel must be a finite number");
    if (level == clipLevel_)
        return;
    clipLevel_ = level;
    clipChanged_ = true;
}

// ---- Appearance

void TGraph3D::SetShowFrame(bool on)
{
    if (on == showFrame_)
        return;
    showFrame_ = on;
    // The frame is drawn or erased on the canvas at once, with no full repaint.
    if (on)
        DrawFrame(Canvas());
    else
        EraseFrame(Canvas());
}

void TGraph3D::SetDataColor(TColor color)
{
    if (color == dataColor_)
        return;
    dataColor_ = color;
    colorsChanged_ = true;
}

void TGraph3D::SetUseColors(bool on)
{
    if (on == useColors_)
        return;
    // Unlike SetDataColor, this brings the view up to date and redraws the surface at once.
    useColors_ = on;
    colorsChanged_ = true;
    PrepareView();
    DrawSurface(Canvas());
}

void TGraph3D::SetAxesColor(TColor color)
{
    if (color == axesColor_)
        return;
    axesColor_ = color;
    colorsChanged_ = true;
}

void TGraph3D::SetDrawAxes(bool on)
{
    if (on == drawAxes_)
        return;
    drawAxes_ = on;
    DrawGraph(Canvas(), true);
}

void TGraph3D::SetDrawHiddenLines(bool on)
{
    if (on == drawHiddenLines_)
        return;
    drawHiddenLines_ = on;
    if (on)
        DrawSurface(Canvas());
    else
        DrawGraph(Canvas(), true);
}

void TGraph3D::SetLabelX(const std::string& label)
{
    labelX_ = label;
}

void TGraph3D::SetLabelY(const std::string& label)
{
    labelY_ = label;
}

void TGraph3D::SetLabelZ(const std::string& label)
{
    labelZ_ = label;
    // Setting the Z label also resets the base that ZLabelBase reports.
    zLabelBase_ = label;
}

void TGraph3D::SetCaption(const std::string& caption)
{
    // Blanks and control characters go from both ends.
    const auto blank = [](char c) { return uint8_t(c) <= ' '; };
    size_t begin = 0;
    size_t end = caption.size();
    while (begin < end && blank(caption[begin]))
        ++begin;
    while (end > begin && blank(caption[end - 1]))
        --end;
    std::string trimmed = caption.substr(begin, end - begin);
    if (trimmed == caption_)
        return;
    caption_ = std::move(trimmed);
    DrawCaption(Canvas());
}

void TGraph3D::SetColor(TColor color)
{
    if (color == color_)
        return;
    color_ = color;
    RequestPaint();
}

void TGraph3D::SetFont(const TFont& font)
{
    TCanvas& canvas = Canvas();
    // The test compares objects, not values: the canvas's own font returns at once, while an equal
    // copy is still assigned and the graph is redrawn.
    if (&font == &canvas.Font)
        return;
    canvas.Font = font;
    DrawGraph(canvas, true);
}

// ---- View

void TGraph3D::SetTheta(int32_t degrees)
{
    degrees = WrapDegrees(degrees);
    if (degrees == Theta())
        return;
    // Sine and cosine are computed once here and kept in view_ for the projection.
    thetaRad_ = DegreesToRadians(degrees);
    view_.SinTheta = float(std::sin(double(thetaRad_)));
    view_.CosTheta = float(std::cos(double(thetaRad_)));
    anglesChanged_ = true;
}

void TGraph3D::SetPhi(int32_t degrees)
{
    degrees = WrapDegrees(degrees);
    if (degrees == Phi())
        return;
    phiRad_ = DegreesToRadians(degrees);
    view_.SinPhi = float(std::sin(double(phiRad_)));
    view_.CosPhi = float(std::cos(double(phiRad_)));
    anglesChanged_ = true;
}

namespace {
// The zoom compares the value as given and then holds it within 0.1..3.0.
// NaN is no zoom at all and is ignored.
bool ApplyZoom(float& stored, float zoom)
{
    // The check uses the raw value, so with 3.0 stored a zoom of 5 counts as a change even though
    // it clamps back to 3.0.
    if (zoom == stored || std::isnan(zoom))
        return false;
    stored = std::clamp(zoom, 0.1f, 3.0f);
    return true;
}
}  // namespace

void TGraph3D::SetZoomX(float zoom)
{
    if (ApplyZoom(zoomX_, zoom))
        sizeChanged_ = true;
}

void TGraph3D::SetZoomY(float zoom)
{
    if (ApplyZoom(zoomY_, zoom))
        sizeChanged_ = true;
}

void TGraph3D::SetViewPercentage(int32_t percentage)
{
    // No marker is set, so nothing is redrawn.
    viewPercentage_ = std::clamp(percentage, 1, 100);
}

namespace {
// For 5 lines, 9 becomes 4 and -3 becomes 0; with no lines, any value becomes -1.
int32_t ClampLine(int32_t line, int32_t lineCount)
{
    if (line < 0)
        line = 0;
    if (line >= lineCount)
        line = lineCount - 1;
    return line;
}
}  // namespace

void TGraph3D::SetFirstLine(int32_t line)
{
    firstLine_ = ClampLine(line, LineCount());
}

void TGraph3D::SetLastLine(int32_t line)
{
    lastLine_ = ClampLine(line, LineCount());
}

void TGraph3D::SetOffset(TPoint offset)
{
    if (offset == offset_)
        return;
    // The origin moves by the difference between the new and old offset, worked in 64 bits and
    // saturated.
    view_.Origin = {SaturatedAdd(view_.Origin.x, int64_t(offset.x) - offset_.x),
                    SaturatedAdd(view_.Origin.y, int64_t(offset.y) - offset_.y)};
    offset_ = offset;
    offsetChanged_ = true;
}

void TGraph3D::CenterView()
{
    // The offset goes to zero first so that no old offset remains in the origin. The origin is
    // then zeroed so that Project returns the data centre's raw screen position.
    SetOffset({0, 0});
    view_.Origin = {0, 0};
    const TPoint center = view_.Project(dataCenter_);
    // For a 200 x 100 widget where the centre projects to (30, -20), the origin becomes (70, 70).
    view_.Origin = {SaturatedAdd(Width() / 2, -int64_t(center.x)), SaturatedAdd(Height() / 2, -int64_t(center.y))};
}

void TGraph3D::UpdateScale()
{
    // The scale is a share of the widget size: 100 px at zoom 0.55 gives 0.55.
    view_.ScaleX = float(double(Width()) * zoomX_ / 100);
    view_.ScaleY = float(double(Height()) * zoomY_ / 100);
}

void TGraph3D::UpdateEye()
{
    // The eye depends on the current angles and data centre, so it must be recomputed after either
    // one changes.
    eye_ = EyePosition(dataCenter_, view_);
}

// SPDX-License-Identifier: GPL-3.0-or-later
// TGraph3D: building the cells, keeping the view current and the drawing
// sequence with its frame, caption and axes box.
#include "graph3d/Graph3D.h"

#include <algorithm>
#include <array>
#include <climits>

#include <QLocale>

#include "graph3d/Graph3DCellRaster.h"
#include "graph3d/Graph3DRangeLabel.h"
#include "platform/raster/RasterTarget.h"

// ---- Cells

void TGraph3D::BuildTrapezes()
{
    trapezesBuilt_ = false;
    const TZScale zScale{fixedScale_, fixedZMin_, fixedZMax_};
    const std::optional<TBuildResult> built = BuildCells(lines_, pointsPerLine_, zScale, trapezes_);
    if (!built)
        return;
    if (!fixedScale_) {
        fixedZMin_ = built->ZMin;
        fixedZMax_ = built->ZMax;
    }
    labelZ_ = RangeLabel(zLabelBase_, built->ZMin, built->ZMax, QLocale().decimalPoint().toStdString());
    dataCenter_ = built->DataCenter;
    SetLastLine(LineCount() - 1);
    trapezesBuilt_ = true;
}

void TGraph3D::PrepareView()
{
    const bool rebuild = autoBuild_ && !trapezesBuilt_;
    if (rebuild)
        BuildTrapezes();
    if (rebuild || colorsChanged_ || clipChanged_)
        AssignColors();
    if (rebuild || sizeChanged_)
        UpdateScale();
    if (rebuild)
        CenterView();
    if (rebuild || anglesChanged_) {
        UpdateEye();
        SortTrapezes();
    }
    if (rebuild || sizeChanged_ || anglesChanged_ || offsetChanged_ || clipChanged_)
        ProjectTrapezes();
    sizeChanged_ = offsetChanged_ = anglesChanged_ = clipChanged_ = colorsChanged_ = false;
}

void TGraph3D::AssignColors()
{
    trapezes_.AssignColors(useColors_, dataColor_, colorScale_, clipMode_, clipLevel_);
}

void TGraph3D::SortTrapezes()
{
    trapezes_.SortByDistance(eye_);
}

void TGraph3D::ProjectTrapezes()
{
    trapezes_.Project(view_, clipMode_, clipLevel_);
}

void TGraph3D::DrawSurface(TCanvas& canvas)
{
    // System colours are looked up once here rather than at every cell.
    canvas.Brush.Color = ResolveColor(color_);
    canvas.Brush.Style = drawHiddenLines_ ? bsSolid : bsClear;
    // Cells inside the control's own bitmap are drawn straight into it, the
    // same pixels as the canvas draws, and reported as one change at the end.
    const bool direct = &canvas == &bitmap_.Canvas() && canvas.Pen.Width == 1 && canvas.Pen.Style == psSolid;
    const RasterTarget target(bitmap_);
    const bool fill = canvas.Brush.Style != bsClear;
    const Bgr brush = ToBgr(canvas.Brush.Color);
    const TRect bounds = trapezes_.ScreenBounds();
    const bool allInside = !bounds.IsEmpty() && bounds.Left >= 0 && bounds.Top >= 0 && bounds.Right <= Width() &&
        bounds.Bottom <= Height();
    if (direct && allInside)
        DrawSurfaceNearestFirst(canvas, target, fill, brush);
    else
        DrawSurfaceFarthestFirst(canvas, target, direct, fill, brush);
}

// The cells whose lines are shown, from the nearest of the part shown.
template <class Body>
void TGraph3D::ForShownCells(bool nearestFirst, Body&& body)
{
    const int32_t first = FirstDrawnIndex(trapezes_.Count(), viewPercentage_);
    const int32_t count = trapezes_.Count() - first;
    const auto at = [&](int32_t k) { return nearestFirst ? first + k : trapezes_.Count() - 1 - k; };
    constexpr int32_t kCellsAhead = 16;
    constexpr int32_t kPointsAhead = 8;
    for (int32_t k = 0; k < count; ++k) {
        if (k + kCellsAhead < count)
            trapezes_.PrefetchCell(at(k + kCellsAhead));
        if (k + kPointsAhead < count)
            trapezes_.PrefetchScreenPoints(at(k + kPointsAhead));
        const int32_t index = at(k);
        const TTrapeze& cell = trapezes_[index];
        if (cell.LineIndex >= firstLine_ && cell.LineIndex <= lastLine_)
            body(cell, trapezes_.ScreenPoints(index));
    }
}

// Every pixel written once, by the nearest cell that covers it; hidden cells
// are skipped. The whole surface lies inside the bitmap.
void TGraph3D::DrawSurfaceNearestFirst(TCanvas& canvas, const RasterTarget& target, bool fill, Bgr brush)
{
    cover_.Begin(target);
    Bgr pen;
    TColor outline = clInvalid;
    TColor nearest = clInvalid;
    ForShownCells(true, [&](const TTrapeze& cell, const std::array<TPoint, 4>& corners) {
        if (!(cell.OutlineColor == outline)) {
            outline = cell.OutlineColor;
            pen = ToBgr(ResolveColor(outline));
        }
        if (nearest == clInvalid)
            nearest = outline;
        cover_.Draw(corners, fill, brush, pen);
    });
    // The pen as the farthest-first drawing leaves it: the nearest cell's.
    if (!(nearest == clInvalid))
        canvas.Pen.Color = ResolveColor(nearest);
    bitmap_.Changed({trapezes_.ScreenBounds()});
}

// The painter's order, for a surface reaching outside the bitmap or another
// canvas: cells inside the bitmap straight into it, the others by the canvas.
void TGraph3D::DrawSurfaceFarthestFirst(TCanvas& canvas, const RasterTarget& target, bool direct, bool fill, Bgr brush)
{
    Bgr pen;
    TRect drawn{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    TColor outline = clInvalid;
    ForShownCells(false, [&](const TTrapeze& cell, const std::array<TPoint, 4>& corners) {
        if (!(cell.OutlineColor == outline)) {
            outline = cell.OutlineColor;
            canvas.Pen.Color = ResolveColor(outline);
            pen = ToBgr(canvas.Pen.Color);
        }
        if (direct && DrawCellInside(target, corners, fill, brush, pen)) {
            for (const TPoint& p : corners)
                drawn = {std::min(drawn.Left, p.x), std::min(drawn.Top, p.y), std::max(drawn.Right, p.x + 1),
                         std::max(drawn.Bottom, p.y + 1)};
            return;
        }
        canvas.Polygon(corners);
    });
    if (!drawn.IsEmpty())
        bitmap_.Changed({drawn});
}

// ---- The drawing sequence

const std::array<TGraph3D::TBoxRoutine, 5> TGraph3D::kBoxLines = {&TGraph3D::DrawXAxis, &TGraph3D::DrawYAxis,
                                                                  &TGraph3D::DrawZAxis, &TGraph3D::DrawOppositeXEdge,
                                                                  &TGraph3D::DrawOppositeYEdge};

void TGraph3D::DrawGraph(TCanvas& canvas, bool fireAfterDraw)
{
    ClearBackground(canvas);
    if (showFrame_)
        DrawFrame(canvas);
    DrawCaption(canvas);
    PrepareView();

    const std::array<bool, kBoxLines.size()> lineBehind = BoxLinesBehind(dataCenter_, eye_);
    if (drawAxes_)
        for (size_t line = 0; line < kBoxLines.size(); ++line)
            if (lineBehind[line])
                (this->*kBoxLines[line])(canvas, true, psDash);
    DrawSurface(canvas);
    if (drawAxes_)
        for (size_t line = 0; line < kBoxLines.size(); ++line)
            if (!lineBehind[line])
                (this->*kBoxLines[line])(canvas, true, psSolid);
    if (showFrame_)
        DrawFrame(Canvas());
    if (fireAfterDraw && AfterDraw) {
        const TNotifyEvent handler = AfterDraw;
        handler(this);
    }
}

void TGraph3D::ClearBackground(TCanvas& canvas)
{
    canvas.Pen.Color = color_;
    canvas.Pen.Style = psSolid;
    canvas.Brush.Style = bsSolid;
    canvas.Brush.Color = color_;
    canvas.FillRect({0, 0, Width(), Height()});
}

// Left and top edges dark, right and bottom light: a sunken bevel.
void TGraph3D::DrawFramePath(TCanvas& canvas, TColor dark, TColor light)
{
    canvas.Pen.Color = dark;
    canvas.Pen.Width = 1;
    canvas.MoveTo(0, Height());
    canvas.LineTo(0, 0);
    canvas.LineTo(Width() - 1, 0);
    canvas.Pen.Color = light;
    canvas.LineTo(Width() - 1, Height() - 1);
    canvas.LineTo(0, Height() - 1);
}

void TGraph3D::DrawFrame(TCanvas& canvas)
{
    canvas.Pen.Style = psSolid;
    DrawFramePath(canvas, clBtnShadow, clBtnHighlight);
}

void TGraph3D::EraseFrame(TCanvas& canvas)
{
    DrawFramePath(canvas, color_, color_);
}

void TGraph3D::DrawCaption(TCanvas& canvas)
{
    if (caption_.empty())
        return;
    canvas.Brush.Style = bsClear;
    canvas.TextOut(15, 15, caption_);
}

// ---- The axes box

void TGraph3D::DrawBoxLine(TCanvas& canvas, TBoxLine line, bool show, TPenStyle penStyle)
{
    struct TBoxLineShape {
        TPoint3 from;
        TPoint3 to;
        const std::string* label;
        int32_t labelShift;
    };
    const std::array<TBoxLineShape, 5> shapes = {{
        {{0, 0, 0}, {110, 0, 0}, &labelX_, 0},
        {{0, 0, 0}, {0, 110, 0}, &labelY_, 0},
        {{0, 0, 0}, {0, 0, 110}, &labelZ_, 5},
        {{0, 100, 0}, {100, 100, 0}, nullptr, 0},
        {{100, 0, 0}, {100, 100, 0}, nullptr, 0},
    }};
    const TBoxLineShape& shape = shapes[line];

    const TColor fontColor = canvas.Font.Color;
    const TColor lineColor = show ? axesColor_ : color_;
    canvas.Pen.Color = lineColor;
    canvas.Font.Color = lineColor;
    canvas.Pen.Style = penStyle;
    canvas.Brush.Style = bsClear;
    const TPoint from = Project(shape.from);
    const TPoint to = Project(shape.to);
    canvas.MoveTo(from.x, from.y);
    canvas.LineTo(to.x, to.y);
    if (shape.label != nullptr) {
        const TPoint at = LabelPosition({SaturatedAdd(to.x, shape.labelShift), to.y},
                                        {canvas.TextWidth(*shape.label), canvas.TextHeight(*shape.label)});
        canvas.TextOut(at.x, at.y, *shape.label);
    }
    canvas.Pen.Style = psSolid;
    canvas.Font.Color = fontColor;
}

// The label's top left corner at `anchor`, moved the least that keeps the
// label inside the frame: an axis end beyond the control (the height axis
// above a surface whose mean lies low in its box) would otherwise take its
// label out of sight.
TPoint TGraph3D::LabelPosition(TPoint anchor, TPoint size) const
{
    const auto inside = [](int32_t at, int32_t extent, int32_t room) {
        return std::clamp(at, 1, std::max(1, room - 1 - extent));
    };
    return {inside(anchor.x, size.x, Width()), inside(anchor.y, size.y, Height())};
}

void TGraph3D::DrawXAxis(TCanvas& canvas, bool show, TPenStyle penStyle)
{
    DrawBoxLine(canvas, blXAxis, show, penStyle);
}

void TGraph3D::DrawYAxis(TCanvas& canvas, bool show, TPenStyle penStyle)
{
    DrawBoxLine(canvas, blYAxis, show, penStyle);
}

void TGraph3D::DrawZAxis(TCanvas& canvas, bool show, TPenStyle penStyle)
{
    DrawBoxLine(canvas, blZAxis, show, penStyle);
}

void TGraph3D::DrawOppositeXEdge(TCanvas& canvas, bool show, TPenStyle penStyle)
{
    DrawBoxLine(canvas, blOppositeXEdge, show, penStyle);
}

void TGraph3D::DrawOppositeYEdge(TCanvas& canvas, bool show, TPenStyle penStyle)
{
    DrawBoxLine(canvas, blOppositeYEdge, show, penStyle);
}

void TGraph3D::DrawAxesBox(bool show)
{
    TCanvas& canvas = Canvas();
    for (TBoxRoutine routine : kBoxLines)
        (this->*routine)(canvas, show, psSolid);
}

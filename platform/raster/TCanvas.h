// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "platform/raster/TColor.h"

class TBitmap;
struct CanvasScratch;

struct TPoint {
    int32_t x = 0;
    int32_t y = 0;
    friend constexpr bool operator==(TPoint, TPoint) = default;
};

// Right and bottom are exclusive; empty when Right <= Left or Bottom <= Top.
struct TRect {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;
    constexpr bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
    friend constexpr bool operator==(const TRect&, const TRect&) = default;
};

enum TPenStyle { psSolid, psDash, psClear };
enum TBrushStyle { bsSolid, bsClear };

struct TPen {
    TColor Color = clBlack;
    int32_t Width = 1;
    TPenStyle Style = psSolid;
};

struct TBrush {
    TColor Color = clWhite;
    TBrushStyle Style = bsSolid;
};

// Size is in points, Height in pixels (the character height); they convert at
// 96 dpi (8 pt = 11 px), and setting one sets the other.
class TFont {
public:
    std::string Name = "MS Sans Serif";
    TColor Color = clBlack;

    int32_t Size() const;
    void SetSize(int32_t points);
    int32_t Height() const { return height_; }
    void SetHeight(int32_t pixels);

    friend bool operator==(const TFont&, const TFont&) = default;

private:
    int32_t height_ = 11;
};

// Draws on one TBitmap with exact pixel rules:
// - one-pixel lines are Bresenham lines that paint the start and not the end
//   point; psDash draws 18 pixels on, 6 off, counted afresh for every line
//   (each LineTo, each polygon edge); psClear draws nothing; wider pens stamp
//   a round brush of diameter Width on each pixel of that line, solid
//   whatever the style (widths beyond 1024 draw 1024 wide);
// - Polygon fills with the brush by the top-left rule, even-odd where the
//   outline crosses itself (unless bsClear), then
//   outlines every edge (closing edge included) with the pen by the line rule;
// - FillRect fills Left..Right-1 x Top..Bottom-1 with the brush (nothing
//   with a clear brush);
// - DrawFocusRect XORs a dotted outline, so drawing it twice restores the bitmap;
// - everything is clipped to the bitmap; any 32-bit coordinates are safe.
// Every drawing operation calls the bitmap's Changed() with the area it may
// have changed (a box around what it drew; nothing when it drew nothing).
class TCanvas {
public:
    explicit TCanvas(TBitmap& bitmap);
    ~TCanvas();
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    TPen Pen;
    TBrush Brush;
    TFont Font;
    TPoint PenPos;

    void MoveTo(int32_t x, int32_t y)
    {
        PenPos.x = x;
        PenPos.y = y;
    }
    void LineTo(int32_t x, int32_t y);
    void FillRect(const TRect& rect);
    void Polygon(std::span<const TPoint> points);
    void DrawFocusRect(const TRect& rect);

    // Marks drawn by the thousand, with the pen: the pixels and PenPos of the
    // strokes named, but the change reported once a call, as the boxes around
    // a few runs of consecutive points, rather than once a stroke.
    // A cross on every centre (x, y): MoveTo(x - arm, y - arm),
    // LineTo(x + arm, y + arm), MoveTo(x + arm, y - arm),
    // LineTo(x - arm, y + arm), each coordinate held within the 32-bit range.
    void Crosses(std::span<const TPoint> centres, int32_t arm);
    // MoveTo the first point, then LineTo each of the others.
    void Polyline(std::span<const TPoint> points);

    // Writes UTF-8 text with its top-left corner at (x, y) in Font; with a solid
    // brush the text cell is filled with the brush colour first. Leaves PenPos
    // at (x + the text's width, y), where text written next would start.
    // Installed families draw as themselves; "MS Sans Serif" and unknown names
    // draw in DejaVu Sans, and "Symbol" shows its Latin letters as the Greek
    // ones they stand for. Heights outside 1..1000 pixels draw at the nearest
    // of those.
    void TextOut(int32_t x, int32_t y, const std::string& text);
    int32_t TextWidth(const std::string& text) const;
    int32_t TextHeight(const std::string& text) const;

    // Image coordinates (0, 0 top left). A read outside gives clInvalid and
    // touches no memory; a write outside does nothing.
    TColor Pixel(int32_t x, int32_t y) const;
    void SetPixel(int32_t x, int32_t y, TColor color);

    // The whole bitmap: (0, 0, Width, Height).
    TRect ClipRect() const;

private:
    // LineTo for the lines its inline path does not take.
    void StrokeGeneral(int32_t x0, int32_t y0, int32_t x1, int32_t y1);

    TBitmap& bitmap_;
    // Reused buffers and the current font's Qt face, so drawing does not allocate.
    std::unique_ptr<CanvasScratch> scratch_;
};

// SPDX-License-Identifier: GPL-3.0-or-later
// A sequence of drawing operations with any coordinates, pens, brushes, fonts
// and texts on a small bitmap. Besides the sanitizers' checks, drawing twice
// the same sequence must give the same picture.
#include <span>
#include <vector>

#include "FuzzInput.h"
#include "FuzzTargets.h"
#include "platform/raster/TBitmap.h"
#include "platform/raster/TCanvas.h"

namespace {

TColor ColorOf(TFuzzInput& input)
{
    static constexpr TColor System[] = {clBtnShadow, clBtnHighlight, clWindow, clBtnFace};
    const uint8_t kind = input.Byte();
    if (kind < 16)
        return System[kind % std::size(System)];
    return TColor(input.Byte(), input.Byte(), input.Byte());
}

TRect RectOf(TFuzzInput& input)
{
    return {input.Coordinate(), input.Coordinate(), input.Coordinate(), input.Coordinate()};
}

void Step(TFuzzInput& input, TBitmap& bitmap)
{
    static constexpr int32_t PenWidths[] = {0, 1, 2, 3, 5, 10, 100, 5000, -1};
    static const char* const FontNames[] = {"MS Sans Serif", "Symbol", "DejaVu Serif", "No Such Font"};
    TCanvas& canvas = bitmap.Canvas();
    switch (input.Byte() % 12) {
    case 0:
        canvas.Pen = {ColorOf(input), PenWidths[input.Byte() % std::size(PenWidths)], TPenStyle(input.Byte() % 3)};
        break;
    case 1: canvas.Brush = {ColorOf(input), TBrushStyle(input.Byte() % 2)}; break;
    case 2: canvas.MoveTo(input.Coordinate(), input.Coordinate()); break;
    case 3: canvas.LineTo(input.Coordinate(), input.Coordinate()); break;
    case 4: canvas.FillRect(RectOf(input)); break;
    case 5: {
        std::vector<TPoint> points(input.Byte() % 9);
        for (TPoint& p : points)
            p = {input.Coordinate(), input.Coordinate()};
        canvas.Polygon(points);
        break;
    }
    case 6: canvas.DrawFocusRect(RectOf(input)); break;
    case 7:
        canvas.Font.Name = FontNames[input.Byte() % std::size(FontNames)];
        canvas.Font.Color = ColorOf(input);
        if (input.Byte() % 2)
            canvas.Font.SetHeight(input.Coordinate());
        else
            canvas.Font.SetSize(input.Byte() % 40);
        break;
    case 8: canvas.TextOut(input.Coordinate(), input.Coordinate(), input.String(24)); break;
    case 9:
        canvas.TextWidth(input.String(24));
        canvas.TextHeight("");
        break;
    case 10:
        canvas.SetPixel(input.Coordinate(), input.Coordinate(), ColorOf(input));
        canvas.Pixel(input.Coordinate(), input.Coordinate());
        break;
    default: bitmap.SetSize(input.Byte() % 80, input.Byte() % 80); break;
    }
}

std::vector<uint8_t> Draw(const uint8_t* data, size_t size)
{
    TFuzzInput input(data, size);
    TBitmap bitmap(input.Byte() % 80, input.Byte() % 80);
    for (int step = 0; step < 64 && !input.Empty(); ++step)
        Step(input, bitmap);
    return std::vector<uint8_t>(bitmap.Bits(), bitmap.Bits() + bitmap.ByteCount());
}

}  // namespace

void FuzzRaster(const uint8_t* data, size_t size)
{
    if (Draw(data, size) != Draw(data, size))
        FuzzFinding("the same drawing gave two pictures");
}

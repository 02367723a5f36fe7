// SPDX-License-Identifier: GPL-3.0-or-later
#include "RasterPictures.h"

#include "platform/raster/TCanvas.h"

std::vector<std::string> Picture(const TBitmap& bitmap, std::initializer_list<std::pair<TColor, char>> legend)
{
    auto& canvas = const_cast<TBitmap&>(bitmap).Canvas();
    std::vector<std::string> rows;
    for (int y = 0; y < bitmap.Height(); ++y) {
        std::string row(size_t(bitmap.Width()), '.');
        for (int x = 0; x < bitmap.Width(); ++x)
            for (const auto& [color, symbol] : legend)
                if (canvas.Pixel(x, y) == color)
                    row[size_t(x)] = symbol;
        rows.push_back(row);
    }
    return rows;
}

std::vector<std::string> Picture(const TBitmap& bitmap, TColor ink)
{
    return Picture(bitmap, {{ink, '#'}});
}

PixelSet PixelsOf(const TBitmap& bitmap, TColor ink)
{
    auto& canvas = const_cast<TBitmap&>(bitmap).Canvas();
    PixelSet pixels;
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x)
            if (canvas.Pixel(x, y) == ink)
                pixels.insert({x, y});
    return pixels;
}

void Paint(TBitmap& bitmap, TColor color)
{
    TCanvas& canvas = bitmap.Canvas();
    const TBrush brush = canvas.Brush;
    canvas.Brush = {color, bsSolid};
    canvas.FillRect(canvas.ClipRect());
    canvas.Brush = brush;
}

#pragma once
#include <QImage>

#include "platform/raster/TBitmap.h"

class QPainter;

// A QImage over the bitmap's memory as stored: row 0 of the view is the
// bitmap's bottom row. No pixels are copied.
QImage BitmapStorageView(const TBitmap& bitmap);

// Draws the bitmap upright with its top-left corner at (x, y), straight from
// the bitmap's memory (the painter flips the bottom-up rows).
void DrawBitmap(QPainter& painter, int x, int y, const TBitmap& bitmap);

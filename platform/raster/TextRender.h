#pragma once
#include <QString>
#include <cstdint>

#include "platform/raster/FontFace.h"
#include "platform/raster/RasterTarget.h"

// Paints the pixels that Qt's glyphs (antialiasing off) cover for `characters`
// with the text cell's top-left corner at (x, y), in `color`; the pixels
// around the letters stay as they are.
void DrawGlyphs(const RasterTarget& target, int64_t x, int64_t y, const FontFace& face,
                const QString& characters, Bgr color);

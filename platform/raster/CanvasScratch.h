// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "platform/raster/FontFace.h"
#include "platform/raster/PenStroke.h"
#include "platform/raster/PolygonFill.h"
#include "platform/raster/TextRender.h"

struct CanvasScratch {
    StrokeScratch stroke;
    PolygonScratch polygon;
    FontFaceCache fonts;
    GlyphRunCache glyphs;
};

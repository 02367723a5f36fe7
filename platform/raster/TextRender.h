// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/raster/FontFace.h"
#include "platform/raster/RasterTarget.h"

// One piece of text as Qt's glyphs (antialiasing off) cover it. Glyphs may
// reach past the text cell (overhangs, accents) by up to one cell height on
// every side; what lies further out is never drawn.
struct GlyphRun {
    std::string family;
    int32_t height = 0;
    std::string text;
    int32_t advance = 0;
    // Small runs are rendered once: `covered` then holds every covered pixel
    // relative to the cell's top-left corner. Larger ones are rendered where
    // they are drawn, only as far as the bitmap shows them.
    bool rendered = false;
    std::vector<std::array<int32_t, 2>> covered;
};

// Remembers the glyph runs drawn last, so that labels drawn again and again
// (axis labels, captions) cost no rendering and no allocation.
class GlyphRunCache {
public:
    const GlyphRun& Run(const TFont& font, const FontFace& face, const std::string& text);

private:
    static constexpr size_t kRuns = 32;
    std::array<GlyphRun, kRuns> runs_;
    size_t next_ = 0;
};

// Paints the run's covered pixels with the cell's top-left corner at (x, y) in
// `color`; the pixels around the letters stay as they are. Time and memory go
// with the part of the bitmap the run can reach, whatever its size.
void DrawGlyphs(const RasterTarget& target, int64_t x, int64_t y, const FontFace& face, const GlyphRun& run, Bgr color);

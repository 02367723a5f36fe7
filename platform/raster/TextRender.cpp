// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/raster/TextRender.h"

#include <QImage>
#include <QPainter>
#include <algorithm>

namespace {

// Pixels of one scratch image; runs whose whole area fits are kept rendered.
constexpr int64_t kPieceArea = int64_t(1) << 16;

// Cell coordinates: the text cell's top-left corner is (0, 0).
struct CellRect {
    int64_t left, top, right, bottom;

    int64_t Width() const { return right - left; }
    int64_t Height() const { return bottom - top; }
    bool IsEmpty() const { return left >= right || top >= bottom; }
};

// Where the text's glyphs may lie: the cell and one cell height around it.
CellRect Reach(const FontFace& face, int64_t advance)
{
    const int64_t margin = face.metrics.height();
    return {-margin, -margin, advance + margin, face.metrics.height() + margin};
}

// Renders the part `piece` of the text and calls covered(cx, cy) for each
// pixel the glyphs cover there.
template <class Covered>
void RenderPiece(const FontFace& face, const QString& characters, const CellRect& piece, Covered covered)
{
    QImage scratch(int(piece.Width()), int(piece.Height()), QImage::Format_ARGB32_Premultiplied);
    if (scratch.isNull())
        return;
    scratch.fill(Qt::transparent);
    {
        QPainter painter(&scratch);
        painter.setFont(face.font);
        painter.setPen(Qt::white);
        painter.drawText(QPoint(int(-piece.left), int(-piece.top) + face.metrics.ascent()), characters);
    }
    for (int row = 0; row < scratch.height(); ++row) {
        const auto* line = reinterpret_cast<const QRgb*>(scratch.constScanLine(row));
        for (int column = 0; column < scratch.width(); ++column)
            if (qAlpha(line[column]) != 0)
                covered(piece.left + column, piece.top + row);
    }
}

}  // namespace

const GlyphRun& GlyphRunCache::Run(const TFont& font, const FontFace& face, const std::string& text)
{
    const int32_t height = face.font.pixelSize();
    for (const GlyphRun& run : runs_)
        if (run.height == height && run.text == text && run.family == font.Name)
            return run;
    GlyphRun& run = runs_[next_];
    next_ = (next_ + 1) % kRuns;
    run.family = font.Name;
    run.height = height;
    run.text = text;
    const QString characters = face.Characters(text);
    run.advance = face.metrics.horizontalAdvance(characters);
    run.covered.clear();
    const CellRect reach = Reach(face, run.advance);
    run.rendered = !reach.IsEmpty() && reach.Width() * reach.Height() <= kPieceArea;
    if (run.rendered)
        RenderPiece(face, characters, reach, [&](int64_t cx, int64_t cy) {
            run.covered.push_back({int32_t(cx), int32_t(cy)});
        });
    return run;
}

void DrawGlyphs(const RasterTarget& target, int64_t x, int64_t y, const FontFace& face, const GlyphRun& run, Bgr color)
{
    if (run.rendered) {
        for (const auto& [dx, dy] : run.covered)
            if (target.Contains(x + dx, y + dy))
                target.Put(int32_t(x + dx), int32_t(y + dy), color);
        return;
    }
    // The reach of the run inside the bitmap, in strips of at most kPieceArea pixels.
    const CellRect reach = Reach(face, run.advance);
    const CellRect visible{std::max(reach.left, -x), std::max(reach.top, -y), std::min(reach.right, target.Width() - x),
                           std::min(reach.bottom, target.Height() - y)};
    if (visible.IsEmpty())
        return;
    const QString characters = face.Characters(run.text);
    const int64_t stripWidth = std::max<int64_t>(1, kPieceArea / visible.Height());
    for (int64_t left = visible.left; left < visible.right; left += stripWidth) {
        const CellRect strip{left, visible.top, std::min(left + stripWidth, visible.right), visible.bottom};
        RenderPiece(face, characters, strip,
                    [&](int64_t cx, int64_t cy) { target.Put(int32_t(x + cx), int32_t(y + cy), color); });
    }
}

#include "platform/raster/TextRender.h"

#include <QImage>
#include <QPainter>

namespace {

void Render(const FontFace& face, const std::string& text, GlyphRun& run)
{
    const QString characters = face.Characters(text);
    run.advance = face.metrics.horizontalAdvance(characters);
    run.covered.clear();
    // Glyphs may reach past the cell (overhangs, accents); a margin of one
    // cell height catches them.
    const int margin = face.metrics.height();
    const int width = run.advance + 2 * margin;
    const int height = face.metrics.height() + 2 * margin;
    QImage scratch(width, height, QImage::Format_ARGB32_Premultiplied);
    if (scratch.isNull())
        return;  // too large to render: the text draws no pixels
    scratch.fill(Qt::transparent);
    {
        QPainter painter(&scratch);
        painter.setFont(face.font);
        painter.setPen(Qt::white);
        painter.drawText(QPoint(margin, margin + face.metrics.ascent()), characters);
    }
    for (int row = 0; row < height; ++row) {
        const auto* line = reinterpret_cast<const QRgb*>(scratch.constScanLine(row));
        for (int column = 0; column < width; ++column)
            if (qAlpha(line[column]) != 0)
                run.covered.push_back({column - margin, row - margin});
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
    Render(face, text, run);
    return run;
}

void DrawGlyphs(const RasterTarget& target, int64_t x, int64_t y, const GlyphRun& run, Bgr color)
{
    for (const auto& [dx, dy] : run.covered) {
        const int64_t px = x + dx;
        const int64_t py = y + dy;
        if (px >= 0 && py >= 0 && px < target.Width() && py < target.Height())
            target.Put(int32_t(px), int32_t(py), color);
    }
}

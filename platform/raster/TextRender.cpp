#include "platform/raster/TextRender.h"

#include <QImage>
#include <QPainter>
#include <algorithm>

void DrawGlyphs(const RasterTarget& target, int64_t x, int64_t y, const FontFace& face,
                const QString& characters, Bgr color)
{
    const int64_t width = face.metrics.horizontalAdvance(characters);
    const int64_t height = face.metrics.height();
    // Glyphs may reach past the cell (overhangs, accents); a margin of one
    // cell height catches them. Only the visible part is rendered.
    const int64_t margin = height;
    const int64_t left = std::max<int64_t>(x - margin, 0);
    const int64_t top = std::max<int64_t>(y - margin, 0);
    const int64_t right = std::min<int64_t>(x + width + margin, target.Width());
    const int64_t bottom = std::min<int64_t>(y + height + margin, target.Height());
    if (left >= right || top >= bottom)
        return;

    QImage scratch(int(right - left), int(bottom - top), QImage::Format_ARGB32_Premultiplied);
    scratch.fill(Qt::transparent);
    {
        QPainter painter(&scratch);
        painter.setFont(face.font);
        painter.setPen(Qt::white);
        painter.drawText(QPoint(int(x - left), int(y - top + face.metrics.ascent())), characters);
    }
    for (int row = 0; row < scratch.height(); ++row) {
        const auto* line = reinterpret_cast<const QRgb*>(scratch.constScanLine(row));
        for (int column = 0; column < scratch.width(); ++column)
            if (qAlpha(line[column]) != 0)
                target.Put(int32_t(left + column), int32_t(top + row), color);
    }
}

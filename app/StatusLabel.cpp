// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/StatusLabel.h"

#include <cmath>

#include <QFontMetricsF>
#include <QMargins>
#include <QPainter>

TStatusLabel::TStatusLabel(QWidget* parent) : QLabel(parent)
{
    // Plain text, so the text is drawn exactly as sizeHint measures it, with no markup
    // interpreted.
    setTextFormat(Qt::PlainText);
}

QSize TStatusLabel::sizeHint() const
{
    // The size is kept and measured again only when the text differs from the measured text.
    // ensurePolished puts the style's font in place before measuring.
    if (!size_.isValid() || measured_ != text()) {
        ensurePolished();
        const QFontMetricsF metrics(font());
        const QMargins margins = contentsMargins();
        // Rounding up means a fractional advance of 101.3 px takes 102 px, so the last glyph is
        // not clipped. margin() is added on both sides.
        size_ =
            QSize(int(std::ceil(metrics.horizontalAdvance(text()))) + margins.left() + margins.right() + 2 * margin(),
                  int(std::ceil(metrics.height())) + margins.top() + margins.bottom() + 2 * margin())
                .expandedTo(minimumSize());
        measured_ = text();
    }
    return size_;
}

QSize TStatusLabel::minimumSizeHint() const
{
    // The minimum equals the hint, so the status bar cannot squeeze the line.
    return sizeHint();
}

void TStatusLabel::paintEvent(QPaintEvent* event)
{
    // Selection, focus or any alignment other than left and vertically centred is left to QLabel.
    if (hasSelectedText() || hasFocus() || !(alignment() & Qt::AlignLeft) || !(alignment() & Qt::AlignVCenter)) {
        QLabel::paintEvent(event);
        return;
    }
    // The line where a selectable label lays it out: at the left, centred in
    // its height.
    QPainter painter(this);
    drawFrame(&painter);
    const QRectF area = QRectF(contentsRect()).adjusted(margin(), margin(), -margin(), -margin());
    const QFontMetricsF metrics(font());
    // Takes half the spare height, rounded down and never below 0: an area 20 px high with a 15 px
    // line starts 2 px down. The baseline is then that top plus the ascent.
    const double top = area.top() + std::floor(std::max((area.height() - metrics.height()) / 2, 0.0));
    painter.setPen(palette().color(foregroundRole()));
    painter.drawText(QPointF(area.left(), top + metrics.ascent()), text());
}

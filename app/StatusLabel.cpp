// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/StatusLabel.h"

#include <cmath>

#include <QFontMetricsF>
#include <QMargins>

TStatusLabel::TStatusLabel(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
}

QSize TStatusLabel::sizeHint() const
{
    if (!size_.isValid() || measured_ != text()) {
        ensurePolished();
        const QFontMetricsF metrics(font());
        const QMargins margins = contentsMargins();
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
    return sizeHint();
}

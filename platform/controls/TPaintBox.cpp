// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/controls/TPaintBox.h"

#include <QPaintEvent>
#include <QPainter>

#include "platform/controls/DirectPaint.h"

#include "platform/controls/MessageBox.h"
#include "platform/controls/ShownImage.h"

TPaintBox::TPaintBox(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    bitmap_.OnChange = [this] {
        if (!painting_)
            update();
    };
}

void TPaintBox::SetColor(TColor color)
{
    color_ = color;
    update();
}

void TPaintBox::PaintNow()
{
    painting_ = true;
    bitmap_.SetSize(width(), height());
    TCanvas& canvas = bitmap_.Canvas();
    const TBrush brush = canvas.Brush;
    canvas.Brush = TBrush{color_, bsSolid};
    canvas.FillRect(canvas.ClipRect());
    canvas.Brush = brush;
    if (OnPaint)
        GuardPaint([this] { OnPaint(this); });
    painting_ = false;
}

void TPaintBox::paintEvent(QPaintEvent* event)
{
    PaintNow();
    const QRegion region = event->region() & QRect(0, 0, bitmap_.Width(), bitmap_.Height());
    QPainter painter(this);
    TDirectPaint paint;
    if (FindDirectPaint(painter, region, paint)) {
        const qsizetype stride = paint.image->bytesPerLine();
        for (const QRect& area : paint.region)
            ComposeArea(bitmap_, nullptr, nullptr, area,
                        paint.image->bits() + qsizetype(area.top() + paint.offset.y()) * stride +
                            qsizetype(area.left() + paint.offset.x()) * 4,
                        stride);
        return;
    }
    RenderOpaque(bitmap_, shown_);
    for (const QRect& area : region)
        painter.drawImage(area, shown_, area);
}

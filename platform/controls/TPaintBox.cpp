#include "platform/controls/TPaintBox.h"

#include <QPainter>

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

void TPaintBox::paintEvent(QPaintEvent*)
{
    PaintNow();
    RenderOpaque(bitmap_, shown_);
    QPainter painter(this);
    painter.drawImage(0, 0, shown_);
}

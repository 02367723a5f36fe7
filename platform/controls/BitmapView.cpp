/*
 * Shows a bottom-up BGR bitmap through Qt without copying it. BitmapStorageView wraps the bitmap's
 * memory as a QImage, and DrawBitmap paints that view under a vertical flip so the top row lands
 * at y.
 */
#include "platform/controls/BitmapView.h"

#include <QPainter>

QImage BitmapStorageView(const TBitmap& bitmap)
{
    if (bitmap.Bits() == nullptr)
        return {};
    return QImage(bitmap.Bits(), bitmap.Width(), bitmap.Height(), bitmap.Stride(),
                  QImage::Format_BGR888);
}

void DrawBitmap(QPainter& painter, int x, int y, const TBitmap& bitmap)
{
    const QImage view = BitmapStorageView(bitmap);
    if (view.isNull())
        return;
    painter.save();
    painter.translate(x, y + bitmap.Height());
    painter.scale(1, -1);
    painter.drawImage(0, 0, view);
    painter.restore();
}

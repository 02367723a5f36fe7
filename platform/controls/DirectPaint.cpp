// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/controls/DirectPaint.h"

#include <cmath>

#include <QPaintEngine>
#include <QPainter>

bool FindDirectPaint(QPainter& painter, const QRegion& region, TDirectPaint& paint)
{
    QPaintEngine* engine = painter.paintEngine();
    // Direct writes need the raster engine painting into a QImage. Any other engine or device
    // returns false and leaves `paint` unchanged.
    if (engine == nullptr || engine->type() != QPaintEngine::Raster || engine->paintDevice() == nullptr ||
        engine->paintDevice()->devType() != QInternal::Image)
        return false;
    auto* image = static_cast<QImage*>(engine->paintDevice());
    if ((image->format() != QImage::Format_RGB32 && image->format() != QImage::Format_ARGB32_Premultiplied) ||
        image->devicePixelRatio() != 1.0 || !image->isDetached())
        return false;
    const QTransform transform = painter.deviceTransform();
    // Only a translation by whole pixels maps each widget pixel to one image pixel. A scale, a
    // rotation or a shift of 0.5 returns false.
    if (transform.type() > QTransform::TxTranslate || transform.dx() != std::round(transform.dx()) ||
        transform.dy() != std::round(transform.dy()))
        return false;
    paint.image = image;
    paint.offset = QPoint(int(transform.dx()), int(transform.dy()));
    // The region is clipped in image coordinates by the image bounds, the system clip and the
    // painter's clip, then shifted back. With offset (10, 20), widget point (0, 0) is image point
    // (10, 20).
    QRegion allowed = region.translated(paint.offset) & image->rect();
    const QRegion clip = engine->systemClip();
    if (!clip.isEmpty())
        allowed &= clip;
    if (painter.hasClipping())
        allowed &= painter.clipRegion().translated(paint.offset);
    paint.region = allowed.translated(-paint.offset);
    return true;
}

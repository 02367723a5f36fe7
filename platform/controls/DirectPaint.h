// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QImage>
#include <QPoint>
#include <QRegion>

class QPainter;

// A paint event's own pixels written straight into the image the widget is
// painted on (the window's backing store, or the image of a grab), saving the
// copy of a finished picture. Possible when that image is a 32-bit RGB image of
// its own (not shared), at device pixel ratio 1, and the painter only shifts:
// then a pixel written there is what drawing an opaque RGB32 image would leave.
struct TDirectPaint {
    QImage* image = nullptr;
    QPoint offset;  // widget coordinates + offset = image coordinates
    QRegion region;  // what may be written, in widget coordinates
};

// Fills `paint` and returns true when `painter` (just begun on the widget)
// allows writing `region` (widget coordinates) directly.
bool FindDirectPaint(QPainter& painter, const QRegion& region, TDirectPaint& paint);

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <functional>

#include <QImage>
#include <QWidget>

#include "platform/raster/TBitmap.h"
#include "platform/raster/TCanvas.h"

// A widget that is drawn by its OnPaint handler on a canvas the size of the
// widget. Each repaint clears the canvas to Color, runs OnPaint and shows the
// result; drawing on the canvas outside OnPaint marks the widget for a repaint.
class TPaintBox : public QWidget {
    Q_OBJECT
public:
    explicit TPaintBox(QWidget* parent = nullptr);

    std::function<void(TPaintBox* sender)> OnPaint;

    TCanvas& Canvas() { return bitmap_.Canvas(); }
    TColor Color() const { return color_; }
    void SetColor(TColor color);

    // Runs the paint steps into the canvas now, without showing them (tests and
    // callers that need the picture at once).
    void PaintNow();
    const TBitmap& Bitmap() const { return bitmap_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TBitmap bitmap_;
    QImage shown_;  // the bitmap as Qt paints it, memory reused between paints
    TColor color_ = clBtnFace;
    bool painting_ = false;
};

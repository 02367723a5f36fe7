// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <algorithm>
#include <cstdint>

#include "platform/raster/TCanvas.h"

// Draws a polyline whose points never move left, with a solid one-pixel pen,
// painting exactly the pixels that LineTo to every point would paint, but
// with a few strokes per column where many points share one.
//
// Within a run of points in one column, the strokes from point to point cover
// every row between the run's lowest and highest point except, possibly, the
// run's last point, which the stroke on to the next column paints. So the
// run is drawn as strokes to its extremes and then to its last point. The
// points of the polyline's last column are drawn one by one, as nothing
// follows them.
class TColumnPolyline {
public:
    // Starts at (x, y); lastColumn is the column of the polyline's last point.
    TColumnPolyline(TCanvas& canvas, int32_t x, int32_t y, int32_t lastColumn)
        : canvas_(canvas), lastColumn_(lastColumn), column_(x), low_(y), high_(y), last_(y)
    {
        canvas_.MoveTo(x, y);
    }
    ~TColumnPolyline() { Flush(); }
    TColumnPolyline(const TColumnPolyline&) = delete;
    TColumnPolyline& operator=(const TColumnPolyline&) = delete;

    void LineTo(int32_t x, int32_t y)
    {
        if (x == column_ && x != lastColumn_) {
            low_ = std::min(low_, y);
            high_ = std::max(high_, y);
            last_ = y;
            pending_ = true;
            return;
        }
        Flush();
        canvas_.LineTo(x, y);
        column_ = x;
        low_ = high_ = last_ = y;
    }

private:
    void Flush()
    {
        if (!pending_)
            return;
        canvas_.LineTo(column_, low_);
        canvas_.LineTo(column_, high_);
        canvas_.LineTo(column_, last_);
        pending_ = false;
    }

    TCanvas& canvas_;
    int32_t lastColumn_;
    int32_t column_;
    int32_t low_, high_, last_;
    bool pending_ = false;
};

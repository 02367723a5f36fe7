// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <functional>
#include <utility>

#include "platform/raster/TBitmap.h"
#include "platform/raster/TChangedArea.h"

// Holds back a bitmap's change notices while many marks are drawn and sends one
// for the area they touched when it ends (also when an error ends the drawing):
// a thousand strokes then ask the control that shows the bitmap for one repaint
// of what they changed, not a thousand. Watching areas still see every change.
// The notice is the box around the strokes, or up to `limit` rectangles
// (TChangedArea) for marks spread over a large picture, such as curves.
class TChangeBatch {
public:
    explicit TChangeBatch(TBitmap& bitmap, size_t limit = 1)
        : bitmap_(bitmap), onChange_(std::exchange(bitmap.OnChange, nullptr)), area_(limit)
    {
        bitmap_.Watch(&area_);
    }
    ~TChangeBatch()
    {
        bitmap_.Unwatch(&area_);
        bitmap_.OnChange = std::move(onChange_);
        if (!area_.IsEmpty())
            bitmap_.Announce(area_.Rects());
    }
    TChangeBatch(const TChangeBatch&) = delete;
    TChangeBatch& operator=(const TChangeBatch&) = delete;

private:
    TBitmap& bitmap_;
    std::function<void()> onChange_;
    TChangedArea area_;
};

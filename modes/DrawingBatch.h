#pragma once
#include <functional>
#include <utility>

#include "platform/raster/TBitmap.h"

// Holds back a bitmap's change notices while many marks are drawn and sends
// one when it ends (also when an error ends the drawing): a thousand strokes
// then ask the control that shows the bitmap for one repaint, not a thousand.
class TDrawingBatch {
public:
    explicit TDrawingBatch(TBitmap& bitmap) : bitmap_(bitmap), onChange_(std::exchange(bitmap.OnChange, nullptr)) {}
    ~TDrawingBatch()
    {
        bitmap_.OnChange = std::move(onChange_);
        bitmap_.Changed();
    }
    TDrawingBatch(const TDrawingBatch&) = delete;
    TDrawingBatch& operator=(const TDrawingBatch&) = delete;

private:
    TBitmap& bitmap_;
    std::function<void()> onChange_;
};

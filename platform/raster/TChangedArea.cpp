// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/raster/TChangedArea.h"

#include <algorithm>
#include <cstdint>

#include "platform/raster/TBitmap.h"

TChangedArea::~TChangedArea()
{
    if (source_ != nullptr)
        source_->Unwatch(this);
}

void TChangedArea::CollectFromSource() const
{
    source_->Deliver();
}

void TChangedArea::Insert(const TRect& rect)
{
    if (rect.IsEmpty())
        return;
    for (size_t i = 0; i < count_; ++i)
        if (Contains(rects_[i], rect)) {
            last_ = i;
            return;
        }
    // Rectangles the new one covers go.
    size_t kept = 0;
    for (size_t i = 0; i < count_; ++i)
        if (!Contains(rect, rects_[i]))
            rects_[kept++] = rects_[i];
    count_ = kept;
    if (count_ < limit_) {
        last_ = count_;
        rects_[count_++] = rect;
        return;
    }
    size_t best = 0;
    uint64_t bestGrowth = UINT64_MAX;
    for (size_t i = 0; i < count_; ++i) {
        const uint64_t growth = Area(United(rects_[i], rect)) - Area(rects_[i]);
        if (growth < bestGrowth) {
            bestGrowth = growth;
            best = i;
        }
    }
    const TRect merged = United(rects_[best], rect);
    rects_[best] = rects_[--count_];
    Insert(merged);
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/raster/TBitmap.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "platform/raster/TCanvas.h"
#include "platform/raster/TChangedArea.h"

namespace {

// Limit for the stride and for the whole block, so that offsets and ByteCount fit in an int32.
constexpr int64_t kMaxBlockBytes = std::numeric_limits<int32_t>::max();

// Row size for 24 bits per pixel on 32-bit boundaries, the same rule as
// ScanlineBytes(width, 24, 32) but exact for widths whose bit count would
// wrap in 32 bits.
int64_t RowBytes(int32_t width)
{
    // Bits rounded up to a multiple of 32, then bytes: width 5 gives 120 + 31 = 151, / 32 = 4
    // words, 16 bytes (15 of pixels, 1 of padding).
    return (int64_t(width) * 24 + 31) / 32 * 4;
}

}  // namespace

TBitmap::TBitmap() : canvas_(std::make_unique<TCanvas>(*this)) {}

TBitmap::TBitmap(int32_t width, int32_t height) : TBitmap()
{
    SetSize(width, height);
}

// Pending changes reach the watchers before they are detached; each watcher's source_ is cleared
// so it no longer refers to this bitmap.
TBitmap::~TBitmap()
{
    Deliver();
    for (TChangedArea* watcher : watchers_)
        watcher->source_ = nullptr;
}

void TBitmap::SetSize(int32_t width, int32_t height)
{
    width = std::max(width, 0);
    height = std::max(height, 0);
    // The same size makes no new block and no report.
    if (width == width_ && height == height_)
        return;
    const int64_t stride = RowBytes(width);
    // The product is taken in 64 bits, where it cannot wrap because both factors are at most
    // INT32_MAX.
    if (stride > kMaxBlockBytes || stride * height > kMaxBlockBytes)
        throw std::runtime_error("bitmap too large");

    // Every byte 0xFF is white, so new rows and columns come out white.
    std::vector<uint8_t> pixels(size_t(stride * height), 0xFF);
    const int32_t keepRows = std::min(height, height_);
    const size_t keepBytes = size_t(std::min(width, width_)) * 3;
    // The block is bottom-up, so image row y is block row height - 1 - y in both blocks; copying
    // by image row keeps the top-left corner anchored. keepBytes is 0 when either width is 0,
    // which also skips an empty old block.
    for (int32_t y = 0; y < keepRows && keepBytes > 0; ++y) {
        const uint8_t* from = pixels_.data() + size_t(height_ - 1 - y) * size_t(stride_);
        uint8_t* to = pixels.data() + size_t(height - 1 - y) * size_t(stride);
        std::memcpy(to, from, keepBytes);
    }
    pixels_ = std::move(pixels);
    width_ = width;
    height_ = height;
    stride_ = int32_t(stride);
    // Tile watchers take the new size before Changed marks the whole bitmap on them.
    for (TChangedTiles* tiles : tileWatchers_)
        tiles->Resize(width_, height_);
    Changed();
}

uint8_t* TBitmap::ScanLine(int32_t y)
{
    if (y < 0 || y >= height_)
        return nullptr;
    return pixels_.data() + size_t(height_ - 1 - y) * size_t(stride_);
}

const uint8_t* TBitmap::ScanLine(int32_t y) const
{
    return const_cast<TBitmap*>(this)->ScanLine(y);
}

void TBitmap::Changed()
{
    Changed({TRect{0, 0, width_, height_}});
}

void TBitmap::Changed(std::span<const TRect> areas)
{
    Report(areas, true);
}

void TBitmap::Announce(std::span<const TRect> areas)
{
    Report(areas, false);
}

void TBitmap::Report(std::span<const TRect> areas, bool toWatchers)
{
    // Reset on every report: LastChange describes only the latest call.
    lastChangeCount_ = 0;
    for (const TRect& area : areas) {
        const TRect clipped{std::max(area.Left, 0), std::max(area.Top, 0), std::min(area.Right, width_),
                            std::min(area.Bottom, height_)};
        if (clipped.IsEmpty())
            continue;
        // Past MaxRects rectangles the last slot grows to their union, so OnChange still sees
        // every changed pixel covered.
        if (lastChangeCount_ < lastChange_.size()) {
            lastChange_[lastChangeCount_++] = clipped;
        } else {  // more than it keeps: the last one grows to hold this too
            TRect& last = lastChange_.back();
            last = {std::min(last.Left, clipped.Left), std::min(last.Top, clipped.Top),
                    std::max(last.Right, clipped.Right), std::max(last.Bottom, clipped.Bottom)};
        }
        // Announce passes false because the watchers have already taken its areas.
        if (toWatchers && !watchers_.empty())
            gathered_.Add(clipped);
        if (toWatchers)
            for (TChangedTiles* tiles : tileWatchers_)
                tiles->Add(clipped);
    }
    // OnChange runs even when every rectangle clipped to nothing and LastChange is empty.
    if (OnChange)
        OnChange();
}

void TBitmap::Watch(TChangedArea* area)
{
    // An area already watching this bitmap stays as it is; one watching another bitmap leaves it
    // first, which delivers that bitmap's pending changes to it.
    if (area->source_ == this)
        return;
    if (area->source_ != nullptr)
        area->source_->Unwatch(area);
    Deliver();  // what changed before is not the new watcher's
    watchers_.push_back(area);
    area->source_ = this;
}

void TBitmap::Unwatch(TChangedArea* area)
{
    if (area->source_ != this)
        return;
    Deliver();  // what changed while it watched is the area's
    watchers_.erase(std::remove(watchers_.begin(), watchers_.end(), area), watchers_.end());
    area->source_ = nullptr;
}

void TBitmap::WatchTiles(TChangedTiles* tiles)
{
    // A duplicate is ignored; the tiles are sized before they can receive any change.
    if (std::find(tileWatchers_.begin(), tileWatchers_.end(), tiles) != tileWatchers_.end())
        return;
    tiles->Resize(width_, height_);
    tileWatchers_.push_back(tiles);
}

void TBitmap::UnwatchTiles(TChangedTiles* tiles)
{
    tileWatchers_.erase(std::remove(tileWatchers_.begin(), tileWatchers_.end(), tiles), tileWatchers_.end());
}

void TBitmap::Deliver()
{
    if (gathered_.IsEmpty())
        return;
    // Every watcher receives every gathered rectangle, after which the gathering starts empty.
    for (TChangedArea* watcher : watchers_)
        for (const TRect& rect : gathered_.Rects())
            watcher->Add(rect);
    gathered_.Clear();
}

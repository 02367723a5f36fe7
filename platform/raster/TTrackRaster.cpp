// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/raster/TTrackRaster.h"

#include <algorithm>

#include "platform/raster/LineWalk.h"
#include "platform/raster/TBitmap.h"

void TTrackRaster::Follow(const TBitmap& bitmap, std::span<const TPoint> track)
{
    // Any change of bitmap object, size or stride, or a shorter track, discards every recorded
    // pixel. Otherwise only the lines after the recorded points are added.
    if (&bitmap != bitmap_ || bitmap.Width() != width_ || bitmap.Height() != height_ || bitmap.Stride() != stride_ ||
        track.size() < points_) {
        bitmap_ = &bitmap;
        width_ = bitmap.Width();
        height_ = bitmap.Height();
        stride_ = bitmap.Stride();
        points_ = 0;
        // One bit per pixel, rounded up to whole 64-bit words: a 10×10 bitmap takes 100 bits, so 2
        // words.
        covered_.assign((size_t(width_) * size_t(height_) + 63) / 64, 0);
        offsets_.clear();
        bounds_ = TRect{};
    }
    // The first line runs from track[0] to itself and paints nothing.
    for (size_t i = std::max<size_t>(points_, 1); i < track.size(); ++i)
        AddLine(track[i - 1], track[i]);
    // The next call resumes from the last point, drawing the line from it to the first new point.
    points_ = track.size();
}

void TTrackRaster::AddLine(TPoint from, TPoint to)
{
    // The box's right and bottom are the last pixel's coordinates, not one past them.
    const PixelBox box{0, 0, int64_t(width_) - 1, int64_t(height_) - 1};
    WalkLine(from.x, from.y, to.x, to.y, box, [&](int64_t x, int64_t y, int64_t) {
        const size_t bit = size_t(y) * size_t(width_) + size_t(x);
        uint64_t& word = covered_[bit / 64];
        const uint64_t mask = uint64_t(1) << (bit % 64);
        // Each pixel already covered stops here, so offsets_ lists every pixel once.
        if (word & mask)
            return;
        word |= mask;
        const TRect pixel{int32_t(x), int32_t(y), int32_t(x) + 1, int32_t(y) + 1};
        bounds_ = bounds_.IsEmpty()
            ? pixel
            : TRect{std::min(bounds_.Left, pixel.Left), std::min(bounds_.Top, pixel.Top),
                    std::max(bounds_.Right, pixel.Right), std::max(bounds_.Bottom, pixel.Bottom)};
        // Rows are stored bottom-up.
        offsets_.push_back(uint32_t((int64_t(height_) - 1 - y) * stride_ + 3 * x));
    });
}

void TTrackRaster::Paint(TBitmap& bitmap, std::span<const TPoint> track, TColor color)
{
    Follow(bitmap, track);
    uint8_t* bits = bitmap.Bits();
    // Without pixel memory nothing is painted, but the lines stay recorded for the next call.
    if (bits == nullptr)
        return;
    const uint8_t blue = color.Blue(), green = color.Green(), red = color.Red();
    // Every covered pixel is written on every call, not only the new ones, so the whole track
    // takes the current colour.
    for (const uint32_t offset : offsets_) {
        uint8_t* p = bits + offset;
        p[0] = blue;
        p[1] = green;
        p[2] = red;
    }
    if (!bounds_.IsEmpty())
        bitmap.Changed({bounds_});
}

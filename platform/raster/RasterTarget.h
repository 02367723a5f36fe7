// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <algorithm>

#include "platform/raster/TBitmap.h"

// A colour ready to store: the bitmap's byte order.
struct Bgr {
    uint8_t b = 0;
    uint8_t g = 0;
    uint8_t r = 0;
};

inline Bgr ToBgr(TColor color)
{
    if (color.IsSystem())
        color = ResolveColor(color);
    return {color.Blue(), color.Green(), color.Red()};
}

// Direct pixel access for the rasterisers. Callers clip: every coordinate
// passed in lies inside the bitmap.
class RasterTarget {
public:
    explicit RasterTarget(TBitmap& bitmap)
        : bottomRow_(bitmap.Bits()), stride_(bitmap.Stride()), width_(bitmap.Width()), height_(bitmap.Height())
    {
    }

    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    int32_t Stride() const { return stride_; }
    bool Contains(int64_t x, int64_t y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }

    uint8_t* Row(int32_t y) const { return bottomRow_ + ptrdiff_t(height_ - 1 - y) * stride_; }

    void Put(int32_t x, int32_t y, Bgr c) const
    {
        uint8_t* p = Row(y) + ptrdiff_t(x) * 3;
        p[0] = c.b;
        p[1] = c.g;
        p[2] = c.r;
    }

    // Pixels from..to-1 of row y.
    void FillSpan(int32_t y, int32_t from, int32_t to, Bgr c) const
    {
        uint8_t* p = Row(y) + ptrdiff_t(from) * 3;
        if (to <= from)
            return;
        const size_t bytes = size_t(to - from) * 3;
        if (c.b == c.g && c.g == c.r) {
            std::memset(p, c.b, bytes);
            return;
        }
        // The first pixels by hand, then the pattern doubled by copies.
        const size_t start = std::min<size_t>(bytes, 48);
        for (size_t i = 0; i < start; i += 3) {
            p[i] = c.b;
            p[i + 1] = c.g;
            p[i + 2] = c.r;
        }
        for (size_t done = start; done < bytes;) {
            const size_t chunk = std::min(done, bytes - done);
            std::memcpy(p + done, p, chunk);
            done += chunk;
        }
    }

    void Invert(int32_t x, int32_t y) const
    {
        uint8_t* p = Row(y) + ptrdiff_t(x) * 3;
        p[0] ^= 0xFF;
        p[1] ^= 0xFF;
        p[2] ^= 0xFF;
    }

private:
    uint8_t* bottomRow_;
    int32_t stride_;
    int32_t width_;
    int32_t height_;
};

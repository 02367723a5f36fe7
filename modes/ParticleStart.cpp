// SPDX-License-Identifier: GPL-3.0-or-later
#include "modes/ParticleStart.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "modes/Brightness.h"
#include "platform/raster/TBitmap.h"

namespace {

constexpr int32_t kBoxHalf = 2;  // the particle: 5 x 5
constexpr int32_t kSurroundHalf = 7;  // its surroundings: 15 x 15

}  // namespace

TPoint FindDarkestPixel(const TBitmap& frame, const TRect& rect, int32_t* darkness)
{
    int32_t best = 1024;
    TPoint found{rect.Left, rect.Top};
    for (int64_t x = rect.Left; x < rect.Right; ++x) {
        for (int64_t y = rect.Top; y < rect.Bottom; ++y) {
            const int32_t s = Brightness(frame, int32_t(x), int32_t(y));
            if (s < best) {
                best = s;
                found = TPoint{int32_t(x), int32_t(y)};
            }
        }
    }
    if (darkness != nullptr)
        *darkness = std::min(best, kOutsideBrightness);
    return found;
}

TPoint FindParticleStart(const TBitmap& frame, const TRect& rect)
{
    int32_t darkest = 0;
    const TPoint pixel = FindDarkestPixel(frame, rect, &darkest);
    const TRect inside{std::max(rect.Left, 0), std::max(rect.Top, 0), std::min(rect.Right, frame.Width()),
                       std::min(rect.Bottom, frame.Height())};
    if (darkest >= kOutsideBrightness || inside.IsEmpty())
        return pixel;

    // Summed-area table of the brightness over `inside`, with a zero row and column.
    const int64_t w = int64_t(inside.Right) - inside.Left, h = int64_t(inside.Bottom) - inside.Top;
    std::vector<int64_t> sums(size_t((w + 1) * (h + 1)), 0);
    const auto at = [&](int64_t x, int64_t y) -> int64_t& { return sums[size_t(y * (w + 1) + x)]; };
    for (int64_t y = 0; y < h; ++y)
        for (int64_t x = 0; x < w; ++x)
            at(x + 1, y + 1) = Brightness(frame, int32_t(inside.Left + x), int32_t(inside.Top + y)) + at(x, y + 1) +
                at(x + 1, y) - at(x, y);
    // The dip of the box around each pixel below the mean of the surrounding
    // square: the box's pixels inside the frame less that mean, over the box's
    // full area (a pixel outside the frame counts as background). A slowly
    // varying background (fringes, uneven light) cancels, a particle does not.
    const auto sum = [&](int64_t x, int64_t y, int64_t half, int64_t& count) {
        const int64_t x0 = std::max<int64_t>(x - half, 0), x1 = std::min<int64_t>(x + half + 1, w);
        const int64_t y0 = std::max<int64_t>(y - half, 0), y1 = std::min<int64_t>(y + half + 1, h);
        count = (x1 - x0) * (y1 - y0);
        return double(at(x1, y1) - at(x0, y1) - at(x1, y0) + at(x0, y0));
    };
    const auto dip = [&](int64_t x, int64_t y) {
        int64_t boxCount = 0, surroundCount = 0;
        const double box = sum(x, y, kBoxHalf, boxCount);
        const double background = sum(x, y, kSurroundHalf, surroundCount) / double(surroundCount);
        return box - double(boxCount) * background;
    };
    double best = INFINITY;
    TPoint centre{inside.Left, inside.Top};
    for (int64_t x = 0; x < w; ++x) {
        for (int64_t y = 0; y < h; ++y) {
            const double score = dip(x, y);
            if (score < best) {
                best = score;
                centre = TPoint{int32_t(inside.Left + x), int32_t(inside.Top + y)};
            }
        }
    }
    const TRect box{std::max(centre.x - kBoxHalf, inside.Left), std::max(centre.y - kBoxHalf, inside.Top),
                    std::min(centre.x + kBoxHalf + 1, inside.Right), std::min(centre.y + kBoxHalf + 1, inside.Bottom)};
    return FindDarkestPixel(frame, box);
}

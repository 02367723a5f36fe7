// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/video/ReferenceKernels.h"

#include <algorithm>
#include <cmath>

namespace Reference {

void SmoothHorizontally(uint8_t* data, int32_t width, int32_t height, int32_t stride, size_t byteCount, int32_t period)
{
    // Runs period + 1 in-place passes of a 1-2-1 filter over the 3-byte pixels of each row. Each
    // pass reads the left neighbour as already updated in that pass, and the first and last pixel
    // of a row never change. For example, left 0, centre 4 and right 8 give (0 + 8 + 8) >> 2 = 4.
    // The 64-bit counter keeps period + 1 from overflowing when period is INT32_MAX.
    for (int64_t pass = 0; pass < int64_t(period) + 1; ++pass)
        for (int32_t r = 0; r < height; ++r) {
            uint8_t* row = data + size_t(r) * size_t(stride);
            // A row is skipped whole when its 3 * width pixel bytes would end past byteCount; rows
            // before it are still filtered.
            if (size_t(r) * size_t(stride) + 3 * size_t(width) > byteCount)
                continue;
            for (int32_t x = 1; x <= width - 2; ++x)
                for (int c = 0; c < 3; ++c) {
                    const int left = row[3 * (x - 1) + c];
                    const int centre = row[3 * x + c];
                    const int right = row[3 * (x + 1) + c];
                    row[3 * x + c] = uint8_t((left + 2 * centre + right) >> 2);
                }
        }
}

void SmoothInTime(uint8_t* newFrame, const uint8_t* oldFrame, size_t count, int32_t period)
{
    if (period < 1)
        period = 1;
    // Period 4 gives k = 0.75 for the old frame and 0.25 for the new one. Each weighted byte is
    // rounded separately before summing, so new 10 and old 10 give nearbyint(2.5) = 2 plus
    // nearbyint(7.5) = 8, which is 10. Period 1 leaves the new frame as it was.
    const double k = 1 - 1.0 / period;
    const double newWeight = 1 - k;
    // nearbyint rounds halves to even in the default rounding mode.
    for (size_t i = 0; i < count; ++i) {
        const double sum = std::nearbyint(newWeight * newFrame[i]) + std::nearbyint(k * oldFrame[i]);
        newFrame[i] = uint8_t(std::min(sum, 255.0));
    }
}

// Each entry is the unrounded mean of a pixel's three bytes, for example (1 + 2 + 4) / 3.0 = 2.33.
void RowIntensity(const uint8_t* row, int32_t width, double* profile)
{
    for (int32_t x = 0; x < width; ++x)
        profile[x] = (row[3 * x] + row[3 * x + 1] + row[3 * x + 2]) / 3.0;
}

void MeanIntensity(const uint8_t* bits, int32_t width, int32_t height, int32_t stride, double* profile)
{
    for (int32_t x = 0; x < width; ++x)
        profile[x] = 0;
    // The sums run over every row at its stride, so padding bytes after 3 * width in a row are
    // never read.
    for (int32_t r = 0; r < height; ++r) {
        const uint8_t* row = bits + size_t(r) * size_t(stride);
        for (int32_t x = 0; x < width; ++x)
            profile[x] += (row[3 * x] + row[3 * x + 1] + row[3 * x + 2]) / 3.0;
    }
    for (int32_t x = 0; x < width; ++x)
        profile[x] /= height;
}

}  // namespace Reference

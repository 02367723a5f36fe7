// SPDX-License-Identifier: GPL-3.0-or-later
// The frame kernels in plain C++: for processors without the vector sets, for
// rows too short for a vector block, and for periods no vector form fits.
#include <array>
#include <cstring>

#include "video/FrameKernelsIsa.h"

namespace {

// One pass over one row; returns whether it changed a byte.
bool SmoothRowPass(uint8_t* row, int32_t width)
{
    bool changed = false;
    const size_t end = 3 * (size_t(width) - 1);
    for (size_t i = 3; i < end; ++i) {
        const uint8_t value = uint8_t((row[i - 3] + 2 * row[i] + row[i + 3]) >> 2);
        changed = changed || value != row[i];
        row[i] = value;
    }
    return changed;
}

// The brightness of every byte sum 0..765, as the division gives it.
const std::array<double, 766>& Thirds()
{
    static const std::array<double, 766> thirds = [] {
        std::array<double, 766> t{};
        for (size_t s = 0; s < t.size(); ++s)
            t[s] = double(s) / 3;
        return t;
    }();
    return thirds;
}

}  // namespace

namespace FrameKernelsIsa {

void SmoothRowsPortable(const uint8_t* from, ptrdiff_t fromStride, uint8_t* to, ptrdiff_t toStride, int32_t width,
                        size_t rows, int32_t passes)
{
    for (size_t r = 0; r < rows; ++r) {
        const uint8_t* in = from + ptrdiff_t(r) * fromStride;
        uint8_t* row = to + ptrdiff_t(r) * toStride;
        if (row != in)
            std::memcpy(row, in, 3 * size_t(width));
        for (int32_t pass = 0; pass < passes && SmoothRowPass(row, width); ++pass) {}
    }
}

void BlendPortable(const uint8_t* newFrame, const uint8_t* oldFrame, size_t count, const TTimeAveragePlan& plan,
                   uint8_t* out)
{
    for (size_t i = 0; i < count; ++i) {
        const unsigned sum = plan.NewTerm[newFrame[i]] + plan.OldTerm[oldFrame[i]];
        out[i] = uint8_t(sum > 255 ? 255 : sum);
    }
}

void RowIntensityPortable(const uint8_t* row, int32_t width, double* profile)
{
    const auto& thirds = Thirds();
    for (int32_t x = 0; x < width; ++x) {
        const uint8_t* p = row + 3 * size_t(x);
        profile[x] = thirds[p[0] + p[1] + p[2]];
    }
}

void AddRowIntensitiesPortable(const uint8_t* bits, int32_t width, int32_t rows, int32_t stride, double* profile)
{
    const auto& thirds = Thirds();
    for (int32_t r = 0; r < rows; ++r) {
        const uint8_t* row = bits + size_t(r) * size_t(stride);
        for (int32_t x = 0; x < width; ++x) {
            const uint8_t* p = row + 3 * size_t(x);
            profile[x] += thirds[p[0] + p[1] + p[2]];
        }
    }
}

namespace {

void SmoothRowsWithoutRoom(const uint8_t* from, ptrdiff_t fromStride, uint8_t* to, ptrdiff_t toStride, int32_t width,
                           size_t rows, int32_t passes, uint8_t*, uint8_t*)
{
    SmoothRowsPortable(from, fromStride, to, toStride, width, rows, passes);
}

}  // namespace

const TFrameKernels PortableKernels{0, SmoothRowsWithoutRoom, BlendPortable, RowIntensityPortable,
                                    AddRowIntensitiesPortable};

}  // namespace FrameKernelsIsa

// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/capture/v4l2/JpegYccRows.h"

#include "platform/cpu/CpuIsa.h"

namespace {

inline uint8_t Clip(int32_t value)
{
    // Keeps 0 to 255, the clip() of the colour formula.
    return uint8_t(value < 0 ? 0 : value > 255 ? 255 : value);
}

inline int32_t ColumnSum(const uint8_t* near, const uint8_t* far, int32_t i)
{
    // For example, near 100 and far 80 give 380, four times the vertical blend 95.
    return 3 * int32_t(near[i]) + int32_t(far[i]);
}

// The upsampled chroma sample of output pixel x.
inline int32_t Upsampled(const uint8_t* near, const uint8_t* far, const JpegYccRows::TChroma& chroma, int32_t x)
{
    const int32_t i = x / 2;
    // At either end of the row the sample's own index stands in for the missing neighbour, which
    // repeats the end column sum.
    const int32_t neighbour = x % 2 == 0 ? (i > 0 ? i - 1 : 0) : (i + 1 < chroma.Width ? i + 1 : i);
    const int32_t bias = x % 2 == 0 ? chroma.Left : chroma.Right;
    // Continuing the example with 4:2:0's left bias of 8 and equal neighbouring sums, (3 * 380 +
    // 380 + 8) >> 4 = 95.
    return (3 * ColumnSum(near, far, i) + ColumnSum(near, far, neighbour) + bias) >> 4;
}

}  // namespace

void JpegYccRows::PixelsPortable(const uint8_t* luma, const TChroma& chroma, uint8_t* bgr, int32_t first, int32_t last)
{
    for (int32_t x = first; x < last; ++x) {
        const int32_t y = luma[x];
        // Centres the chroma on zero. With Cb = 128, b is 0 and blue is Y + (32768 >> 16) = Y.
        const int32_t b = Upsampled(chroma.CbNear, chroma.CbFar, chroma, x) - 128;
        const int32_t r = Upsampled(chroma.CrNear, chroma.CrFar, chroma, x) - 128;
        uint8_t* out = bgr + 3 * x;
        out[0] = Clip(y + ((116130 * b + 32768) >> 16));
        out[1] = Clip(y + ((-22554 * b - 46802 * r + 32768) >> 16));
        out[2] = Clip(y + ((91881 * r + 32768) >> 16));
    }
}

void JpegYccRows::RowPortable(const uint8_t* luma, const TChroma& chroma, uint8_t* bgr, int32_t width)
{
    // The whole row by the plain loop, which the AVX2 kernel also uses for rows too short for a
    // step.
    PixelsPortable(luma, chroma, bgr, 0, width);
}

const JpegYccRows::TKernels JpegYccRows::PortableKernels{&RowPortable};

const JpegYccRows::TKernels& JpegYccRows::Active()
{
    static constexpr TIsaTables<TKernels> tables
    {
        &PortableKernels,
#if defined(__x86_64__) || defined(__i386__)
            nullptr, &Avx2Kernels, &Avx512VlKernels
#endif
    };
    return ActiveKernels(tables);
}

bool JpegYccRows::ActiveIsVector()
{
    // The check compares addresses, so any table other than the portable one counts as vector.
    return &Active() != &PortableKernels;
}

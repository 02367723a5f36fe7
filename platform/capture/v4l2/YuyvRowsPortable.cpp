// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/capture/v4l2/YuyvRows.h"

#include "platform/cpu/CpuIsa.h"

namespace {

// Every kernel must clip to 0 .. 255 the same way, so that each instruction set gives the same
// bytes as this loop.
inline uint8_t Clip(int32_t value)
{
    return uint8_t(value < 0 ? 0 : value > 255 ? 255 : value);
}

inline void Pixel(int32_t y, int32_t blue, int32_t green, int32_t red, uint8_t* out)
{
    out[0] = Clip(y + blue);
    out[1] = Clip(y - green);
    out[2] = Clip(y + red);
}

}  // namespace

void YuyvRows::RowPortable(const uint8_t* yuyv, uint8_t* bgr, int32_t width)
{
    // Each step turns one pair, 4 bytes in, into 6 bytes out. With width 5 the loop runs at x = 0,
    // 2 and 4, and the last step writes only its first pixel, so 15 bytes are written.
    for (int32_t x = 0; x < width; x += 2, yuyv += 4, bgr += 6) {
        const int32_t du = int32_t(yuyv[1]) - 128;
        const int32_t dv = int32_t(yuyv[3]) - 128;
        // The shifts round down: du = -1 gives (-129) >> 6 = -3, not -2.
        const int32_t blue = (129 * du) >> 6;
        const int32_t green = (3 * du + 6 * dv) >> 3;
        const int32_t red = (3 * dv) >> 1;
        Pixel(yuyv[0], blue, green, red, bgr);
        if (x + 1 < width)
            Pixel(yuyv[2], blue, green, red, bgr + 3);
    }
}

const YuyvRows::TKernels YuyvRows::PortableKernels{&RowPortable};

const YuyvRows::TKernels& YuyvRows::Active()
{
    // Entries are for portable code and SSSE3. ActiveKernels picks the one for the processor in
    // use, and the two later slots are left null here.
    static constexpr TIsaTables<TKernels> tables
    {
        &PortableKernels,
#if defined(__x86_64__) || defined(__i386__)
            &Ssse3Kernels, nullptr, nullptr
#endif
    };
    return ActiveKernels(tables);
}

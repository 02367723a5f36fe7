// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/capture/recording/FrameConversion.h"

#include "platform/capture/FrameLayout.h"

#include <algorithm>
#include <cstring>

namespace {

// Assembles one sample from two bytes: when bigEndian the first byte is the high byte, else the
// second is.
inline uint16_t Load16(const uint8_t* p, bool bigEndian)
{
    return bigEndian ? uint16_t(p[0] << 8 | p[1]) : uint16_t(p[1] << 8 | p[0]);
}

// The sample offsets are template arguments, so each common layout gets its own loop with fixed
// offsets. Source row y is written to frame row Height - 1 - y: with Height 240, source row 0
// lands in frame row 239.
template <int Step, int Red, int Green, int Blue>
void Rows8(const uint8_t* source, ptrdiff_t stride, TFrameSize size, uint8_t* frame)
{
    const size_t frameStride = size_t(FrameStride(size.Width));
    for (int32_t y = 0; y < size.Height; ++y) {
        const uint8_t* in = source + ptrdiff_t(y) * stride;
        uint8_t* out = frame + size_t(size.Height - 1 - y) * frameStride;
        for (int32_t x = 0; x < size.Width; ++x, in += Step, out += 3) {
            out[0] = in[Blue];
            out[1] = in[Green];
            out[2] = in[Red];
        }
    }
}

// BGR rows are the frame's rows already: copied as they are, bottom row first.
void CopyRows(const uint8_t* source, ptrdiff_t stride, TFrameSize size, uint8_t* frame)
{
    const size_t frameStride = size_t(FrameStride(size.Width));
    for (int32_t y = 0; y < size.Height; ++y)
        std::memcpy(frame + size_t(size.Height - 1 - y) * frameStride, source + ptrdiff_t(y) * stride,
                    size_t(size.Width) * 3);
}

// Same loop as Rows8, but with the offsets read from `layout` at run time, for layouts no
// specialised loop matches (kRgbx, for one).
void GenericRows8(const uint8_t* source, ptrdiff_t stride, TSampleLayout layout, TFrameSize size, uint8_t* frame)
{
    const size_t frameStride = size_t(FrameStride(size.Width));
    for (int32_t y = 0; y < size.Height; ++y) {
        const uint8_t* in = source + ptrdiff_t(y) * stride;
        uint8_t* out = frame + size_t(size.Height - 1 - y) * frameStride;
        for (int32_t x = 0; x < size.Width; ++x, in += layout.Step, out += 3) {
            out[0] = in[layout.Blue];
            out[1] = in[layout.Green];
            out[2] = in[layout.Red];
        }
    }
}

}  // namespace

void Samples8ToFrame(const uint8_t* source, ptrdiff_t stride, TSampleLayout layout, TFrameSize size, uint8_t* frame)
{
    // A layout matches only when all four fields are equal. Grey has all offsets 0, so Rows8
    // copies its one sample into blue, green and red.
    const auto is = [&](TSampleLayout l) {
        return layout.Step == l.Step && layout.Red == l.Red && layout.Green == l.Green && layout.Blue == l.Blue;
    };
    if (is(kGrey))
        Rows8<1, 0, 0, 0>(source, stride, size, frame);
    else if (is(kBgr))
        CopyRows(source, stride, size, frame);
    else if (is(kRgb))
        Rows8<3, 0, 1, 2>(source, stride, size, frame);
    else if (is(kBgrx))
        Rows8<4, 2, 1, 0>(source, stride, size, frame);
    else
        GenericRows8(source, stride, layout, size, frame);
}

void Samples16ToFrame(const uint8_t* source, ptrdiff_t stride, TSampleLayout layout, bool bigEndian, int32_t shift,
                      TFrameSize size, uint8_t* frame)
{
    const size_t frameStride = size_t(FrameStride(size.Width));
    // Shift first, then clip. With shift 4, a sample of 4095 gives 255, and 5000 gives 312, which
    // is clipped to 255.
    const auto reduce = [&](const uint8_t* sample) {
        return uint8_t(std::min(Load16(sample, bigEndian) >> shift, 255));
    };
    for (int32_t y = 0; y < size.Height; ++y) {
        const uint8_t* in = source + ptrdiff_t(y) * stride;
        uint8_t* out = frame + size_t(size.Height - 1 - y) * frameStride;
        // Each sample is two bytes, so a pixel spans 2 * Step bytes and an offset of n lies 2 * n
        // bytes in.
        for (int32_t x = 0; x < size.Width; ++x, in += 2 * layout.Step, out += 3) {
            out[0] = reduce(in + 2 * layout.Blue);
            out[1] = reduce(in + 2 * layout.Green);
            out[2] = reduce(in + 2 * layout.Red);
        }
    }
}

// Reads the red, green and blue offsets of every pixel; for grey all three are the same sample,
// read three times.
uint16_t LargestSample16(const uint8_t* source, ptrdiff_t stride, TSampleLayout layout, bool bigEndian, TFrameSize size)
{
    uint16_t largest = 0;
    for (int32_t y = 0; y < size.Height; ++y) {
        const uint8_t* in = source + ptrdiff_t(y) * stride;
        for (int32_t x = 0; x < size.Width; ++x, in += 2 * layout.Step)
            for (int32_t offset : {layout.Red, layout.Green, layout.Blue})
                largest = std::max(largest, Load16(in + 2 * offset, bigEndian));
    }
    return largest;
}

// The smallest shift that brings `largest` to 255 or below: 4095 needs 4 (4095 >> 4 = 255), 65535
// needs 8, and 255 or less needs 0.
int32_t ShiftFor16Bit(uint16_t largest)
{
    int32_t shift = 0;
    while ((largest >> shift) > 255)
        ++shift;
    return shift;
}

void TDeepSamples::Keep(const uint8_t* source, ptrdiff_t stride, TSampleLayout layout, bool bigEndian, TFrameSize size)
{
    // Grey is recognised by equal offsets. Unlike the frame, the kept samples run top row first.
    const bool grey = layout.Red == layout.Green && layout.Green == layout.Blue;
    Channels = grey ? 1 : 3;
    // Sized exactly for the loop below, so `out` ends one past the last element.
    Samples.resize(size_t(size.Width) * size_t(size.Height) * size_t(Channels));
    uint16_t* out = Samples.data();
    for (int32_t y = 0; y < size.Height; ++y) {
        const uint8_t* in = source + ptrdiff_t(y) * stride;
        for (int32_t x = 0; x < size.Width; ++x, in += 2 * layout.Step) {
            *out++ = Load16(in + 2 * layout.Red, bigEndian);
            if (!grey) {
                *out++ = Load16(in + 2 * layout.Green, bigEndian);
                *out++ = Load16(in + 2 * layout.Blue, bigEndian);
            }
        }
    }
}

void TDeepSamples::Clear()
{
    Samples.clear();
    Channels = 0;
}

// The view points into Samples, so a later Keep (which may resize) or Clear leaves it invalid.
TDeepFrame TDeepSamples::View() const
{
    if (Samples.empty())
        return {};
    return {Samples.data(), Channels, 16};
}

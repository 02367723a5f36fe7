// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The JPEG colour row (JpegYccRows.h) on a vector register R, which the file
// of each instruction set defines: R::Chroma chroma samples and twice as many
// pixels a step, in 16-bit lanes, the 128-bit lanes of R side by side. Include
// it only in those files: everything here has internal linkage, so that a
// function compiled for one set is never picked by the linker for another.
//
// R provides: V; Chroma; Widen (R::Chroma bytes to 16-bit lanes); Load (the
// register's bytes); Zero; Splat16; Splat32; Add16; Sub16; ShiftRight16<n>
// (logical); ShiftArith16<n>; ShiftArith32<n>; MulHigh16 (signed);
// MulHighRounded16 (pmulhrsw);
// MultiplyAdd16 (pmaddwd); Add32; UnpackLow8/16 and UnpackHigh8/16 (within
// 128-bit lanes); Packs32; PackUnsigned16; Shuffle8 (pshufb); Or3; Table16
// (a 16-byte table in every 128-bit lane); StoreLanes (128-bit lane k to
// byte 48 k).
#include "platform/capture/v4l2/BgrInterleave.h"
#include "platform/capture/v4l2/JpegYccRows.h"

#include <cstddef>
#include <cstdint>

namespace {

// The column sums 3 near + far of R::Chroma chroma samples.
template <class R>
inline typename R::V ColumnSums(const uint8_t* near, const uint8_t* far)
{
    const typename R::V n = R::Widen(near);
    return R::Add16(R::Add16(n, R::Add16(n, n)), R::Widen(far));
}

// The upsampled chroma of 2 R::Chroma pixels from the samples at `near` and
// `far` (reading one sample before and after them), in the order the bytes of
// a register unpack to 16-bit lanes: pixels 16 k .. 16 k + 7 in 128-bit lane k
// of `Low`, 16 k + 8 .. 16 k + 15 in that of `High`.
template <class R>
struct TUpsampled {
    typename R::V Low, High;
};

template <class R>
inline TUpsampled<R> Upsample(const uint8_t* near, const uint8_t* far, typename R::V left, typename R::V right)
{
    const typename R::V centre = ColumnSums<R>(near, far);
    const typename R::V thrice = R::Add16(centre, R::Add16(centre, centre));
    const typename R::V even =
        R::template ShiftRight16<4>(R::Add16(R::Add16(thrice, ColumnSums<R>(near - 1, far - 1)), left));
    const typename R::V odd =
        R::template ShiftRight16<4>(R::Add16(R::Add16(thrice, ColumnSums<R>(near + 1, far + 1)), right));
    return {R::UnpackLow16(even, odd), R::UnpackHigh16(even, odd)};
}

// (f r + 32768) >> 16 for 16-bit r with |2 r| < 2^15 and |f| < 2^15: the high
// half of 2 r f is (2 r f) >> 16, and halving it rounded down adds the 32768.
template <class R>
inline typename R::V ScaledRounded(typename R::V r, int16_t f)
{
    const typename R::V high = R::MulHigh16(R::Add16(r, r), R::Splat16(f));
    return R::template ShiftArith16<1>(R::Add16(high, R::Splat16(1)));
}

template <class R>
struct TChannels {
    typename R::V Blue, Green, Red;
};

// Blue, green and red in 16-bit lanes from luma and upsampled chroma. The
// factors above 2^15 are split: 116130 = 2 * 65536 - 14942,
// -46802 = -65536 + 18734, 91881 = 65536 + 26345.
template <class R>
inline TChannels<R> Colour(typename R::V luma, typename R::V cb, typename R::V cr)
{
    using V = typename R::V;
    const V centre = R::Splat16(128);
    const V b = R::Sub16(cb, centre);
    const V r = R::Sub16(cr, centre);
    // (-14942 b + 32768) >> 16 is (-7471 b + 16384) >> 15, pmulhrsw's rounding.
    const V blue = R::Add16(R::Add16(b, b), R::MulHighRounded16(b, R::Splat16(-7471)));
    const V red = R::Add16(r, ScaledRounded<R>(r, 26345));
    // Green in 32-bit lanes: -22554 b + 18734 r of each (b, r) pair.
    const V factors = R::Splat32(int32_t((uint32_t(18734) << 16) | uint16_t(-22554)));
    const V half = R::Splat32(32768);
    const V greenLow = R::template ShiftArith32<16>(R::Add32(R::MultiplyAdd16(R::UnpackLow16(b, r), factors), half));
    const V greenHigh = R::template ShiftArith32<16>(R::Add32(R::MultiplyAdd16(R::UnpackHigh16(b, r), factors), half));
    const V green = R::Sub16(R::Packs32(greenLow, greenHigh), r);
    return {R::Add16(luma, blue), R::Add16(luma, green), R::Add16(luma, red)};
}

// The bytes of 2 R::Chroma pixels, 128-bit lane k of each channel holding
// pixels 16 k .. 16 k + 15, which make bytes 48 k .. 48 k + 47.
template <class R>
inline void Store(typename R::V blue, typename R::V green, typename R::V red, uint8_t* bgr)
{
    for (size_t part = 0; part < 3; ++part) {
        const typename R::V out = R::Or3(R::Shuffle8(blue, R::Table16(kInterleaveMasks[3 * part].data())),
                                         R::Shuffle8(green, R::Table16(kInterleaveMasks[3 * part + 1].data())),
                                         R::Shuffle8(red, R::Table16(kInterleaveMasks[3 * part + 2].data())));
        R::StoreLanes(out, bgr + 16 * part);
    }
}

// Pixels 2 i .. 2 i + 2 R::Chroma - 1, from chroma samples i - 1 .. i + R::Chroma.
// Inlined, so that the registers are not passed through memory.
template <class R>
[[gnu::always_inline]] inline void Step(const uint8_t* luma, const JpegYccRows::TChroma& chroma, int32_t i,
                                        typename R::V left, typename R::V right, uint8_t* bgr)
{
    const TUpsampled<R> cb = Upsample<R>(chroma.CbNear + i, chroma.CbFar + i, left, right);
    const TUpsampled<R> cr = Upsample<R>(chroma.CrNear + i, chroma.CrFar + i, left, right);
    const typename R::V y = R::Load(luma + 2 * i);
    const TChannels<R> low = Colour<R>(R::UnpackLow8(y, R::Zero()), cb.Low, cr.Low);
    const TChannels<R> high = Colour<R>(R::UnpackHigh8(y, R::Zero()), cb.High, cr.High);
    // The saturating packs clip to 0 .. 255 and put pixels 16 k .. 16 k + 15
    // in 128-bit lane k.
    Store<R>(R::PackUnsigned16(low.Blue, high.Blue), R::PackUnsigned16(low.Green, high.Green),
             R::PackUnsigned16(low.Red, high.Red), bgr + 6 * i);
}

// The steps need a chroma sample before and after theirs: they start at
// sample 1, and the last one ends at sample Width - 2, overlapping the one
// before it; the end samples' pixels go through the plain loop. A row too
// short for a step goes to `shorter`.
template <class R>
inline void Row(const uint8_t* luma, const JpegYccRows::TChroma& chroma, uint8_t* bgr, int32_t width,
                JpegYccRows::TRow shorter)
{
    const int32_t last = chroma.Width - R::Chroma - 1;
    if (last < 1 || 2 * (last + R::Chroma) > width) {
        shorter(luma, chroma, bgr, width);
        return;
    }
    const JpegYccRows::TChroma rows = chroma;  // kept in registers, apart from the stores
    const typename R::V left = R::Splat16(int16_t(rows.Left));
    const typename R::V right = R::Splat16(int16_t(rows.Right));
    for (int32_t i = 1; i < last; i += R::Chroma)
        Step<R>(luma, rows, i, left, right, bgr);
    Step<R>(luma, rows, last, left, right, bgr);
    JpegYccRows::PixelsPortable(luma, rows, bgr, 0, 2);
    JpegYccRows::PixelsPortable(luma, rows, bgr, 2 * (last + R::Chroma), width);
}

}  // namespace

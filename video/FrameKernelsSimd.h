// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The vector kernels, written once over a register type T (SSSE3 or AVX2) and
// compiled in each instruction set's own file. Everything here has internal
// linkage and uses no library templates: a function compiled for AVX2 must never
// be shared with, and picked by the linker for, code that runs without it.
#include <cstddef>
#include <cstdint>

#include "video/TimeAveragePlan.h"

namespace {

// ---- Transposition -------------------------------------------------------

// Round S of the 16 x 16 byte transpose inside each 128-bit lane: pairs of row
// groups are interleaved in units of 8 << S bits.
template <class T, int S>
inline void TransposeRound(const typename T::V* in, typename T::V* out)
{
    constexpr int chunks = 1 << S;
    constexpr int pairs = 8 >> S;
    for (int g = 0; g < pairs; ++g)
        for (int j = 0; j < chunks; ++j) {
            const auto a = in[2 * g * chunks + j];
            const auto b = in[(2 * g + 1) * chunks + j];
            out[2 * g * chunks + 2 * j] = T::template UnpackLo<S>(a, b);
            out[2 * g * chunks + 2 * j + 1] = T::template UnpackHi<S>(a, b);
        }
}

// v[i] byte j of each lane becomes v[j] byte i of that lane, for 16 registers.
template <class T>
inline void TransposeLanes16(typename T::V* v)
{
    typename T::V t[16];
    TransposeRound<T, 0>(v, t);
    TransposeRound<T, 1>(t, v);
    TransposeRound<T, 2>(v, t);
    TransposeRound<T, 3>(t, v);
}

// ---- Horizontal smoothing ------------------------------------------------
//
// A block of T::Lanes rows is held as one register per byte column (column b
// at cols + b * Lanes), complemented: there the step 255 - ((a + 2m + c) >> 2)
// is avg(avg(~a, ~c), ~m) with the byte average that rounds up.
// Rows move in and out in tiles of T::Lanes columns, transposed within the
// 128-bit lanes. Going out, T::LoadColumns gathers the 16-row pieces of two
// columns into one register, which the transpose turns into 16 rows of the
// tile, whole registers wide.

// A tile that runs past the row end works on copies of the row ends.
template <size_t L>
struct TailRows {
    uint8_t bytes[L][L] = {};
    uint8_t* rows[L];
    TailRows(const uint8_t* const* from, size_t at, size_t count)
    {
        for (size_t i = 0; i < L; ++i) {
            rows[i] = bytes[i];
            for (size_t k = 0; k < count; ++k)
                bytes[i][k] = from[i][at + k];
        }
    }
    void CopyBack(uint8_t* const* to, size_t at, size_t count) const
    {
        for (size_t i = 0; i < L; ++i)
            for (size_t k = 0; k < count; ++k)
                to[i][at + k] = bytes[i][k];
    }
};

// Tile c..c + Lanes of the block's rows into the columns, 16 columns at a
// time: each lane takes 16 bytes of its own rows, so that after the transpose
// within the lanes every register is one whole column.
template <class T>
void TileIn(const uint8_t* const* rows, size_t rowBytes, uint8_t* cols, size_t c)
{
    constexpr size_t L = T::Lanes;
    const auto move = [&](const uint8_t* const* from, size_t at) {
        const auto ones = T::Splat8(0xFF);
        for (size_t piece = 0; piece < L; piece += 16) {
            typename T::V tile[16];
            for (size_t i = 0; i < 16; ++i)
                tile[i] = T::Xor(T::LoadRowPieces(from, i, at + piece), ones);
            TransposeLanes16<T>(tile);
            for (size_t k = 0; k < 16; ++k)
                T::Store(cols + (c + piece + k) * L, tile[k]);
        }
    };
    if (c + L <= rowBytes) {
        move(rows, c);
    } else {
        const TailRows<L> tail(rows, c, rowBytes - c);
        move(tail.rows, 0);
    }
}

// Columns c..c + Lanes back into the block's rows.
template <class T>
void TileOut(uint8_t* const* rows, size_t rowBytes, const uint8_t* cols, size_t c)
{
    constexpr size_t L = T::Lanes;
    const auto move = [&](uint8_t* const* to, size_t at) {
        const auto ones = T::Splat8(0xFF);
        for (size_t group = 0; group < L; group += 16) {
            typename T::V tile[16];
            for (size_t k = 0; k < 16; ++k)
                tile[k] = T::LoadColumns(cols + c * L + group, k);
            TransposeLanes16<T>(tile);
            for (size_t i = 0; i < 16; ++i)
                T::Store(to[group + i] + at, T::Xor(tile[i], ones));
        }
    };
    if (c + L <= rowBytes) {
        move(rows, c);
    } else {
        TailRows<L> tail(rows, c, 0);
        move(tail.rows, 0);
        tail.CopyBack(rows, c, rowBytes - c);
    }
}

// The colour columns of one pixel of a block: three registers.
template <class T>
struct Pixel {
    typename T::V c[3];
    static Pixel Load(const uint8_t* p) { return {{T::Load(p), T::Load(p + T::Lanes), T::Load(p + 2 * T::Lanes)}}; }
    void Store(uint8_t* p) const
    {
        for (size_t i = 0; i < 3; ++i)
            T::Store(p + i * T::Lanes, c[i]);
    }
    // The filter's step in the complemented columns.
    static Pixel Step(const Pixel& left, const Pixel& centre, const Pixel& right)
    {
        Pixel n;
        for (size_t i = 0; i < 3; ++i)
            n.c[i] = T::Avg8(T::Avg8(left.c[i], right.c[i]), centre.c[i]);
        return n;
    }
    typename T::V Difference(const Pixel& other) const
    {
        return T::Or(T::Xor(c[0], other.c[0]), T::Or(T::Xor(c[1], other.c[1]), T::Xor(c[2], other.c[2])));
    }
};

// A sweep of one pass along a block's columns or, with Two, of two passes at
// once, that stops where the columns loaded so far end and goes on when more
// are loaded. The step is a chain along the row whose latency, not the
// processor's throughput, sets the pace of a pass: the second pass runs one
// pixel behind the first as a chain of its own and takes the first pass's
// values from registers, so only its results are stored; and a sweep that
// follows the transpose tile by tile runs in the transposes' shadow, on
// columns still in the first-level cache. Pixels 0 .. 2 must be loaded.
template <class T, bool Two, bool Track = false>
class TSweep {
public:
    TSweep(const uint8_t* cols, int32_t width) : width_(width), next_(Two ? 2 : 1)
    {
        second_ = Pixel<T>::Load(cols);
        first_ = Two ? Pixel<T>::Step(second_, Pixel<T>::Load(cols + P), Pixel<T>::Load(cols + 2 * P)) : second_;
    }

    // Goes as far as the pixels 0 .. loaded - 1 allow. Returns how many pixels
    // from the left hold their final values.
    int32_t Advance(uint8_t* cols, int32_t loaded)
    {
        // At pixel x: first = the first pass's value of pixel x - 1; with Two,
        // second = the second pass's value of pixel x - 2.
        auto first = first_, second = second_;
        auto changed = changed_;
        int32_t x = next_;
        if (Two) {
            for (const int32_t end = loaded >= width_ ? width_ : loaded - 1; x < end; ++x) {
                uint8_t* p = cols + size_t(x) * P;
                const auto raw = Pixel<T>::Load(p);
                const auto next = x + 1 < width_ ? Pixel<T>::Step(first, raw, Pixel<T>::Load(p + P)) : raw;
                const auto result = Pixel<T>::Step(second, first, next);
                result.Store(p - P);
                if (Track)
                    changed = T::Or(changed, result.Difference(first));
                second = result;
                first = next;
            }
        } else {
            for (const int32_t end = loaded < width_ ? loaded - 1 : width_ - 1; x < end; ++x) {
                uint8_t* p = cols + size_t(x) * P;
                first = Pixel<T>::Step(first, Pixel<T>::Load(p), Pixel<T>::Load(p + P));
                first.Store(p);
            }
        }
        first_ = first, second_ = second, changed_ = changed, next_ = x;
        const int32_t last = Two ? width_ : width_ - 1;
        return x == last ? width_ : (Two ? x - 1 : x);
    }

    // Whether the last pass changed any byte (always true untracked).
    bool Changed() const { return !Track || !T::IsZero(changed_); }

private:
    static constexpr size_t P = 3 * T::Lanes;
    int32_t width_, next_;
    Pixel<T> first_, second_;
    typename T::V changed_ = T::Zero();
};

// One or two passes follow the transpose in, and the transpose out follows
// them, tile by tile. The block's rows are read from `in` and written to
// `out`, which may be the same rows.
template <class T, bool Two>
void SmoothBlockStreaming(const uint8_t* const* in, uint8_t* const* out, int32_t width, uint8_t* cols)
{
    constexpr size_t L = T::Lanes;
    const size_t rowBytes = 3 * size_t(width);
    TileIn<T>(in, rowBytes, cols, 0);
    TSweep<T, Two> sweep(cols, width);
    size_t written = 0;
    for (size_t c = 0; c < rowBytes; c += L) {
        if (c > 0)
            TileIn<T>(in, rowBytes, cols, c);
        const size_t loaded = c + L < rowBytes ? c + L : rowBytes;
        const size_t done = 3 * size_t(sweep.Advance(cols, int32_t(loaded / 3)));
        for (; written + L <= done; written += L)
            TileOut<T>(out, rowBytes, cols, written);
    }
    for (; written < rowBytes; written += L)
        TileOut<T>(out, rowBytes, cols, written);
}

// More passes go in pairs over the whole block. Every eighth pass looks for
// changes: when it finds none the rows have settled and every later pass would
// change nothing either.
template <class T>
void SmoothBlock(const uint8_t* const* in, uint8_t* const* out, int32_t width, int32_t passes, uint8_t* cols)
{
    if (passes <= 2)
        return passes == 1 ? SmoothBlockStreaming<T, false>(in, out, width, cols)
                           : SmoothBlockStreaming<T, true>(in, out, width, cols);
    constexpr size_t L = T::Lanes;
    const size_t rowBytes = 3 * size_t(width);
    for (size_t c = 0; c < rowBytes; c += L)
        TileIn<T>(in, rowBytes, cols, c);
    for (int32_t done = 0; done < passes;) {
        if (passes - done == 1) {
            TSweep<T, false>(cols, width).Advance(cols, width);
            break;
        }
        done += 2;
        if (done % 8 != 0 || done == passes) {
            TSweep<T, true>(cols, width).Advance(cols, width);
        } else {
            TSweep<T, true, true> sweep(cols, width);
            sweep.Advance(cols, width);
            if (!sweep.Changed())
                break;
        }
    }
    for (size_t c = 0; c < rowBytes; c += L)
        TileOut<T>(out, rowBytes, cols, c);
}

// passes >= 1. Row r is read at from + r * fromStride and written at
// to + r * toStride.
template <class T>
void SmoothRowsWith(const uint8_t* from, ptrdiff_t fromStride, uint8_t* to, ptrdiff_t toStride, int32_t width,
                    size_t rows, int32_t passes, uint8_t* cols, uint8_t* spare)
{
    constexpr size_t L = T::Lanes;
    for (size_t first = 0; first < rows; first += L) {
        const uint8_t* in[L];
        uint8_t* out[L];
        for (size_t i = 0; i < L; ++i) {
            const bool real = first + i < rows;
            in[i] = real ? from + ptrdiff_t(first + i) * fromStride : spare;
            out[i] = real ? to + ptrdiff_t(first + i) * toStride : spare;
        }
        SmoothBlock<T>(in, out, width, passes, cols);
    }
}

// ---- Time average --------------------------------------------------------

template <class T>
struct NibbleForm {
    typename T::V base, low, step, mask;
    explicit NibbleForm(const TTimeAverageForm& form)
    {
        // The compare gives -1 below the step, so the base carries the +1.
        uint8_t basePlusOne[16];
        for (int i = 0; i < 16; ++i)
            basePlusOne[i] = uint8_t(form.Base[i] + 1);
        base = T::Table16(basePlusOne);
        low = T::Table16(form.Low);
        step = T::Table16(form.Step);
        mask = T::Splat8(15);
    }
    typename T::V operator()(typename T::V x) const
    {
        const auto a = T::And(T::Srli16By4(x), mask);
        const auto b = T::And(x, mask);
        return T::Add8(T::Add8(T::Shuffle8(base, a), T::Shuffle8(low, b)), T::CmpGt8(T::Shuffle8(step, a), b));
    }
};

template <class T, bool Two>
struct DivideForm {
    typename T::V offset1, offset2, multiplier, zero;
    explicit DivideForm(const TTimeAverageForm& form)
        : offset1(T::Splat16(form.Offset1)), offset2(T::Splat16(form.Offset2)), multiplier(T::Splat16(form.Multiplier)),
          zero(T::Zero())
    {
    }
    typename T::V Words(typename T::V x) const
    {
        auto q = T::MulHi16(T::Add16(x, offset1), multiplier);
        if (Two)
            q = T::Add16(q, T::MulHi16(T::Add16(x, offset2), multiplier));
        return q;
    }
    typename T::V operator()(typename T::V x) const
    {
        return T::PackUs16(Words(T::template UnpackLo<0>(x, zero)), Words(T::template UnpackHi<0>(x, zero)));
    }
};

template <class T>
struct ProductForm {
    typename T::V multiplier, zero;
    explicit ProductForm(const TTimeAverageForm& form) : multiplier(T::Splat16(form.Multiplier)), zero(T::Zero()) {}
    typename T::V operator()(typename T::V x) const
    {
        return T::PackUs16(T::MulHrs16(T::template UnpackLo<0>(x, zero), multiplier),
                           T::MulHrs16(T::template UnpackHi<0>(x, zero), multiplier));
    }
};

// The result goes to out, which may be newFrame or oldFrame: each byte is read
// before it is written.
template <class T, class NewForm, class LossForm>
void BlendForms(const uint8_t* newFrame, const uint8_t* oldFrame, size_t count, const TTimeAveragePlan& plan,
                uint8_t* out)
{
    constexpr size_t L = T::Lanes;
    const NewForm newTerm(plan.NewForm);
    const LossForm loss(plan.LossForm);
    size_t i = 0;
    for (; i + L <= count; i += L) {
        const auto n = T::Load(newFrame + i);
        const auto o = T::Load(oldFrame + i);
        T::Store(out + i, T::AddSat8(newTerm(n), T::Sub8(o, loss(o))));
    }
    for (; i < count; ++i) {
        const unsigned sum = plan.NewTerm[newFrame[i]] + plan.OldTerm[oldFrame[i]];
        out[i] = uint8_t(sum > 255 ? 255 : sum);
    }
}

template <class T, class NewForm>
void BlendNewForm(const uint8_t* newFrame, const uint8_t* oldFrame, size_t count, const TTimeAveragePlan& plan,
                  uint8_t* out)
{
    switch (plan.LossForm.Kind) {
    case TTimeAverageForm::Nibble: return BlendForms<T, NewForm, NibbleForm<T>>(newFrame, oldFrame, count, plan, out);
    case TTimeAverageForm::Divide1:
        return BlendForms<T, NewForm, DivideForm<T, false>>(newFrame, oldFrame, count, plan, out);
    case TTimeAverageForm::Divide2:
        return BlendForms<T, NewForm, DivideForm<T, true>>(newFrame, oldFrame, count, plan, out);
    case TTimeAverageForm::Product: return BlendForms<T, NewForm, ProductForm<T>>(newFrame, oldFrame, count, plan, out);
    case TTimeAverageForm::None: break;
    }
}

template <class T>
void BlendWith(const uint8_t* newFrame, const uint8_t* oldFrame, size_t count, const TTimeAveragePlan& plan,
               uint8_t* out)
{
    switch (plan.NewForm.Kind) {
    case TTimeAverageForm::Nibble: return BlendNewForm<T, NibbleForm<T>>(newFrame, oldFrame, count, plan, out);
    case TTimeAverageForm::Divide1: return BlendNewForm<T, DivideForm<T, false>>(newFrame, oldFrame, count, plan, out);
    case TTimeAverageForm::Divide2: return BlendNewForm<T, DivideForm<T, true>>(newFrame, oldFrame, count, plan, out);
    case TTimeAverageForm::Product: return BlendNewForm<T, ProductForm<T>>(newFrame, oldFrame, count, plan, out);
    case TTimeAverageForm::None: break;
    }
}

}  // namespace

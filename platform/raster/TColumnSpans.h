// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <span>
#include <vector>

// The pixels that one-pixel solid LineTo strokes paint (TCanvas's rule: start
// painted, end not) along a polyline whose points never move left, clipped to
// a bitmap of Width x Height, kept as one run of rows per column.
//
// Such a polyline visits each column during one stretch of its strokes, and
// each stroke starts where the stroke before ended; a stroke's pixels in one
// column are a run that reaches its own end point's row or the row next to it.
// So the pixels of every column form one run, whatever the strokes.
// A stroke to the left breaks the rule: Exact() turns false and stays so until
// Reset.
class TColumnSpans {
public:
    // Rows Top..Bottom of one column; empty when Top > Bottom.
    struct TSpan {
        int32_t Top = INT32_MAX;
        int32_t Bottom = INT32_MIN;
        bool IsEmpty() const { return Top > Bottom; }
        bool Contains(int32_t y) const { return y >= Top && y <= Bottom; }
        friend bool operator==(const TSpan&, const TSpan&) = default;
    };

    // Every column empty, for a bitmap of this size; the pen at (0, 0).
    void Reset(int32_t width, int32_t height);
    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }

    void MoveTo(int32_t x, int32_t y)
    {
        x_ = x;
        y_ = y;
    }
    void LineTo(int32_t x, int32_t y);

    bool Exact() const { return exact_; }
    std::span<const TSpan> Spans() const { return spans_; }

private:
    void Paint(int64_t x, int64_t y)
    {
        TSpan& span = spans_[size_t(x)];
        const auto row = int32_t(y);
        span.Top = row < span.Top ? row : span.Top;
        span.Bottom = row > span.Bottom ? row : span.Bottom;
    }

    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t x_ = 0;
    int32_t y_ = 0;
    bool exact_ = true;
    std::vector<TSpan> spans_;
};

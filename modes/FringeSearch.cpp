// SPDX-License-Identifier: GPL-3.0-or-later
#include "modes/FringeSearch.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>

#include "modes/Brightness.h"
#include "modes/DarkestRows.h"
#include "modes/FringeFollow.h"
#include "platform/raster/TBitmap.h"

namespace {

constexpr int64_t kAsymptoteGap = 13;  // the last searched column is Right - 13
constexpr int64_t kWindow = 10;  // rows taken are closer than this to the last point
static_assert(kFollowReach == kWindow - 1);
constexpr int32_t kNothingTaken = 1024;

// Columns searched in one sweep while no point is found yet: few at first, so
// that a fringe found in the first column costs little, then more.
constexpr int64_t kFirstBatch = 16;
constexpr int64_t kMaxBatch = 512;

// The darkest frame pixel among some rows of a column: its brightness and
// row, Row < 0 when none of those rows lies inside the frame.
struct TDarkest {
    int32_t Brightness = kNothingTaken;
    int64_t Row = -1;
};

// The row a column takes when it may take the rows first .. (some last row),
// and `inside` is the darkest of those rows that lie inside the frame. The
// others count 765, so unless a darker pixel lies inside, the first row is
// taken: it is outside the frame or the first of equally white rows.
int64_t TakenRow(int64_t first, TDarkest inside)
{
    return inside.Brightness < kOutsideBrightness ? inside.Row : first;
}

class TFringeSearch {
public:
    TFringeSearch(const TBitmap& frame, const TRect& work, std::vector<TPoint>& points)
        : frame_(frame), points_(points), top_(work.Top), bottom_(work.Bottom),
          insideTop_(std::max<int64_t>(work.Top, 0)), insideBottom_(std::min<int64_t>(work.Bottom, frame.Height())),
          x_(work.Left), last_(int64_t(work.Right) - kAsymptoteGap)
    {
    }

    void Run()
    {
        if (bottom_ <= top_)
            return;
        while (x_ <= last_ && p_ < 0)
            SearchWholeHeight();
        while (x_ <= last_) {
            if (!Follow()) {
                Take(SearchWindow());
                ++x_;
            }
        }
    }

private:
    bool ColumnInside(int64_t x) const { return x >= 0 && x < frame_.Width(); }

    void Take(int64_t row)
    {
        if (row > 0) {
            points_.push_back(TPoint{int32_t(x_), int32_t(row)});
            p_ = row;
        }
    }

    // Before the first point: the columns from x_ on, each over the whole
    // height, until one yields a point or a batch of columns is done.
    void SearchWholeHeight()
    {
        if (!ColumnInside(x_) || insideTop_ >= insideBottom_) {
            // Every pixel counts 765, so the column takes its top row.
            if (top_ > 0) {
                Take(top_);
                ++x_;
            } else {
                // Such columns yield nothing: go on at the frame's first
                // column, or past the last one when no pixel can be read.
                x_ = x_ < 0 && insideTop_ < insideBottom_ ? std::min<int64_t>(0, last_ + 1) : last_ + 1;
            }
            return;
        }
        const int64_t end = std::min({x_ + batch_, int64_t(frame_.Width()), last_ + 1});
        const int32_t columns = int32_t(end - x_);
        SweepBatch(columns);
        for (int32_t i = 0; i < columns && p_ < 0; ++i, ++x_)
            Take(TakenRow(top_, darkest_[size_t(i)]));
        batch_ = std::min(2 * batch_, kMaxBatch);
    }

    // The darkest inside pixel of each of `columns` columns from x_, over all
    // inside rows of the work rectangle.
    void SweepBatch(int32_t columns)
    {
        std::fill_n(darkest_.begin(), columns, TDarkest{});
        const int64_t stride = frame_.Stride();
        for (int64_t y0 = insideTop_; y0 < insideBottom_; y0 += kDarkSweepMaxRows) {
            const int32_t rows = int32_t(std::min(kDarkSweepMaxRows, insideBottom_ - y0));
            std::fill_n(keys_.begin(), columns, std::numeric_limits<uint32_t>::max());
            SweepDarkestRows(frame_.ScanLine(int32_t(y0)) + 3 * x_, -stride, rows, columns, stride - 3 * x_,
                             keys_.data());
            for (int32_t i = 0; i < columns; ++i) {
                const int32_t brightness = int32_t(DarkKeyBrightness(keys_[size_t(i)]));
                if (brightness < darkest_[size_t(i)].Brightness)
                    darkest_[size_t(i)] = TDarkest{brightness, y0 + DarkKeyRow(keys_[size_t(i)])};
            }
        }
    }

    // After a point, while windows need no clipping: some columns from x_ at
    // once. Whether any were.
    bool Follow()
    {
        const int64_t end = std::min({last_, int64_t(frame_.Width()) - 1, x_ + int64_t(followed_.size()) - 1});
        const TFollowFrame frame{frame_.Bits(),   frame_.Stride(), frame_.Width(),
                                 frame_.Height(), insideTop_,      insideBottom_ - 1};
        if (x_ < 0 || x_ > end || p_ - kFollowReach < frame.lowest || p_ + kFollowReach > frame.highest)
            return false;
        const TFollowed f = FollowFringe(frame, x_, end, p_, followed_.data());
        points_.insert(points_.end(), followed_.begin(), followed_.begin() + ptrdiff_t(f.points));
        x_ = f.x;
        p_ = f.p;
        return true;
    }

    // After a point: column x_ over the rows less than kWindow from p_.
    int64_t SearchWindow() const
    {
        // p_ lies in top_ .. bottom_ - 1, so first <= last.
        const int64_t first = std::max(top_, p_ - (kWindow - 1));
        const int64_t last = std::min(bottom_ - 1, p_ + (kWindow - 1));
        TDarkest inside;
        if (ColumnInside(x_)) {
            const int64_t from = std::max<int64_t>(first, 0);
            const int64_t to = std::min<int64_t>(last, frame_.Height() - 1);
            if (from <= to) {
                // Image row y lies (height - 1 - y) strides from the start of the block.
                const int64_t stride = frame_.Stride();
                const uint8_t* pixel = frame_.Bits() + (frame_.Height() - 1 - from) * stride + 3 * x_;
                const uint32_t darkest = DarkestOfColumn(pixel, -stride, int32_t(to - from + 1));
                inside = TDarkest{int32_t(DarkKeyBrightness(darkest)), from + DarkKeyRow(darkest)};
            }
        }
        return TakenRow(first, inside);
    }

    const TBitmap& frame_;
    std::vector<TPoint>& points_;
    const int64_t top_, bottom_;  // rows of the work rectangle: top_ .. bottom_ - 1
    const int64_t insideTop_, insideBottom_;  // those inside the frame
    int64_t x_;  // the next column
    const int64_t last_;  // the last column searched
    int64_t p_ = -1;  // row of the last point, -1 before the first
    int64_t batch_ = kFirstBatch;
    std::array<uint32_t, kMaxBatch> keys_;
    std::array<TDarkest, kMaxBatch> darkest_;
    std::array<TPoint, 256> followed_;
};

}  // namespace

void FindFringePoints(const TBitmap& frame, const TRect& work, std::vector<TPoint>& points)
{
    points.clear();
    TFringeSearch(frame, work, points).Run();
}

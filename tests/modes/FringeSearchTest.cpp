// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "modes/Brightness.h"
#include "modes/DarkestRows.h"
#include "modes/FringeFollow.h"
#include "modes/FringeSearch.h"
#include "platform/raster/TBitmap.h"
#include "tests/IsaTest.h"
#include "tests/modes/ReferenceFringeSearch.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <vector>

namespace {

using Reference::FringePoints;

// FollowFringe as its rule states it, one Brightness read per pixel.
TFollowed ReferenceFollow(const TBitmap& frame, const TFollowFrame& follow, int64_t x, int64_t end, int64_t p,
                          std::vector<TPoint>& out)
{
    // Walks columns from x to end while the window of kFollowReach rows on each side of p lies
    // within follow.lowest..follow.highest; the first column whose window would leave that band
    // stops the walk, and the returned x is that column.
    for (; x <= end && p - kFollowReach >= follow.lowest && p + kFollowReach <= follow.highest; ++x) {
        int64_t row = p - kFollowReach;
        // Scans the window downwards and moves only on a strictly darker pixel, so of equally dark
        // rows the one with the smallest y is kept.
        for (int64_t y = row + 1; y <= p + kFollowReach; ++y)
            if (Brightness(frame, int32_t(x), int32_t(y)) < Brightness(frame, int32_t(x), int32_t(row)))
                row = y;
        // A darkest row of 0 records no point and leaves p where it was, so the next column
        // searches around the same row.
        if (row > 0) {
            out.push_back(TPoint{int32_t(x), int32_t(row)});
            p = row;
        }
    }
    // The count is out.size(), so it includes any points out already held; the caller clears it
    // first.
    return {x, p, out.size()};
}

// Runs the search under test on a vector that already holds a point, so every expectation also
// checks that the old contents were dropped.
std::vector<TPoint> Found(const TBitmap& frame, const TRect& work)
{
    std::vector<TPoint> points{{-7, -7}};  // replaced, not appended to
    FindFringePoints(frame, work, points);
    return points;
}

void SetGrey(TBitmap& frame, int32_t x, int32_t y, uint8_t value)
{
    // Each pixel is three bytes from the start of the row ScanLine returns, and all three get the
    // same value so the pixel is a pure grey.
    uint8_t* pixel = frame.ScanLine(y) + 3 * x;
    pixel[0] = pixel[1] = pixel[2] = value;
}

// A white frame with the given grey pixels.
struct Dot {
    int32_t x, y;
    uint8_t grey;
};

// Inclusive of both ends; toX below fromX gives an empty vector.
std::vector<TPoint> Row(int32_t fromX, int32_t toX, int32_t y)
{
    std::vector<TPoint> points;
    for (int32_t x = fromX; x <= toX; ++x)
        points.push_back({x, y});
    return points;
}

// a is taken by value, so the caller's vector is left alone and b is appended to the copy.
std::vector<TPoint> Join(std::vector<TPoint> a, const std::vector<TPoint>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Every test of the search runs once per instruction set the processor has.
class FringeSearch : public TIsaTest {};
INSTANTIATE_TEST_SUITE_P(Isa, FringeSearch, AllIsas(), IsaTestName);

// The column sweep on its own, also once per instruction set.
class DarkestRows : public TIsaTest {};
INSTANTIATE_TEST_SUITE_P(Isa, DarkestRows, AllIsas(), IsaTestName);

}  // namespace

TEST_P(FringeSearch, EdgeCases)
{
    // Each case paints its dots on a white width x height frame, searches work and expects want.
    struct Case {
        const char* name;
        int32_t width, height;
        std::vector<Dot> dots;
        // Given as Left, Top, Right, Bottom; the cases use rectangles reaching past the frame, of
        // zero height and at negative coordinates.
        TRect work;
        // The cases expect one point per column from work.Left for Right - Left - 12 columns, e.g.
        // Row(2, 12, 5) for Left 2 and Right 25; a width of 12 or less gives none.
        std::vector<TPoint> want;
    };
    // A fringe at row 20 for columns 0..4 that goes on at row 20 + jump from
    // column 5, over a fainter one that stays at row 20.
    auto jumping = [](int32_t jump) {
        std::vector<Dot> dots;
        for (int32_t x = 0; x < 13; ++x) {
            // Pushed before the dot of grey 10, so in columns 0..4 the later SetGrey at row 20
            // overwrites it and those columns are darkest at row 20.
            dots.push_back({x, 20, 100});
            // From column 5 row 20 stays at grey 100 while the darker grey 10 moves to row 20 +
            // jump; the cases expect a jump of 9 to be followed and one of 10 not.
            if (x >= 5)
                dots.push_back({x, 20 + jump, 10});
            else
                dots.push_back({x, 20, 10});
        }
        return dots;
    };
    // clang-format off
    const Case cases[] = {
        {"uniform with T > 0: one point per column in row T", 30, 20, {}, {2, 5, 25, 15}, Row(2, 12, 5)},
        {"uniform with T = 0: nothing", 30, 20, {}, {2, 0, 25, 15}, {}},
        {"a jump of 9 rows is followed", 25, 40, jumping(9), {0, 0, 25, 40}, Join(Row(0, 4, 20), Row(5, 12, 29))},
        {"a jump of 10 rows is not", 25, 40, jumping(10), {0, 0, 25, 40}, Row(0, 12, 20)},
        {"darkest in row 0 of the first column: the next searches its whole height",
         20, 30, {{0, 0, 0}, {0, 25, 50}, {1, 20, 50}, {2, 6, 50}}, {0, 0, 16, 30},
         {{1, 20}, {2, 11}, {3, 2}}},
        {"of equally dark pixels the upper wins", 20, 30, {{0, 9, 0}, {0, 4, 0}, {1, 7, 0}, {1, 5, 0}},
         {0, 0, 15, 30}, {{0, 4}, {1, 5}}},
        {"narrower than 13 columns: nothing", 30, 20, {{0, 5, 0}}, {0, 1, 12, 20}, {}},
        {"13 columns: the first only", 30, 20, {{0, 5, 0}}, {0, 1, 13, 20}, {{0, 5}}},
        {"no rows: nothing", 30, 20, {{0, 5, 0}}, {0, 5, 20, 5}, {}},
        {"1 x 1 frame, whole frame: nothing", 1, 1, {{0, 0, 0}}, {0, 0, 1, 1}, {}},
        {"1 x 1 frame, rectangle beyond it: its top row", 1, 1, {{0, 0, 0}}, {0, 3, 14, 5}, {{0, 3}, {1, 3}}},
        {"left of the frame: white columns in the top row, then the fringe", 30, 30, {{0, 12, 0}, {1, 13, 0}},
         {-2, 4, 16, 30}, {{-2, 4}, {-1, 4}, {0, 12}, {1, 13}, {2, 4}, {3, 4}}},
        {"above the frame: a darker pixel inside wins over the rows above, a white one does not", 30, 30,
         {{0, 3, 0}}, {0, -5, 14, 30}, {{0, 3}}},
        {"wholly outside the frame", 10, 10, {{5, 5, 0}}, {20, 20, 35, 40}, Row(20, 22, 20)},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TBitmap frame(c.width, c.height);
        for (const Dot& d : c.dots)
            SetGrey(frame, d.x, d.y, d.grey);
        // Found also checks that the vector was replaced, through its leftover point.
        const std::vector<TPoint> found = Found(frame, c.work);
        EXPECT_EQ(found, c.want);
        // The reference has to agree with both the search and the hand-written want.
        EXPECT_EQ(found, FringePoints(frame, c.work));
    }
}

// The sweep over many columns at once, the chunks of rows it is split into
// and the columns and rows outside the frame, against the plain loop on random
// frames and rectangles.
TEST_P(FringeSearch, MatchesThePlainLoop)
{
    // A fixed seed makes every round repeatable; the trace names the round and rectangle that
    // failed.
    std::mt19937 random(2024);
    auto uniform = [&](int64_t lo, int64_t hi) {
        return int32_t(std::uniform_int_distribution<int64_t>(lo, hi)(random));
    };
    for (int round = 0; round < 400; ++round) {
        // Every tenth round is 500 to 1300 columns wide with at most 30 rows, for the sweep over
        // many columns; the others are at most 80 x 60.
        const bool wide = round % 10 == 0;
        const int32_t width = wide ? uniform(500, 1300) : uniform(1, 80);
        const int32_t height = wide ? uniform(1, 30) : uniform(1, 60);
        TBitmap frame(width, height);
        // Kind 0 has random bytes, kind 1 only the levels 0, 85, 170 and 255, and kinds 2 and 3
        // bright pixels of 200 to 255 that get a dark fringe below.
        const int kind = round % 4;
        for (int32_t y = 0; y < height; ++y) {
            uint8_t* row = frame.ScanLine(y);
            for (int32_t i = 0; i < 3 * width; ++i) {
                switch (kind) {
                case 0: row[i] = uint8_t(random()); break;
                case 1: row[i] = uint8_t(85 * uniform(0, 3)); break;  // many ties
                default: row[i] = uint8_t(uniform(200, 255)); break;
                }
            }
        }
        // Rounds 1, 6, 11 and so on; each column turns black in row 0 with a chance of 40 in 41.
        if (round % 5 == 1) {  // row 0 darkest in most columns: they yield nothing
            for (int32_t x = 0; x < width; ++x)
                if (uniform(0, 40) != 0)
                    SetGrey(frame, x, 0, 0);
        }
        if (kind >= 2) {  // a dark fringe wandering by up to 12 rows a column
            int32_t y = uniform(0, height - 1);
            for (int32_t x = 0; x < width; ++x) {
                // The factor is 0 or 1 for kind 2 and 1 or 2 for kind 3, so a step is at most 6 or
                // 12 rows; the division truncates toward zero, e.g. -7 * 1 / 2 = -3, and the clamp
                // keeps y in the frame.
                y = std::clamp(y + uniform(-12, 12) * (kind - 2 + uniform(0, 1)) / 2, 0, height - 1);
                SetGrey(frame, x, y, uint8_t(uniform(0, 60)));
            }
        }
        TRect work{};
        // Six rounds in seven take a rectangle that can start left of or above the frame, run past
        // its right and bottom, or have Bottom up to two rows above Top.
        if (round % 7 != 0) {
            work.Left = uniform(-20, width + 5);
            work.Right = uniform(work.Left, width + 40);
            work.Top = uniform(-15, height + 3);
            work.Bottom = uniform(work.Top - 2, height + 15);
        } else {
            work = TRect{0, 0, width, height};
        }
        SCOPED_TRACE(testing::Message() << "round " << round << ": " << width << " x " << height << ", rectangle "
                                        << work.Left << ", " << work.Top << ", " << work.Right << ", " << work.Bottom);
        // ASSERT stops the test at the first round that differs, whose trace is then the one
        // reported.
        ASSERT_EQ(Found(frame, work), FringePoints(frame, work));
    }
}

// Fringes that run level or drift a row or two a column, now and then jump
// and run along the frame's top and bottom edges: the windows are followed
// many columns at once, read ahead of the column being decided, and searched
// eight columns at a time where the fringe runs level.
TEST_P(FringeSearch, FollowingASmoothFringeMatchesThePlainLoop)
{
    std::mt19937 random(77);
    auto uniform = [&](int64_t lo, int64_t hi) {
        return int32_t(std::uniform_int_distribution<int64_t>(lo, hi)(random));
    };
    for (int round = 0; round < 60; ++round) {
        // A height of at least 19 lets the follow loop below run once: p = 9 and 9 + 9 < 19.
        const int32_t width = uniform(20, 700), height = uniform(19, 90);
        TBitmap frame(width, height);
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                SetGrey(frame, x, y, uniform(round % 3 == 0 ? 250 : 150, 255));
        int32_t y = uniform(0, height - 1);
        for (int32_t x = 0; x < width; ++x) {
            // Rounds 1, 4, 7 and so on move 1 row in 13 columns and otherwise stay level; the
            // others jump up to 12 rows in 1 column of 31 and drift up to 2 rows otherwise.
            const int32_t step = round % 3 == 1 ? (uniform(0, 12) == 0 ? uniform(-1, 1) : 0)  // mostly level
                                                : (uniform(0, 30) == 0 ? uniform(-12, 12) : uniform(-2, 2));
            y = std::clamp(y + step, 0, height - 1);
            SetGrey(frame, x, y, uniform(0, 40));
        }
        // Odd rounds move each edge of the rectangle by a few pixels in or out of the frame.
        const TRect work = round % 2 == 0
            ? TRect{0, 0, width, height}
            : TRect{uniform(-5, 10), uniform(-5, 10), width + uniform(-5, 20), height - uniform(-5, 10)};
        SCOPED_TRACE(testing::Message() << "round " << round << ": " << width << " x " << height);
        ASSERT_EQ(Found(frame, work), FringePoints(frame, work));

        // Following from start rows down the frame and random columns, straight.
        const TFollowFrame follow{frame.Bits(), frame.Stride(), frame.Width(), frame.Height(), 0, height - 1};
        // One slot per column, enough for a walk from any x to width - 1.
        std::vector<TPoint> followed(static_cast<size_t>(width)), want;
        // Start rows 9, 16, 23 and so on, each from its own random column.
        for (int64_t p = 9; p + 9 < height; p += 7) {
            const int64_t x = uniform(0, width - 1);
            const TFollowed a = FollowFringe(follow, x, width - 1, p, followed.data());
            // Cleared so that b.points counts only this walk's points.
            want.clear();
            const TFollowed b = ReferenceFollow(frame, follow, x, width - 1, p, want);
            ASSERT_EQ(a.x, b.x);
            ASSERT_EQ(a.p, b.p);
            ASSERT_EQ(a.points, b.points);
            // Compares only as many entries as the reference wrote; followed is not cleared
            // between walks.
            ASSERT_TRUE(std::equal(want.begin(), want.end(), followed.begin()));
        }
    }
}

TEST_P(FringeSearch, FramesTallerThanOneSweepTakeTheUpperOfEquallyDarkRows)
{
    // One column, rows in more than one chunk of the sweep.
    const int32_t height = int32_t(kDarkSweepMaxRows) + 40;
    // A single column taller than kDarkSweepMaxRows, so its rows fall into at least two chunks; a
    // rectangle 13 wide gives that column's point alone.
    TBitmap frame(1, height);
    // The only dark pixel lies in the last chunk.
    SetGrey(frame, 0, height - 10, 3);
    const TRect work{0, 0, 13, height};
    EXPECT_EQ(Found(frame, work), (std::vector<TPoint>{{0, height - 10}}));
    // An equally dark pixel in the first chunk is expected to win because it is upper.
    SetGrey(frame, 0, 7, 3);
    EXPECT_EQ(Found(frame, work), (std::vector<TPoint>{{0, 7}}));
    // A darker pixel in the later chunk is expected to beat the upper one.
    SetGrey(frame, 0, height - 11, 2);
    EXPECT_EQ(Found(frame, work), (std::vector<TPoint>{{0, height - 11}}));
}

TEST_P(FringeSearch, FarCoordinatesNeitherOverflowNorRead)
{
    // Rectangles at the ends of the int32_t range, 14 to 20 columns wide, where sums of a
    // coordinate and a width can exceed int32_t; the search must agree with the reference there.
    TBitmap frame(4, 4);
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    // clang-format off
    const TRect cases[] = {{kMin, kMin, kMin + 14, kMin + 5}, {kMax - 14, kMax - 5, kMax, kMax},
                           {kMin, 0, kMin + 20, 1}, {kMax - 15, 1, kMax, 3}};
    // clang-format on
    for (const TRect& work : cases)
        EXPECT_EQ(Found(frame, work), FringePoints(frame, work));
}

TEST_P(DarkestRows, EverySweepKeepsTheFirstDarkestRowOfEachColumn)
{
    std::mt19937 random(5);
    // Counts just below, at and above 8 and 16, plus 1 and 123, so whole groups of columns and
    // leftovers both occur.
    for (const int32_t columns : {1, 7, 8, 9, 16, 17, 40, 123}) {
        SCOPED_TRACE(columns);
        const int32_t rows = 23;
        // One spare byte per row, so rows are not packed end to end.
        const ptrdiff_t stride = 3 * columns + 1;
        std::vector<uint8_t> block(size_t(stride) * rows);
        // Five levels, 0 to 240, so equal sums and ties are common.
        for (uint8_t& b : block)
            b = uint8_t(60 * (random() % 5));
        // Rows go from the end of the block to its start, as in a frame.
        const uint8_t* first = block.data() + (rows - 1) * stride;
        // Starts at UINT32_MAX as keys does, and keeps the smallest DarkKey of each column over
        // rows 0 to 22 counted from first.
        std::vector<uint32_t> want(size_t(columns), UINT32_MAX);
        for (int32_t r = 0; r < rows; ++r)
            for (int32_t i = 0; i < columns; ++i) {
                const uint8_t* pixel = first - r * stride + 3 * i;
                const uint32_t key = DarkKey(uint32_t(pixel[0]) + pixel[1] + pixel[2], uint32_t(r));
                if (key < want[size_t(i)])
                    want[size_t(i)] = key;
            }
        std::vector<uint32_t> keys(size_t(columns), UINT32_MAX);
        // Rows are stepped by the negative stride from the last row of the block toward its start.
        SweepDarkestRows(first, -stride, rows, columns, 3 * columns, keys.data());
        EXPECT_EQ(keys, want);
    }
}

TEST(DarkestColumn, AColumnQueryKeepsTheFirstDarkestRow)
{
    std::mt19937 random(9);
    // Every height from 1 to 24, 20 random blocks each.
    for (int32_t rows = 1; rows <= 24; ++rows) {
        SCOPED_TRACE(rows);
        for (int trial = 0; trial < 20; ++trial) {
            // Two pixels a row and no spare bytes; both columns are queried.
            const ptrdiff_t stride = 6;
            std::vector<uint8_t> block(size_t(stride) * size_t(rows));
            for (uint8_t& b : block)
                b = uint8_t(60 * (random() % 5));
            const uint8_t* first = block.data() + (rows - 1) * stride;
            for (const int32_t column : {0, 1}) {
                // The column's pixel in the first row; the reference steps to later rows by
                // subtracting the stride.
                const uint8_t* top = first + 3 * column;
                uint32_t want = UINT32_MAX;
                for (int32_t r = 0; r < rows; ++r) {
                    const uint8_t* pixel = top - r * stride;
                    want = std::min(want, DarkKey(uint32_t(pixel[0]) + pixel[1] + pixel[2], uint32_t(r)));
                }
                EXPECT_EQ(DarkestOfColumn(top, -stride, rows), want);
            }
        }
    }
}

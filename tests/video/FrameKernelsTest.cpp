// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/raster/ScanlineBytes.h"
#include "tests/IsaTest.h"
#include "tests/video/ReferenceKernels.h"
#include "video/FrameKernels.h"
#include "video/TimeAveragePlan.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Every test runs once per instruction set the processor has.
class FrameKernels : public TIsaTest {
protected:
    std::mt19937 random{20240611};
    int Uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); }
    Bytes RandomBytes(size_t count)
    {
        Bytes bytes(count);
        for (auto& b : bytes)
            b = uint8_t(Uniform(0, 255));
        return bytes;
    }

    struct TShape {
        int32_t Width, Height, Stride;
        size_t ByteCount;
    };
    // Round 0 .. 19 of the awkward shapes: narrow, middling and wide rows, a
    // few rows or many, padded strides, and byte counts cut inside a row.
    TShape RandomShape(int round)
    {
        const int32_t width = round < 8 ? Uniform(1, 12) : round < 14 ? Uniform(13, 40) : Uniform(41, 130);
        const int32_t height = round % 5 == 0 ? Uniform(1, 3) : Uniform(30, 70);
        const int32_t stride = ScanlineBytes(width, 24, 32) + (round % 3 == 0 ? Uniform(1, 9) : 0);
        size_t byteCount = size_t(stride) * size_t(height);
        if (round % 4 == 1)
            byteCount -= size_t(Uniform(1, 3 * width + 2 * stride)) % byteCount;
        return {width, height, stride, byteCount};
    }
};

INSTANTIATE_TEST_SUITE_P(Isa, FrameKernels, AllIsas(), IsaTestName);

// ---- Horizontal smoothing -------------------------------------------------

TEST_P(FrameKernels, SmoothsTheFivePixelRowOfTheExample)
{
    struct Case {
        int32_t period;
        Bytes blue;
    };
    const Case cases[] = {
        {-1, {0, 0, 100, 0, 0}},
        {0, {0, 25, 56, 14, 0}},
        {1, {0, 26, 38, 16, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.period);
        Bytes frame(16, 7);  // one row of stride 16, green and red 7
        for (int x = 0; x < 5; ++x)
            frame[3 * x] = x == 2 ? 100 : 0;
        SmoothHorizontally(frame.data(), 5, 1, 16, frame.size(), c.period);
        for (int x = 0; x < 5; ++x) {
            EXPECT_EQ(frame[3 * x], c.blue[x]) << "pixel " << x;
            EXPECT_EQ(frame[3 * x + 1], 7);
            EXPECT_EQ(frame[3 * x + 2], 7);
        }
        EXPECT_EQ(Bytes(frame.begin() + 15, frame.end()), Bytes{7}) << "padding";
    }
}

// Random frames of every awkward shape against the plain loops, buffers cut
// to exactly byteCount so that the sanitizer sees any access past them.
TEST_P(FrameKernels, SmoothHorizontallyMatchesTheReference)
{
    for (int32_t period = -1; period <= 20; ++period)
        for (int round = 0; round < 20; ++round) {
            const auto [width, height, stride, byteCount] = RandomShape(round);
            SCOPED_TRACE(testing::Message() << "period " << period << ", " << width << " x " << height << ", stride "
                                            << stride << ", bytes " << byteCount);
            Bytes frame = RandomBytes(byteCount);
            if (round % 6 == 2)  // long flat runs as well as noise
                for (size_t i = 0; i < frame.size(); ++i)
                    frame[i] = i % 97 < 50 ? 255 : frame[i] / 8;
            Bytes expected = frame;
            SmoothHorizontally(frame.data(), width, height, stride, byteCount, period);
            Reference::SmoothHorizontally(expected.data(), width, height, stride, byteCount, period);
            ASSERT_EQ(frame, expected);
        }
}

TEST_P(FrameKernels, SmoothHorizontallyTouchesNoRowPastTheByteCount)
{
    const int32_t width = 50, height = 40, stride = ScanlineBytes(width, 24, 32);
    // Rows 0..9 complete; row 10 cut in its pixel bytes.
    const size_t byteCount = 10 * size_t(stride) + 3 * width - 1;
    Bytes frame = RandomBytes(size_t(stride) * height);
    const Bytes before = frame;
    SmoothHorizontally(frame.data(), width, height, stride, byteCount, 3);
    EXPECT_NE(Bytes(frame.begin(), frame.begin() + 10 * stride), Bytes(before.begin(), before.begin() + 10 * stride));
    EXPECT_EQ(Bytes(frame.begin() + 10 * stride, frame.end()), Bytes(before.begin() + 10 * stride, before.end()));
}

TEST_P(FrameKernels, SmoothHorizontallyIgnoresImpossibleShapes)
{
    Bytes frame = RandomBytes(400);
    const Bytes before = frame;
    SmoothHorizontally(frame.data(), 20, 5, 59, frame.size(), 1);  // stride shorter than a row
    SmoothHorizontally(frame.data(), 20, 0, 60, frame.size(), 1);
    SmoothHorizontally(frame.data(), -20, 5, 60, frame.size(), 1);
    SmoothHorizontally(frame.data(), 20, 5, 60, 59, 1);  // not one whole row
    SmoothHorizontally(nullptr, 20, 5, 60, 300, 1);
    EXPECT_EQ(frame, before);
}

// A huge period ends: once a pass changes nothing, nothing further is run, and
// no more than MaxHorizontalPasses passes run in any case.
TEST_P(FrameKernels, SmoothHorizontallyBoundsTheNumberOfPasses)
{
    const int32_t width = 70, height = 33, stride = ScanlineBytes(width, 24, 32);
    const size_t size = size_t(stride) * height;
    for (int32_t period : {1'000'000, INT32_MAX}) {
        Bytes frame = RandomBytes(size);
        Bytes expected = frame;
        SmoothHorizontally(frame.data(), width, height, stride, size, period);
        Reference::SmoothHorizontally(expected.data(), width, height, stride, size, MaxHorizontalPasses - 1);
        EXPECT_EQ(frame, expected);
    }

    // A row that settles early: its fixed point, whatever the period.
    const Bytes start = RandomBytes(3 * 20 * 32);
    Bytes settled = start;
    Reference::SmoothHorizontally(settled.data(), 20, 32, 60, settled.size(), 2000);
    Bytes again = settled;
    Reference::SmoothHorizontally(again.data(), 20, 32, 60, again.size(), 0);
    ASSERT_EQ(again, settled) << "the rows have not settled yet";
    Bytes frame = start;
    SmoothHorizontally(frame.data(), 20, 32, 60, frame.size(), 1'000'000);
    EXPECT_EQ(frame, settled);
}

// The step on complemented bytes is two rounding-up byte averages, which is
// what the vector code computes.
TEST(FrameKernelsArithmetic, ComplementedStepIsTwoByteAverages)
{
    const auto avg = [](int x, int y) { return (x + y + 1) >> 1; };
    int mismatches = 0;
    for (int a = 0; a < 256; ++a)
        for (int m = 0; m < 256; ++m)
            for (int c = 0; c < 256; ++c)
                mismatches += 255 - ((a + 2 * m + c) >> 2) != avg(avg(255 - a, 255 - c), 255 - m);
    EXPECT_EQ(mismatches, 0);
}

// ---- Time average -----------------------------------------------------------

TEST_P(FrameKernels, TimeAverageExamples)
{
    struct Case {
        int32_t period;
        uint8_t stored, incoming, result;
    };
    const Case cases[] = {
        {1, 0, 200, 200},   {0, 0, 200, 200},   {-1, 0, 200, 200},  {INT32_MIN, 9, 200, 200},
        {2, 255, 255, 255}, {2, 100, 201, 150}, {5, 100, 200, 120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.period);
        Bytes incoming(45, c.incoming), stored(45, c.stored);
        SmoothInTime(incoming.data(), stored.data(), incoming.size(), c.period);
        EXPECT_EQ(incoming, Bytes(45, c.result));
        EXPECT_EQ(stored, Bytes(45, c.stored));
    }
}

TEST_P(FrameKernels, TimeAverageRisesTowardsTheIncomingByte)
{
    Bytes stored(37, 0);
    std::vector<int> outputs;
    for (int frame = 0; frame < 4; ++frame) {
        Bytes incoming(37, 255);
        SmoothInTime(incoming.data(), stored.data(), incoming.size(), 4);
        stored = incoming;
        outputs.push_back(stored[36]);
        EXPECT_EQ(stored, Bytes(37, stored[0]));
    }
    EXPECT_EQ(outputs, (std::vector<int>{64, 112, 148, 175}));
}

// Every pair of bytes, an odd count so that the tail is covered, every period
// a frame rate makes sense for and the extremes.
TEST_P(FrameKernels, TimeAverageMatchesTheReferenceForEveryBytePair)
{
    Bytes incoming(65536 + 13), stored(65536 + 13);
    for (size_t i = 0; i < incoming.size(); ++i) {
        incoming[i] = uint8_t(i);
        stored[i] = uint8_t(i >> 8 ^ i * 7);
    }
    std::vector<int32_t> periods;
    for (int32_t p = -2; p <= 70; ++p)
        periods.push_back(p);
    for (int32_t p : {96, 100, 127, 128, 129, 255, 256, 257, 510, 511, 512, 513, 1000, 65536, INT32_MAX})
        periods.push_back(p);
    for (int32_t period : periods) {
        SCOPED_TRACE(period);
        Bytes result = incoming, expected = incoming;
        SmoothInTime(result.data(), stored.data(), result.size(), period);
        Reference::SmoothInTime(expected.data(), stored.data(), expected.size(), period);
        ASSERT_EQ(result, expected);
    }
}

// Average and store in one sweep: the stored frame gets the average, the
// incoming frame stays as it was, from starts at every offset from a register
// boundary.
TEST_P(FrameKernels, TimeAverageAndStoreLeavesTheAverageInTheStoredFrameOnly)
{
    for (int32_t period : {-1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 16, 17, 20, 100, 1000}) {
        const size_t count = size_t(Uniform(1, 300));
        const size_t newStart = size_t(Uniform(0, 40)), storedStart = size_t(Uniform(0, 40));
        SCOPED_TRACE(testing::Message() << "period " << period << ", " << count << " bytes at " << newStart << " and "
                                        << storedStart);
        const Bytes incoming = RandomBytes(newStart + count + 5), stored = RandomBytes(storedStart + count + 5);
        Bytes average = incoming, expectedStored = stored;
        Reference::SmoothInTime(average.data() + newStart, stored.data() + storedStart, count, period);
        std::copy_n(average.begin() + long(newStart), count, expectedStored.begin() + long(storedStart));
        Bytes resultStored = stored;
        SmoothInTimeAndStore(incoming.data() + newStart, resultStored.data() + storedStart, count, period);
        EXPECT_EQ(resultStored, expectedStored);
    }
}

// The fused step against the reference kernels run one after the other on a
// copy: odd shapes, cut byte counts, each smoothing on and off and periods
// that take every path (no pass, one, two, many; no average, vector plans).
// The buffers are cut to the byte count, and the new frame is never written.
TEST_P(FrameKernels, SmoothAndStoreMatchesTheReferenceSteps)
{
    for (const int32_t rowPeriod : {-1, 0, 1, 2, 9})
        for (const int32_t timePeriod : {1, 2, 5, 300})
            for (int round = 0; round < 20; ++round) {
                const auto [width, height, stride, count] = RandomShape(round);
                SCOPED_TRACE(testing::Message() << "periods " << rowPeriod << ", " << timePeriod << "; " << width
                                                << " x " << height << ", stride " << stride << ", bytes " << count);
                const Bytes incoming = RandomBytes(count);
                const Bytes before = RandomBytes(count);
                Bytes expected = incoming;
                Reference::SmoothHorizontally(expected.data(), width, height, stride, count, rowPeriod);
                Reference::SmoothInTime(expected.data(), before.data(), count, timePeriod);
                Bytes stored = before;
                const Bytes fresh = incoming;
                SmoothAndStore(fresh.data(), stored.data(), width, height, stride, count, rowPeriod, timePeriod);
                ASSERT_EQ(stored, expected);
                ASSERT_EQ(fresh, incoming);
            }
}

// The vector code covers every period: for each one a form fits both tables.
TEST(TimeAveragePlan, EveryPeriodHasAVectorForm)
{
    std::vector<int32_t> periods;
    for (int32_t p = 2; p <= 4096; ++p)
        periods.push_back(p);
    for (double p = 4097; p < INT32_MAX; p *= 1.003)
        periods.push_back(int32_t(p));
    periods.push_back(INT32_MAX);
    for (int32_t period : periods) {
        const TTimeAveragePlan plan = MakeTimeAveragePlan(period);
        ASSERT_TRUE(plan.Vectorised()) << period;
        const double k = 1 - 1.0 / period;
        for (int x = 0; x < 256; ++x) {
            ASSERT_EQ(plan.NewTerm[x], std::nearbyint((1 - k) * x)) << period << " " << x;
            ASSERT_EQ(plan.OldTerm[x], std::nearbyint(k * x)) << period << " " << x;
            ASSERT_EQ(EvaluateTimeAverageForm(plan.NewForm, uint8_t(x)), plan.NewTerm[x]) << period << " " << x;
            ASSERT_EQ(EvaluateTimeAverageForm(plan.LossForm, uint8_t(x)), x - plan.OldTerm[x]) << period << " " << x;
        }
    }
}

// ---- Intensity profile ---------------------------------------------------

TEST_P(FrameKernels, RowIntensityIsTheUnroundedMeanOfTheThreeBytes)
{
    const Bytes row = {0, 0, 0, 30, 60, 90, 255, 255, 255, 1, 1, 2};
    std::vector<double> profile(4);
    RowIntensity(row.data(), 4, profile.data());
    EXPECT_EQ(profile, (std::vector<double>{0, 60, 255, 4.0 / 3}));
}

// Every byte sum 0..765 gives exactly the quotient the division gives.
TEST_P(FrameKernels, RowIntensityOfEveryByteSum)
{
    Bytes row;
    for (int s = 0; s <= 765; ++s) {
        const int b = std::min(s, 255), g = std::min(s - b, 255);
        row.insert(row.end(), {uint8_t(b), uint8_t(g), uint8_t(s - b - g)});
    }
    std::vector<double> profile(766);
    RowIntensity(row.data(), 766, profile.data());
    for (int s = 0; s <= 765; ++s)
        ASSERT_EQ(profile[s], s / 3.0) << s;
}

TEST_P(FrameKernels, MeanIntensityOfTwoRows)
{
    const int32_t stride = ScanlineBytes(2, 24, 32);
    Bytes frame(2 * stride, 0);
    std::fill(frame.begin() + stride, frame.begin() + stride + 3, 255);  // white above black
    std::vector<double> profile(2, -1);
    MeanIntensity(frame.data(), 2, 2, stride, profile.data());
    EXPECT_EQ(profile, (std::vector<double>{127.5, 0}));

    MeanIntensity(frame.data(), 2, 0, stride, profile.data());
    EXPECT_EQ(profile, (std::vector<double>{0, 0})) << "no rows";
}

TEST_P(FrameKernels, ProfilesMatchTheReference)
{
    for (int round = 0; round < 120; ++round) {
        const int32_t width = round < 40 ? round + 1 : Uniform(41, 700);
        const int32_t height = Uniform(1, 90);
        const int32_t stride = ScanlineBytes(width, 24, 32);
        const Bytes frame = RandomBytes(size_t(stride) * height);
        SCOPED_TRACE(testing::Message() << width << " x " << height);
        std::vector<double> profile(width), expected(width);
        MeanIntensity(frame.data(), width, height, stride, profile.data());
        Reference::MeanIntensity(frame.data(), width, height, stride, expected.data());
        ASSERT_EQ(profile, expected);
        const uint8_t* lastRow = frame.data() + size_t(height - 1) * stride;
        RowIntensity(lastRow, width, profile.data());
        Reference::RowIntensity(lastRow, width, expected.data());
        ASSERT_EQ(profile, expected);
    }
}

}  // namespace

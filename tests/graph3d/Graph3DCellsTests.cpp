// SPDX-License-Identifier: GPL-3.0-or-later
#include <algorithm>
#include <cmath>
#include <numeric>
#include <limits>
#include <random>
#include <stdexcept>

#include <gtest/gtest.h>

#include "Graph3DTestData.h"
#include "graph3d/Graph3DCells.h"

namespace {

// Runs BuildCells and returns the message of any exception it throws, or an empty string if the
// build succeeds. After a throw it also checks that the list holds no cells, so a failed build
// leaves nothing half-built behind.
std::string BuildError(const std::vector<TGraphLine>& lines, int32_t pointsPerLine, TZScale zScale = {})
{
    TTrapezeList cells;
    try {
        BuildCells(lines, pointsPerLine, zScale, cells);
    } catch (const std::exception& error) {
        EXPECT_EQ(cells.Count(), 0);
        return error.what();
    }
    return "";
}

// Fifty heights i*i on a line from (0, 7) to (49, -42). X steps by 1 from 0 to 49 and y by -1 from
// 7 to -42, so YAt(10) is -3.
TEST(Graph3DLine, PositionsAndBounds)
{
    const TGraphLine line(Heights(50, [](int i) { return float(i * i); }), 0, 7, 49, -42);
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(line.XAt(i), float(i));
        EXPECT_EQ(line.YAt(i), float(7 - i));
        EXPECT_EQ(line.ValueAt(i), float(i * i));
    }
    // Returns the what() text of a runtime_error thrown by `read`, or an empty string when nothing
    // is thrown.
    const auto message = [&](auto read) {
        try {
            read();
        } catch (const std::runtime_error& error) {
            return std::string(error.what());
        }
        return std::string();
    };
    EXPECT_EQ(message([&] { line.ValueAt(50); }), "Index out of bounds: 50");
    EXPECT_EQ(message([&] { line.XAt(-1); }), "Index out of bounds: -1");
    // The message shows the index exactly as it was passed, even the most negative int32.
    EXPECT_EQ(message([&] { line.YAt(INT32_MIN); }), "Index out of bounds: -2147483648");
}

// Fewer than two heights are refused, and so is a NaN or infinity in any height or endpoint. A
// line whose two ends are the same point is accepted.
TEST(Graph3DLine, RefusesTooFewPointsAndNonFiniteNumbers)
{
    const float nan = std::nanf("");
    const float inf = INFINITY;
    EXPECT_THROW(TGraphLine({}, 0, 0, 1, 1), std::runtime_error);
    EXPECT_THROW(TGraphLine({1}, 0, 0, 1, 1), std::runtime_error);
    EXPECT_THROW(TGraphLine({1, nan}, 0, 0, 1, 1), std::runtime_error);
    EXPECT_THROW(TGraphLine({-inf, 1}, 0, 0, 1, 1), std::runtime_error);
    EXPECT_THROW(TGraphLine({1, 2}, inf, 0, 1, 1), std::runtime_error);
    EXPECT_THROW(TGraphLine({1, 2}, 0, 0, 1, nan), std::runtime_error);
    EXPECT_NO_THROW(TGraphLine({1, 2}, 0, 0, 0, 0));
}

// A single line gives no strip: BuildCells returns a false value and adds no cells. Two lines of
// 50 points give 49 cells, one per pair of neighbouring points.
TEST(Graph3DBuild, CellCountsOrderAndCorners)
{
    TTrapezeList cells;
    EXPECT_FALSE(BuildCells(Grid(1, 50, [](int i, int) { return float(i); }), 50, {}, cells));
    EXPECT_EQ(cells.Count(), 0);

    ASSERT_TRUE(BuildCells(Grid(2, 50, [](int i, int l) { return float(i + l); }), 50, {}, cells));
    EXPECT_EQ(cells.Count(), 49);
    for (int k = 0; k < cells.Count(); ++k)
        EXPECT_EQ(cells[k].LineIndex, 0);

    // Points beyond PointsPerLine are not read.
    ASSERT_TRUE(BuildCells(Grid(3, 60, [](int i, int l) { return float(i * l); }), 50, {}, cells));
    // Three lines read to 50 points each give two strips of 49 cells.
    ASSERT_EQ(cells.Count(), 98);
    // Build order: line, then point; x 0..49 and y 0..2 map to 0..100.
    const TTrapeze& cell = cells[49 + 3];
    EXPECT_EQ(cell.LineIndex, 1);
    const float x3 = float(3 * (100.0 / 49));
    const float x4 = float(4 * (100.0 / 49));
    EXPECT_EQ(cells.Corners(49 + 3)[0], (TPoint3{x3, 50, float(3 * (100.0 / 98))}));
    EXPECT_EQ(cells.Corners(49 + 3)[1], (TPoint3{x4, 50, float(4 * (100.0 / 98))}));
    EXPECT_EQ(cells.Corners(49 + 3)[2], (TPoint3{x4, 100, float(8 * (100.0 / 98))}));
    EXPECT_EQ(cells.Corners(49 + 3)[3], (TPoint3{x3, 100, float(6 * (100.0 / 98))}));
    EXPECT_FLOAT_EQ(cell.Center.x, (x3 + x4) / 2);
    EXPECT_FLOAT_EQ(cell.Center.y, 75);
    EXPECT_FLOAT_EQ(cell.Center.z, float(21 * 100.0 / 98 / 4));
}

TEST(Graph3DBuild, DataCentreAndHeightRange)
{
    // Heights 10..30 on two lines of two points: mean 20, centre in the middle.
    const std::vector<TGraphLine> lines = {TGraphLine({10, 20}, 0, 0, 4, 0), TGraphLine({20, 30}, 0, 2, 4, 2)};
    TTrapezeList cells;
    const auto built = BuildCells(lines, 2, {}, cells);
    ASSERT_TRUE(built);
    // The x range 0..4 and the y range 0..2 each map to 0..100. The mean height 20 lies midway in
    // 10..30, so every coordinate of the centre is 50.
    EXPECT_EQ(built->DataCenter, (TPoint3{50, 50, 50}));
    EXPECT_EQ(built->ZMin, 10);
    EXPECT_EQ(built->ZMax, 30);

    // A fixed range replaces the data's: heights 10..30 of 0..40 map to 25..75.
    const auto fixed = BuildCells(lines, 2, {true, 0, 40}, cells);
    ASSERT_TRUE(fixed);
    EXPECT_EQ(fixed->ZMin, 0);
    EXPECT_EQ(fixed->ZMax, 40);
    EXPECT_EQ(fixed->DataCenter.z, 50);
    EXPECT_EQ(cells.Corners(0)[0].z, 25);
    EXPECT_EQ(cells.Corners(0)[2].z, 75);
}

TEST(Graph3DBuild, BadDataFailsWithoutCells)
{
    const auto z = [](int i, int l) { return float(i + l); };
    // All heights equal (7) leave no height range to scale.
    EXPECT_EQ(BuildError(Grid(3, 4, [](int, int) { return 7.0f; }), 4), "Graph3D.BuildTrapezes: Bad values: no range");
    // All x equal: every line runs along y.
    std::vector<TGraphLine> vertical = {TGraphLine({1, 2}, 5, 0, 5, 1), TGraphLine({3, 4}, 5, 2, 5, 3)};
    EXPECT_EQ(BuildError(vertical, 2), "Graph3D.BuildTrapezes: Bad values: no range");
    // The data's own range is tested even with a fixed scale.
    EXPECT_EQ(BuildError(Grid(2, 3, [](int, int) { return 1.0f; }), 3, {true, 0, 10}),
              "Graph3D.BuildTrapezes: Bad values: no range");
    // A line shorter than PointsPerLine: the first position read that it lacks.
    std::vector<TGraphLine> shortLine = Grid(3, 10, z);
    shortLine[1] = TGraphLine(Heights(6, [](int i) { return float(i); }), 0, 1, 9, 1);
    EXPECT_EQ(BuildError(shortLine, 10), "Index out of bounds: 6");
    // An empty or unusable fixed range.
    EXPECT_EQ(BuildError(Grid(2, 3, z), 3, {true, 5, 5}), "Graph3D.BuildTrapezes: Bad values: no fixed range");
    EXPECT_EQ(BuildError(Grid(2, 3, z), 3, {true, 0, INFINITY}), "Graph3D.BuildTrapezes: Bad values: no fixed range");
    EXPECT_EQ(BuildError(Grid(2, 3, z), 3, {true, std::nanf(""), 1}),
              "Graph3D.BuildTrapezes: Bad values: no fixed range");
    // Sums beyond the float range.
    EXPECT_EQ(BuildError(Grid(2, 3, [](int i, int) { return i == 0 ? -3e38f : 3e38f; }), 3),
              "Graph3D.BuildTrapezes: Bad values: out of range");
}

// One cell per distance, all four corners on one point that far from the
// origin; LineIndex numbers the cells.
TTrapezeList CellsAtDistances(const std::vector<double>& distances)
{
    TTrapezeList cells;
    for (size_t k = 0; k < distances.size(); ++k) {
        // Placing the point at sqrt(distance) on x makes its squared horizontal distance from the
        // origin the given value, up to float rounding. AddPoint returns the point's index, and
        // all four corners share it.
        const uint32_t p = cells.AddPoint({float(std::sqrt(distances[k])), 0, 0});
        cells.AddCell(int32_t(k), {p, p, p, p});
    }
    return cells;
}

TEST(Graph3DSort, OrdersByExactDistanceWhereRoundedDifferencesWouldNot)
{
    // Keys 0.3 apart: a comparison of rounded differences calls neighbours equal
    // but the ends of a chain unequal, which is no ordering at all and sends
    // std::sort past the ends of its range. The cells must come out exactly
    // ordered, every cell once.
    std::vector<double> distances;
    // Keys take 120 distinct values with many repeats; for example k = 1 gives 0.3 + 0.1 = 0.4 and
    // k = 41 gives 0.3 + 0.2 = 0.5. The fixed seed 7 makes the shuffle repeatable.
    for (int k = 0; k < 3000; ++k)
        distances.push_back(0.3 * (k % 40) + 0.1 * (k % 3));
    std::shuffle(distances.begin(), distances.end(), std::mt19937(7));
    TTrapezeList cells = CellsAtDistances(distances);
    cells.SortByDistance({0, 0, 0});
    std::vector<int> seen(distances.size(), 0);
    for (int k = 0; k < cells.Count(); ++k) {
        ++seen[size_t(cells[k].LineIndex)];
        // The stored distance must be exactly the float result of HorizontalDistanceSq widened to
        // double, so equal keys compare equal.
        EXPECT_EQ(cells[k].Distance, double(HorizontalDistanceSq(cells[k].Center, {0, 0, 0})));
        if (k > 0) {
            ASSERT_LE(cells[k - 1].Distance, cells[k].Distance) << k;
        }
    }
    // Each original index is counted exactly once, so no cell was lost or duplicated.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), cells.Count());
}

TEST(Graph3DSort, KeepsTheEarlierOrderOfEqualDistancesAndHandlesExtremes)
{
    // Expected order: distance 0 (cell 4), then the 1s in their input order (1, 3), then the 4s
    // (0, 2, 6), then 1e38 (cell 5).
    TTrapezeList cells = CellsAtDistances({4, 1, 4, 1, 0, 1e38, 4});
    cells.SortByDistance({0, 0, 0});
    std::vector<int32_t> order;
    for (int k = 0; k < cells.Count(); ++k)
        order.push_back(cells[k].LineIndex);
    EXPECT_EQ(order, (std::vector<int32_t>{4, 1, 3, 0, 2, 6, 5}));
    // Sorting again from a different eye and back gives the same order.
    cells.SortByDistance({-3e19f, 0, 0});
    EXPECT_TRUE(std::isinf(cells[0].Distance));
    cells.SortByDistance({0, 0, 0});
    std::vector<int32_t> again;
    for (int k = 0; k < cells.Count(); ++k)
        again.push_back(cells[k].LineIndex);
    EXPECT_EQ(again, order);
}

TEST(Graph3DColors, BandsOfTheDefaultScale)
{
    // The default scale has ten enabled bands at thresholds 70, 73, … 97.
    const TColorScale scale = DefaultColorScale();
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(scale[size_t(i)].Threshold, float(70 + 3 * i));
        EXPECT_TRUE(scale[size_t(i)].Enabled);
    }
    const struct {
        float height;
        uint8_t clipMode;
        float clipLevel;
        TColor color;
    } cases[] = {
        {-1000, 0, 95, TColor(25, 0, 0)},
        {70, 0, 95, TColor(25, 0, 0)},
        {70.5f, 0, 95, TColor(50, 0, 0)},
        {94, 0, 95, TColor(225, 0, 0)},
        {96, 0, 95, clYellow},
        {1000, 0, 95, clYellow},
        {10, 1, 95, clYellow},
        {99, 2, 80, TColor(125, 0, 0)},
        {10, 2, 80, TColor(25, 0, 0)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CellColor(c.height, scale, c.clipMode, c.clipLevel), c.color) << c.height;

    TTrapezeList cells = CellsAtDistances({1, 2});
    // With colours off, every cell's outline takes the given data colour whatever its height.
    cells.AssignColors(false, clGreen, scale, 0, 95);
    EXPECT_EQ(cells[0].OutlineColor, clGreen);
    EXPECT_EQ(cells[1].OutlineColor, clGreen);
}

TEST(Graph3DProject, ClippingActsOnTheProjectionOnly)
{
    TTrapezeList cells;
    for (TPoint3 corner : {TPoint3{0, 0, 99}, TPoint3{10, 0, 20}, TPoint3{10, 10, 95}, TPoint3{0, 10, 96}})
        cells.AddPoint(corner);
    cells.AddCell(0, {0, 1, 2, 3});
    // Only points 0..3 exist, so a corner index of 4 throws.
    EXPECT_THROW(cells.AddCell(0, {0, 1, 2, 4}), std::out_of_range);
    TViewTransform view;
    // Sines and cosines of roughly 30° and 60°, a tilted view.
    view.SinPhi = -0.5f;
    view.CosPhi = 0.866f;
    view.SinTheta = 0.866f;
    view.CosTheta = 0.5f;
    view.ScaleX = view.ScaleY = 2;
    view.Origin = {100, 200};
    const auto at = [&](TPoint3 p, float z) { return view.Project({p.x, p.y, z}); };
    const std::array<TPoint3, 4> c = cells.Corners(0);

    // Mode 0 projects the corners unchanged.
    cells.Project(view, 0, 95);
    for (size_t k = 0; k < 4; ++k)
        EXPECT_EQ(cells.ScreenPoints(0)[k], view.Project(c[k]));
    // Mode 2 caps heights at 95: corner 0 (99) and corner 3 (96) drop to 95, while corner 1 (20)
    // stays.
    cells.Project(view, 2, 95);
    EXPECT_EQ(cells.ScreenPoints(0)[0], at(c[0], 95));
    EXPECT_EQ(cells.ScreenPoints(0)[1], at(c[1], 20));
    EXPECT_EQ(cells.ScreenPoints(0)[3], at(c[3], 95));
    // Mode 1 raises heights to 95: corner 1 (20) rises and corner 0 (99) stays. The stored corners
    // keep their heights in every mode.
    cells.Project(view, 1, 95);
    EXPECT_EQ(cells.ScreenPoints(0)[0], at(c[0], 99));
    EXPECT_EQ(cells.ScreenPoints(0)[1], at(c[1], 95));
    EXPECT_EQ(cells.Corners(0)[0].z, 99);
    EXPECT_EQ(cells.Corners(0)[1].z, 20);
}

// Every point of a list lands on the pixel TViewTransform::Project gives the
// clipped point, whatever the view: halves, views far off and huge values
// and NaN (which take the careful way) alike; the bounds hold them all.
TEST(Graph3DProject, EveryPointAsTheViewProjectsIt)
{
    // Fixed seeds keep the random points and angles repeatable.
    std::mt19937 random(3);
    std::uniform_real_distribution<float> coordinate(-20, 120), angle(0, 6.3f);
    struct TCase {
        float scale;
        TPoint origin;
        float spread;  // how far the points reach beyond 0..100
    };
    // clang-format off
    const TCase cases[] = {
        {0.5f, {300, 200}, 1},            // the usual size
        {3.0f, {-50, 900}, 1},
        {2.0f, {INT32_MAX - 5, 0}, 1},    // the origin at the end of the range
        {1.0f, {0, INT32_MIN + 3}, 1},
        {4e6f, {10, 10}, 1},              // values beyond the 32-bit range
        {0.5f, {300, 200}, 1e9f},
        {0.5f, {300, 200}, std::numeric_limits<float>::quiet_NaN()},  // NaN heights
    };
    // clang-format on
    for (const TCase& c : cases) {
        TTrapezeList cells;
        std::vector<TPoint3> points;
        // Even points are random, with heights times `spread`; the NaN spread makes them NaN. Odd
        // points sit on whole and half coordinates.
        for (int i = 0; i < 400; ++i) {
            // Whole and half coordinates too.
            const TPoint3 p = i % 2 == 0
                ? TPoint3{coordinate(random), coordinate(random), coordinate(random) * c.spread}
                : TPoint3{float(i % 7), float(i % 5) * 0.5f, float(i % 3)};
            points.push_back(p);
            cells.AddPoint(p);
        }
        // Every four consecutive points form one cell: 100 cells.
        for (uint32_t i = 0; i + 3 < points.size(); i += 4)
            cells.AddCell(0, {i, i + 1, i + 2, i + 3});
        for (const uint8_t clipMode : {0, 1, 2}) {
            TViewTransform view;
            // Views along the axes put whole and half coordinates on halves.
            const bool square = clipMode != 1;
            const float theta = square ? 0 : angle(random);
            const float phi = square ? 0 : angle(random);
            view.SinTheta = square ? -1 : std::sin(theta);
            view.CosTheta = square ? 0 : std::cos(theta);
            view.SinPhi = square ? 0 : std::sin(phi);
            view.CosPhi = square ? 1 : std::cos(phi);
            view.ScaleX = view.ScaleY = c.scale;
            view.Origin = c.origin;
            cells.Project(view, clipMode, 50);
            TRect bounds{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
            for (int32_t k = 0; k < cells.Count(); ++k) {
                const std::array<TPoint3, 4> corners = cells.Corners(k);
                const std::array<TPoint, 4> screen = cells.ScreenPoints(k);
                for (size_t j = 0; j < 4; ++j) {
                    TPoint3 p = corners[j];
                    // The expected point is clipped the same way. A NaN height stays NaN here,
                    // because std::max and std::min return their first argument when a comparison
                    // with NaN fails.
                    p.z = clipMode == 1 ? std::max(p.z, 50.0f) : clipMode == 2 ? std::min(p.z, 50.0f) : p.z;
                    const TPoint expected = view.Project(p);
                    ASSERT_EQ(screen[j], expected) << c.scale << " " << int(clipMode) << " " << k;
                    bounds = {std::min(bounds.Left, expected.x), std::min(bounds.Top, expected.y),
                              std::max(bounds.Right, expected.x), std::max(bounds.Bottom, expected.y)};
                }
            }
            EXPECT_EQ(cells.ScreenBounds().Left, bounds.Left);
            EXPECT_EQ(cells.ScreenBounds().Top, bounds.Top);
            // Right and Bottom lie one past the largest pixel. SaturatedAdd keeps that from
            // wrapping when the largest is INT32_MAX.
            EXPECT_EQ(cells.ScreenBounds().Right, SaturatedAdd(bounds.Right, 1));
            EXPECT_EQ(cells.ScreenBounds().Bottom, SaturatedAdd(bounds.Bottom, 1));
        }
    }
}

TEST(Graph3DViewPercentage, FirstDrawnIndex)
{
    const struct {
        int32_t count;
        int32_t percentage;
        int32_t first;
    } cases[] = {{98, 100, 0}, {98, 50, 49}, {98, 1, 97}, {10, 95, 0}, {10, 85, 2}, {0, 1, 0}, {19701, 1, 19504}};
    for (const auto& c : cases)
        EXPECT_EQ(FirstDrawnIndex(c.count, c.percentage), c.first) << c.count << " " << c.percentage;
}

}  // namespace

// SPDX-License-Identifier: GPL-3.0-or-later
#include <array>
#include <climits>
#include <cmath>

#include <gtest/gtest.h>

#include "graph3d/Graph3DView.h"

namespace {

TEST(Graph3DAngles, WrapIntoZeroTo360KeepingFullTurn)
{
    // clang-format off
    const struct {
        int32_t in;
        int32_t out;
    } cases[] = {{0, 0}, {360, 360}, {361, 1}, {720, 360}, {721, 1}, {-1, 359}, {-30, 330}, {-360, 0}, {-361, 359},
                 {INT_MAX, (INT_MAX - 1) % 360 + 1}, {INT_MIN, INT_MIN % 360 + 360}};
    // clang-format on
    for (const auto& c : cases)
        EXPECT_EQ(WrapDegrees(c.in), c.out) << c.in;
}

TEST(Graph3DAngles, EveryWholeDegreeReadsBack)
{
    for (int32_t degrees = 0; degrees <= 360; ++degrees)
        EXPECT_EQ(RadiansToDegrees(DegreesToRadians(degrees)), degrees);
    // The constants are the rounded ones, not exact radians.
    EXPECT_EQ(DegreesToRadians(60), float(60 * 0.017453));
    EXPECT_LT(std::sin(double(DegreesToRadians(360))), 0.0);
}

TViewTransform WorkedExampleView()
{
    TViewTransform view;
    const double theta = DegreesToRadians(60);
    const double phi = DegreesToRadians(330);
    view.SinTheta = float(std::sin(theta));
    view.CosTheta = float(std::cos(theta));
    view.SinPhi = float(std::sin(phi));
    view.CosPhi = float(std::cos(phi));
    view.ScaleX = view.ScaleY = float(200 * 0.55f / 100);
    view.Origin = {80, 110};
    return view;
}

TEST(Graph3DProjection, WorkedExample)
{
    const TViewTransform view = WorkedExampleView();
    EXPECT_GT(view.CosTheta, 0.5f);
    EXPECT_EQ(view.Project({50, 50, 50}), (TPoint{100, 100}));
    EXPECT_EQ(view.Project({110, 0, 0}), (TPoint{185, 140}));
    EXPECT_EQ(view.Project({0, 0, 110}), (TPoint{80, 5}));
    EXPECT_EQ(view.Project({0, 0, 0}), (TPoint{80, 110}));
}

TEST(Graph3DProjection, FarPointsAndOriginsSaturateInsteadOfOverflowing)
{
    TViewTransform view = WorkedExampleView();
    view.Origin = {INT32_MAX - 5, INT32_MIN + 5};
    const TPoint p = view.Project({1e30f, -1e30f, 1e30f});
    EXPECT_EQ(p.x, INT32_MAX);
    EXPECT_EQ(p.y, INT32_MIN);
    view.Origin = {0, 0};
    EXPECT_EQ(view.Project({std::nanf(""), 0, 0}).x, 0);
}

TEST(Graph3DProjection, EyeLiesFarAlongTheViewingAxis)
{
    const TViewTransform view = WorkedExampleView();
    const TPoint3 eye = EyePosition({50, 50, 50}, view);
    EXPECT_FLOAT_EQ(eye.x, float(50 + 10000.0 * view.CosPhi * view.CosTheta));
    EXPECT_FLOAT_EQ(eye.y, float(50 + 10000.0 * view.CosPhi * view.SinTheta));
    EXPECT_FLOAT_EQ(eye.z, float(50 - 10000.0 * view.SinPhi));
    EXPECT_NEAR(std::sqrt(HorizontalDistanceSq(eye, {50, 50, 0})), 10000 * view.CosPhi, 0.01);
}

TEST(Graph3DProjection, HorizontalDistanceIgnoresHeight)
{
    EXPECT_EQ(HorizontalDistanceSq({0, 0, 5}, {3, 4, -7}), 25.0f);
    EXPECT_EQ(HorizontalDistanceSq({1, 1, 0}, {1, 1, 1000}), 0.0f);
}

TEST(Graph3DProjection, SaturatedAddStaysInRange)
{
    EXPECT_EQ(SaturatedAdd(INT32_MAX, 1), INT32_MAX);
    EXPECT_EQ(SaturatedAdd(INT32_MIN, -1), INT32_MIN);
    EXPECT_EQ(SaturatedAdd(5, -7), -2);
}

TEST(Graph3DProjection, BoxLinesBehindTheDataCentre)
{
    const TViewTransform view = WorkedExampleView();
    // Empty graph: the centre is the corner of the box, nothing lies behind it.
    const std::array<bool, 5> none{};
    EXPECT_EQ(BoxLinesBehind({0, 0, 0}, EyePosition({0, 0, 0}, view)), none);
    // Seen from +x, +y: the three axes lie behind the centre, the far edges in front.
    const std::array<bool, 5> axes = {true, true, true, false, false};
    EXPECT_EQ(BoxLinesBehind({50, 50, 50}, EyePosition({50, 50, 50}, view)), axes);
    // A test point exactly as far as the centre counts as in front.
    EXPECT_EQ(BoxLinesBehind({50, 50, 0}, {50, 50, 0}), (std::array<bool, 5>{true, true, true, true, true}));
    EXPECT_FALSE(BoxLinesBehind({0, 50, 0}, {0, 25, 0})[0]);
}

}  // namespace

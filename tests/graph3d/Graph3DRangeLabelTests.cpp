// SPDX-License-Identifier: GPL-3.0-or-later
#include <numbers>

#include <gtest/gtest.h>

#include "graph3d/Graph3DRangeLabel.h"

namespace {

// Numbers are rounded to two significant digits with trailing zeros dropped (1.96 gives 2). Plain
// decimals are used from 0.0005 up to below 100; smaller and larger values use E notation, as in
// 5E-5 and 1E2.
TEST(Graph3DRangeLabel, TwoSignificantDigits)
{
    const struct {
        double q;
        const char* text;
    } cases[] = {
        {2, "2"},           {0.5, "0.5"},         {12, "12"},         {20, "20"},   {0.05, "0.05"},
        {0.0005, "0.0005"}, {0.00049, "0.00049"}, {5e-5, "5E-5"},     {100, "1E2"}, {150, "1.5E2"},
        {1234, "1.2E3"},    {99.4, "99"},         {0, "0"},           {-2, "-2"},   {-0.25, "-0.25"},
        {1.96, "2"},        {3.14159, "3.1"},     {1e-300, "1E-300"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatTwoDigits(c.q, "."), c.text) << c.q;
    // The separator the caller passes replaces the point, including within E notation.
    EXPECT_EQ(FormatTwoDigits(0.5, ","), "0,5");
    EXPECT_EQ(FormatTwoDigits(150, ","), "1,5E2");
}

// The label appends the span (max - min) / pi, formatted to two digits.
TEST(Graph3DRangeLabel, RangesInMultiplesOfPi)
{
    const float pi = std::numbers::pi_v<float>;
    EXPECT_EQ(RangeLabel("Phase", 0, 2 * pi, "."), "Phase (2 Pi)");
    EXPECT_EQ(RangeLabel("Val", -75 * pi, 75 * pi, "."), "Val (1.5E2 Pi)");
    EXPECT_EQ(RangeLabel("Val", 1, 1 + 0.5f * pi, "."), "Val (0.5 Pi)");
    // A maximum below the minimum gives a negative span: (-10 - 10) / pi = -6.37, shown as -6.4.
    EXPECT_EQ(RangeLabel("Val", 10, -10 + 0.0f, "."), "Val (-6.4 Pi)");
}

}  // namespace

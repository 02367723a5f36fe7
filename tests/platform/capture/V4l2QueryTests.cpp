// SPDX-License-Identifier: GPL-3.0-or-later
// What the V4L2 backend reads from a node for the source and format dialogs.
#include "CaptureTestSupport.h"
#include "FakeV4l2Io.h"

#include "platform/capture/v4l2/FrameInterval.h"
#include "platform/capture/v4l2/V4l2Query.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {
// Of the seven controls, the class heading, the disabled Contrast and the Do White Balance button
// are expected to be left out, so four remain; Hue stays although the device flags it read-only,
// and it then carries ReadOnly.
TEST(V4l2Query, ControlsAreTheUsableIntegerBooleanAndMenuOnesWithTheirValues)
{
    FakeV4l2Node setup;
    setup.Controls = {
        ControlQuery(V4L2_CID_USER_CLASS, V4L2_CTRL_TYPE_CTRL_CLASS, "User Controls", 0, 0),
        ControlQuery(V4L2_CID_BRIGHTNESS, V4L2_CTRL_TYPE_INTEGER, "Brightness", -64, 64),
        ControlQuery(V4L2_CID_CONTRAST, V4L2_CTRL_TYPE_INTEGER, "Contrast", 0, 95, V4L2_CTRL_FLAG_DISABLED),
        ControlQuery(V4L2_CID_AUTO_WHITE_BALANCE, V4L2_CTRL_TYPE_BOOLEAN, "White Balance, Auto", 0, 1),
        ControlQuery(V4L2_CID_POWER_LINE_FREQUENCY, V4L2_CTRL_TYPE_MENU, "Power Line Frequency", 0, 2),
        ControlQuery(V4L2_CID_HUE, V4L2_CTRL_TYPE_INTEGER, "Hue", 0, 10, V4L2_CTRL_FLAG_READ_ONLY),
        ControlQuery(V4L2_CID_DO_WHITE_BALANCE, V4L2_CTRL_TYPE_BUTTON, "Do White Balance", 0, 0),
    };
    // Contrast has no value here; it is disabled and expected to be dropped in any case.
    setup.Values = {{V4L2_CID_BRIGHTNESS, -5},
                    {V4L2_CID_AUTO_WHITE_BALANCE, 1},
                    {V4L2_CID_POWER_LINE_FREQUENCY, 2},
                    {V4L2_CID_HUE, 3}};
    // Menu index 1 has no entry and is left out.
    setup.MenuNames = {{V4L2_CID_POWER_LINE_FREQUENCY, {"Disabled", "", "60 Hz"}}};
    const auto io = std::make_shared<FakeV4l2Io>();
    io->AddNode("/dev/video0", setup);
    const auto node = TV4l2Node::Open(io, "/dev/video0");
    ASSERT_TRUE(node);

    // In the order of their ids, as the device lists them.
    const std::vector<TCaptureControl> controls = ReadControls(*node);
    // Hue is listed after White Balance in the setup, yet it comes second here because
    // V4L2_CID_HUE is a lower id than V4L2_CID_AUTO_WHITE_BALANCE.
    ASSERT_EQ(controls.size(), 4u);
    EXPECT_EQ(controls[0].Name, "Brightness");
    EXPECT_EQ(controls[0].Id, V4L2_CID_BRIGHTNESS);
    EXPECT_EQ(controls[0].Kind, TCaptureControl::TKind::Integer);
    EXPECT_EQ(controls[0].Minimum, -64);
    EXPECT_EQ(controls[0].Maximum, 64);
    EXPECT_EQ(controls[0].Value, -5);
    EXPECT_FALSE(controls[0].ReadOnly);
    EXPECT_EQ(controls[1].Name, "Hue");
    EXPECT_TRUE(controls[1].ReadOnly);
    EXPECT_EQ(controls[2].Kind, TCaptureControl::TKind::Boolean);
    EXPECT_EQ(controls[2].Value, 1);
    EXPECT_EQ(controls[3].Kind, TCaptureControl::TKind::Menu);
    // Items pair the menu index with its name, so index 1, whose name is empty, leaves a gap
    // between 0 and 2 instead of shifting "60 Hz" down to 1.
    EXPECT_EQ(controls[3].MenuItems, (std::vector<std::pair<int32_t, std::string>>{{0, "Disabled"}, {2, "60 Hz"}}));
    EXPECT_EQ(controls[3].Value, 2);
}

TEST(V4l2Query, FrameSizesComeSmallestFirstAndRangesOfferTheCommonSizes)
{
    const auto io = std::make_shared<FakeV4l2Io>();
    // The discrete list is out of order and names 160 x 120 twice; the expected result is sorted
    // by size with the repeat removed.
    io->AddNode("/dev/video0", {.Sizes = {{640, 480}, {160, 120}, {1280, 720}, {160, 120}}});
    FakeV4l2Node ranged;
    // The fields are minimum, maximum and step width, then the same for height: widths 100 to 1000
    // in steps of 4, heights 100 to 800 in steps of 2.
    ranged.SizeRange = v4l2_frmsize_stepwise{100, 1000, 4, 100, 800, 2};
    io->AddNode("/dev/video1", ranged);

    const auto discrete = TV4l2Node::Open(io, "/dev/video0");
    EXPECT_EQ(ReadFrameSizes(*discrete), (std::vector<TFrameSize>{{160, 120}, {640, 480}, {1280, 720}}));
    const auto range = TV4l2Node::Open(io, "/dev/video1");
    // The common sizes that fit this range come first, and the largest size the range allows, 1000
    // x 800, ends the list; 1280 x 720 is absent because its width passes 1000.
    EXPECT_EQ(ReadFrameSizes(*range),
              (std::vector<TFrameSize>{{160, 120}, {320, 240}, {352, 288}, {640, 480}, {800, 600}, {1000, 800}}));
}

TEST(FrameInterval, TheLongestOfferedThatKeepsUpElseTheShortest)
{
    // A list of discrete intervals with no range, then two ranges given as minimum, maximum and
    // step: a grid of sixtieths from 1/60 s to 1 s, and a near-continuous range from 1/120 s to 10
    // s in microsecond steps.
    const TFrameIntervals list{{{1, 30}, {1, 15}, {1, 5}}, std::nullopt};
    const TFrameIntervals grid{{}, v4l2_frmival_stepwise{{1, 60}, {1, 1}, {1, 60}}};
    const TFrameIntervals continuous{{}, v4l2_frmival_stepwise{{1, 120}, {10, 1}, {1, 1000000}}};
    struct TCase {
        const TFrameIntervals& offered;
        uint32_t wantedMs;
        std::optional<double> chosenMs;
    };
    // Traced: wanting 198 ms from the list, 1/5 s (200 ms) is too long, so 1/15 s wins; wanting 33
    // ms, both list and grid give 1/30 s (33.3 ms), so a third of a millisecond over still counts
    // as keeping up; 0 ms gets the shortest, 5000 ms the grid's 1 s maximum, and nothing offered
    // gives no interval.
    for (const TCase& test :
         {TCase{list, 33, 1000.0 / 30}, TCase{list, 198, 1000.0 / 15}, TCase{list, 2000, 200},
          TCase{list, 0, 1000.0 / 30}, TCase{grid, 33, 1000.0 / 30}, TCase{grid, 100, 100}, TCase{grid, 0, 1000.0 / 60},
          TCase{grid, 5000, 1000}, TCase{continuous, 33, 33}, TCase{{}, 33, std::nullopt}}) {
        SCOPED_TRACE(test.wantedMs);
        const std::optional<v4l2_fract> chosen = ChooseFrameInterval(test.offered, test.wantedMs);
        ASSERT_EQ(chosen.has_value(), test.chosenMs.has_value());
        if (chosen) {
            EXPECT_NEAR(IntervalMs(*chosen), *test.chosenMs, 0.001);
        }
    }
}
}  // namespace

// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "platform/controls/MessageBox.h"

namespace {

// The guarded calls here run in order, so the third one runs even though the first two threw.
TEST(GuardEvent, ShowsTheMessageOfAnEscapingErrorAndReturns)
{
    std::vector<std::string> shown;
    const TMessageSink previous = SetMessageSink([&](const std::string& text, TMessageIcon) { shown.push_back(text); });
    bool after = false;
    GuardEvent([] { throw std::runtime_error("Graph3D.BuildTrapezes: Bad values: no range"); });
    // A thrown value that is not an exception still gets shown, as "Unknown error".
    GuardEvent([] { throw 42; });
    GuardEvent([&] { after = true; });
    EXPECT_TRUE(after);
    EXPECT_EQ(shown, (std::vector<std::string>{"Graph3D.BuildTrapezes: Bad values: no range", "Unknown error"}));
    SetMessageSink(previous);
}

}  // namespace

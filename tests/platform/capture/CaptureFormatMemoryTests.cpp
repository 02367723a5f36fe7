// SPDX-License-Identifier: GPL-3.0-or-later
// The text a camera's chosen format is kept as, read back.
#include "platform/capture/CaptureFormatMemory.h"

#include <gtest/gtest.h>

#include <linux/videodev2.h>

namespace {

TEST(KeptFormat, ReadsBackWhatItWritesAndNothingElse)
{
    for (const TKeptFormat format :
         {TKeptFormat{{1920, 1080}, V4L2_PIX_FMT_MJPEG}, TKeptFormat{{640, 480}, V4L2_PIX_FMT_YUYV},
          TKeptFormat{{6, 3}, V4L2_PIX_FMT_Y16}}) {
        const std::string text = KeptFormatText(format);
        // Where it is kept, blanks at the end of a value go.
        const std::string trimmed = text.substr(0, text.find_last_not_of(' ') + 1);
        const std::optional<TKeptFormat> read = ParseKeptFormat(trimmed);
        ASSERT_TRUE(read) << text;
        EXPECT_EQ(read->Size, format.Size) << text;
        EXPECT_EQ(read->PixelFormat, format.PixelFormat) << text;
    }
    EXPECT_EQ(KeptFormatText({{1920, 1080}, V4L2_PIX_FMT_MJPEG}), "1920x1080 MJPG");
    for (const char* text : {"", "1920x1080", "1920x1080 ", "1920x1080 MJPEG", "0x480 YUYV", "640x-480 YUYV",
                             "640 x 480 YUYV", "640x480 YU\tV", "99999x99999 YUYV", "640x480YUYV"})
        EXPECT_FALSE(ParseKeptFormat(text)) << '"' << text << '"';
}

}  // namespace

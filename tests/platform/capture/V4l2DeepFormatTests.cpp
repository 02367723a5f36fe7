// SPDX-License-Identifier: GPL-3.0-or-later
// Grey and raw colour formats deeper than 8 bits through the V4L2 backend: kept at
// full depth beside the frame, and shown by the rule 16-bit recordings use.
#include "CaptureTestSupport.h"
#include "FakeV4l2Io.h"

#include "platform/capture/VfwCapture.h"
#include "platform/capture/v4l2/DeepFormats.h"
#include "platform/capture/v4l2/TV4l2DriverList.h"

#include <QDialog>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {
constexpr int kNeverTimesOut = 24 * 60 * 60 * 1000;

// One row of samples packed as `format` lays them out.
std::vector<uint8_t> PackRow(uint32_t format, const uint16_t* samples, uint32_t width)
{
    std::vector<uint8_t> row(PackedRowBytes(format, width), 0);
    for (uint32_t x = 0; x < width; ++x) {
        const uint32_t s = samples[x];
        switch (format) {
        case V4L2_PIX_FMT_Y10P:
            row[x / 4 * 5 + x % 4] = uint8_t(s >> 2);
            row[x / 4 * 5 + 4] |= uint8_t((s & 3) << (2 * (x % 4)));
            break;
        case V4L2_PIX_FMT_Y12P:
            row[x / 2 * 3 + x % 2] = uint8_t(s >> 4);
            row[x / 2 * 3 + 2] |= uint8_t((s & 15) << (4 * (x % 2)));
            break;
        case V4L2_PIX_FMT_Y10BPACK:
            for (uint32_t bit = 0; bit < 10; ++bit)
                if ((s >> (9 - bit)) & 1) {
                    const uint32_t at = x * 10 + bit;
                    row[at / 8] |= uint8_t(0x80 >> (at % 8));
                }
            break;
        default: row[2 * x] = uint8_t(s); row[2 * x + 1] = uint8_t(s >> 8);
        }
    }
    return row;
}

std::vector<uint8_t> Pack(uint32_t format, const std::vector<uint16_t>& samples, uint32_t width)
{
    std::vector<uint8_t> bytes;
    for (size_t y = 0; y * width < samples.size(); ++y) {
        const std::vector<uint8_t> row = PackRow(format, &samples[y * width], width);
        bytes.insert(bytes.end(), row.begin(), row.end());
    }
    return bytes;
}

class V4l2DeepFormatTest : public testing::Test {
protected:
    V4l2DeepFormatTest()
        : capture_(std::make_unique<TV4l2DriverList>(io_, TV4l2Options{.FrameTimeoutMs = kNeverTimesOut}),
                   [](QDialog&) { return int(QDialog::Rejected); })
    {
    }

    // Previews a camera of `format` at `size` and returns the frame it makes of `bytes`.
    ReceivedFrame FrameOf(uint32_t format, TFrameSize size, const std::vector<uint8_t>& bytes)
    {
        FakeV4l2Node setup;
        setup.PixelFormats = {format};
        setup.Sizes = {size};
        setup.Current = size;
        FakeV4l2Node& node = io_->AddNode("/dev/video0", setup);
        const HWND window = capCreateCaptureWindowA(nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 1, 1, &parent_, 1);
        EXPECT_TRUE(capDriverConnect(window, 0));
        EXPECT_TRUE(capSetCallbackOnFrame(window, &FrameRecorder::Callback));
        EXPECT_TRUE(capPreview(window, true));
        frames_.Frames.clear();
        EXPECT_TRUE(node.FillBuffer(bytes));
        PumpEvents();
        DestroyWindow(window);
        EXPECT_EQ(frames_.Frames.size(), 1u);
        EXPECT_TRUE(messages_.Warnings.empty());
        return frames_.Frames.empty() ? ReceivedFrame{} : frames_.Frames[0];
    }

    // The shown pixel (x, y) of a frame `width` wide and `height` high: blue, green, red.
    static std::array<uint8_t, 3> Shown(const ReceivedFrame& frame, int32_t width, int32_t height, int32_t x, int32_t y)
    {
        const size_t stride = (size_t(width) * 3 + 3) / 4 * 4;
        const size_t at = size_t(height - 1 - y) * stride + size_t(x) * 3;
        return {frame.Bytes[at], frame.Bytes[at + 1], frame.Bytes[at + 2]};
    }

    const std::shared_ptr<FakeV4l2Io> io_ = std::make_shared<FakeV4l2Io>();
    InstalledCapture capture_;
    MessageRecorder messages_;
    FrameRecorder frames_;
    QWidget parent_;
};

TEST_F(V4l2DeepFormatTest, DeepGreyKeepsItsSamplesAndIsShownByTheRecordingRule)
{
    const std::vector<uint16_t> tenBits = {0, 1, 4, 255, 256, 512, 1000, 1023};
    const std::vector<uint16_t> twelveBits = {0, 15, 16, 255, 1024, 2048, 4000, 4095};
    const std::vector<uint16_t> fourteenBits = {0, 63, 64, 1000, 4096, 8192, 16000, 16383};
    struct Case {
        uint32_t format;
        const std::vector<uint16_t>& samples;
        uint32_t bits;
        int32_t shift;
    };
    // Y16 carrying 12-bit data in its low bits: the rule takes the first frame's
    // largest sample, so the picture is not almost black.
    // clang-format off
    const Case cases[] = {
        {V4L2_PIX_FMT_Y10, tenBits, 10, 2},       {V4L2_PIX_FMT_Y12, twelveBits, 12, 4},
        {V4L2_PIX_FMT_Y14, fourteenBits, 14, 6},  {V4L2_PIX_FMT_Y16, twelveBits, 16, 4},
        {V4L2_PIX_FMT_Y10P, tenBits, 10, 2},      {V4L2_PIX_FMT_Y12P, twelveBits, 12, 4},
        {V4L2_PIX_FMT_Y10BPACK, tenBits, 10, 2},
    };
    // clang-format on
    for (const Case& test : cases) {
        SCOPED_TRACE(std::string(reinterpret_cast<const char*>(&test.format), 4));
        const ReceivedFrame frame = FrameOf(test.format, {4, 2}, Pack(test.format, test.samples, 4));
        EXPECT_EQ(frame.Deep, test.samples);
        EXPECT_EQ(frame.DeepChannels, 1u);
        EXPECT_EQ(frame.DeepBits, test.bits);
        for (int32_t i = 0; i < 8 && frame.Bytes.size() == 24; ++i) {
            const uint8_t grey = uint8_t(std::min(test.samples[size_t(i)] >> test.shift, 255));
            EXPECT_EQ(Shown(frame, 4, 2, i % 4, i / 4), (std::array<uint8_t, 3>{grey, grey, grey})) << i;
        }
    }
}

// A 10-bit RGGB mosaic, demosaiced bilinearly: each pixel keeps its own colour,
// the others are the means of their nearest neighbours of that colour.
TEST_F(V4l2DeepFormatTest, TenBitBayerIsDemosaicedLikeTheBilinearReference)
{
    constexpr int32_t w = 8;
    constexpr int32_t h = 6;
    std::vector<uint16_t> raw(size_t(w * h));
    std::mt19937 random(5);
    for (uint16_t& sample : raw)
        sample = uint16_t(random() % 1024);
    const ReceivedFrame frame = FrameOf(V4L2_PIX_FMT_SRGGB10, {w, h}, Pack(V4L2_PIX_FMT_SRGGB10, raw, w));
    ASSERT_EQ(frame.Deep.size(), size_t(w * h * 3));
    EXPECT_EQ(frame.DeepChannels, 3u);
    EXPECT_EQ(frame.DeepBits, 10u);

    const auto at = [&](int32_t x, int32_t y) { return uint32_t(raw[size_t(y * w + x)]); };
    const auto mean2 = [](uint32_t a, uint32_t b) { return uint16_t((a + b + 1) / 2); };
    const auto mean4 = [](uint32_t a, uint32_t b, uint32_t c, uint32_t d) { return uint16_t((a + b + c + d + 2) / 4); };
    for (int32_t y = 1; y < h - 1; ++y)
        for (int32_t x = 1; x < w - 1; ++x) {
            const uint16_t own = uint16_t(at(x, y));
            const uint16_t cross = mean4(at(x - 1, y), at(x + 1, y), at(x, y - 1), at(x, y + 1));
            const uint16_t diagonal = mean4(at(x - 1, y - 1), at(x + 1, y - 1), at(x - 1, y + 1), at(x + 1, y + 1));
            const uint16_t across = mean2(at(x - 1, y), at(x + 1, y));
            const uint16_t upDown = mean2(at(x, y - 1), at(x, y + 1));
            std::array<uint16_t, 3> rgb;
            if (y % 2 == 0 && x % 2 == 0)
                rgb = {own, cross, diagonal};  // red
            else if (y % 2 == 1 && x % 2 == 1)
                rgb = {diagonal, cross, own};  // blue
            else if (y % 2 == 0)
                rgb = {across, own, upDown};  // green in a red row
            else
                rgb = {upDown, own, across};  // green in a blue row
            const size_t i = size_t(y * w + x) * 3;
            EXPECT_EQ((std::array<uint16_t, 3>{frame.Deep[i], frame.Deep[i + 1], frame.Deep[i + 2]}), rgb)
                << x << "," << y;
            const std::array<uint8_t, 3> shown = {uint8_t(rgb[2] >> 2), uint8_t(rgb[1] >> 2), uint8_t(rgb[0] >> 2)};
            EXPECT_EQ(Shown(frame, w, h, x, y), shown) << x << "," << y;
        }
}

// One colour all over comes back exactly, the edges included, for every mosaic
// order and both depths; an 8-bit mosaic is converted by the library.
TEST_F(V4l2DeepFormatTest, AnEvenColourComesBackEvenForEveryMosaic)
{
    struct Case {
        uint32_t format;
        int mosaic[4];  // colour of each 2 x 2 cell: 0 red, 1 green, 2 blue
        uint32_t shift;
    };
    const Case cases[] = {
        {V4L2_PIX_FMT_SBGGR10, {2, 1, 1, 0}, 0}, {V4L2_PIX_FMT_SGBRG10, {1, 2, 0, 1}, 0},
        {V4L2_PIX_FMT_SGRBG12, {1, 0, 2, 1}, 2}, {V4L2_PIX_FMT_SRGGB12, {0, 1, 1, 2}, 2},
        {V4L2_PIX_FMT_SRGGB8, {0, 1, 1, 2}, 0},
    };
    const uint16_t colour[3] = {800, 400, 100};  // 10 bits; 12 bits shifted up, 8 down
    constexpr int32_t w = 6;
    constexpr int32_t h = 4;
    for (const Case& test : cases) {
        SCOPED_TRACE(std::string(reinterpret_cast<const char*>(&test.format), 4));
        const bool eightBits = test.format == V4L2_PIX_FMT_SRGGB8;
        std::vector<uint16_t> raw;
        std::vector<uint8_t> bytes;
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                const uint16_t sample = uint16_t(colour[test.mosaic[(y % 2) * 2 + x % 2]] << test.shift);
                raw.push_back(sample);
                bytes.push_back(uint8_t(sample >> 2));
            }
        const ReceivedFrame frame = FrameOf(test.format, {w, h}, eightBits ? bytes : Pack(test.format, raw, w));
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                if (!eightBits) {
                    const size_t i = size_t(y * w + x) * 3;
                    ASSERT_EQ(frame.Deep.size(), size_t(w * h * 3));
                    EXPECT_EQ(frame.Deep[i], colour[0] << test.shift) << x << "," << y;
                    EXPECT_EQ(frame.Deep[i + 1], colour[1] << test.shift);
                    EXPECT_EQ(frame.Deep[i + 2], colour[2] << test.shift);
                }
                // Not at the edges for the library's own conversion.
                if (eightBits && (x == 0 || y == 0 || x == w - 1 || y == h - 1))
                    continue;
                const std::array<uint8_t, 3> shown = Shown(frame, w, h, x, y);
                EXPECT_NEAR(shown[0], 25, eightBits ? 2 : 0) << x << "," << y;
                EXPECT_NEAR(shown[1], 100, eightBits ? 2 : 0);
                EXPECT_NEAR(shown[2], 200, eightBits ? 2 : 0);
            }
        EXPECT_EQ(frame.Deep.empty(), eightBits);
    }
}

// The reduction writes straight into the frame layout: rows bottom-up, each
// sample shifted and clipped, colours as blue, green, red, the padding after a
// row of 3 pixels zero; too few samples write nothing.
TEST(DeepToFrame, ReducesIntoTheFrameLayoutBottomUp)
{
    struct Case {
        int32_t channels;
        std::vector<uint16_t> samples;  // 3 x 2, top row first
        std::vector<uint8_t> frame;  // stride 12, bottom row first
    };
    // clang-format off
    const Case cases[] = {
        {1, {4, 8, 4000, 12, 16, 20},
            {3, 3, 3, 4, 4, 4, 5, 5, 5, 0, 0, 0,
             1, 1, 1, 2, 2, 2, 255, 255, 255, 0, 0, 0}},
        {3, {4, 8, 12, 16, 20, 24, 28, 32, 36, 40, 44, 48, 52, 56, 60, 64, 68, 4000},
            {12, 11, 10, 15, 14, 13, 255, 17, 16, 0, 0, 0,
             3, 2, 1, 6, 5, 4, 9, 8, 7, 0, 0, 0}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channels);
        std::vector<uint8_t> frame(24, 99);
        ASSERT_TRUE(DeepToFrame(c.samples, c.channels, 2, {3, 2}, frame.data()));
        EXPECT_EQ(frame, c.frame);
        std::vector<uint16_t> fewer(c.samples.begin(), c.samples.end() - 1);
        std::vector<uint8_t> untouched(24, 99);
        EXPECT_FALSE(DeepToFrame(fewer, c.channels, 2, {3, 2}, untouched.data()));
        EXPECT_EQ(untouched, std::vector<uint8_t>(24, 99));
    }
}
}  // namespace

// SPDX-License-Identifier: GPL-3.0-or-later
// The program's own camera conversions, YUYV by its SIMD kernels and MJPEG by
// TurboJPEG, straight into the frame layout: the same bytes as libv4lconvert's
// conversion laid out afterwards, on every instruction set and on odd sizes.
#include "FakeV4l2Io.h"
#include "TurboJpegHandle.h"
#include "tests/IsaTest.h"

#include "platform/capture/FrameLayout.h"
#include "platform/capture/v4l2/TV4l2Converter.h"
#include "platform/capture/v4l2/YuyvRows.h"
#include "platform/capture/v4l2/YuyvToFrame.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// One test node streaming `pixelFormat` at `size`, with libv4lconvert on it.
struct TConversion {
    TConversion(uint32_t pixelFormat, TFrameSize size)
    {
        FakeV4l2Node setup;
        setup.Driver = "uvcvideo";
        setup.Sizes = {size};
        setup.Current = size;
        setup.PixelFormats = {pixelFormat};
        io->AddNode("/dev/video0", setup);
        node = TV4l2Node::Open(io, "/dev/video0");
        converter = TV4l2Converter::Create(*node);
        format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        node->Ioctl(VIDIOC_G_FMT, &format);
    }

    // The frame by libv4lconvert, laid out; empty when it does not convert.
    std::vector<uint8_t> ByLibv4lconvert(const std::vector<uint8_t>& data)
    {
        const TFrameSize size{int32_t(format.fmt.pix.width), int32_t(format.fmt.pix.height)};
        std::vector<uint8_t> topDown(size_t(size.Width) * size_t(size.Height) * 3);
        if (!converter->Convert(format, data.data(), uint32_t(data.size()), topDown))
            return {};
        std::vector<uint8_t> frame(FrameBytes(size), 0xAA);
        CopyTopDownToBottomUp(topDown.data(), size, frame.data());
        return frame;
    }

    // The frame by the program's own path; empty when it does not convert.
    std::vector<uint8_t> ByOwnPath(const std::vector<uint8_t>& data)
    {
        std::vector<uint8_t> frame(FrameBytes({int32_t(format.fmt.pix.width), int32_t(format.fmt.pix.height)}), 0xAA);
        if (!converter->ConvertToFrame(format, data.data(), uint32_t(data.size()), frame.data()))
            return {};
        return frame;
    }

    std::shared_ptr<FakeV4l2Io> io = std::make_shared<FakeV4l2Io>();
    std::unique_ptr<TV4l2Node> node;
    std::unique_ptr<TV4l2Converter> converter;
    v4l2_format format{};
};

std::vector<uint8_t> RandomBytes(size_t count, uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes(count);
    for (uint8_t& b : bytes)
        b = uint8_t(random());
    return bytes;
}

class YuyvKernels : public TIsaTest {};

// Every kernel against the plain loop, on widths around its 16-pixel steps
// (odd ones included) and random bytes; nothing past the row is written.
TEST_P(YuyvKernels, MatchThePortableLoop)
{
    for (int32_t width : {1, 2, 3, 15, 16, 17, 31, 33, 47, 64, 101, 1921}) {
        const std::vector<uint8_t> yuyv = RandomBytes(4 * size_t((width + 1) / 2), uint32_t(width));
        std::vector<uint8_t> expected(3 * size_t(width) + 8, 0x5A), got(expected);
        YuyvRows::RowPortable(yuyv.data(), expected.data(), width);
        YuyvRows::Active().Row(yuyv.data(), got.data(), width);
        EXPECT_EQ(got, expected) << "width " << width;
    }
}
INSTANTIATE_TEST_SUITE_P(Isa, YuyvKernels, AllIsas(), IsaTestName);

class YuyvFrames : public TIsaTest {};

// Every pair of colour samples (a row for each v, a pair for each u) with luma
// from black to white, and the clipping at both ends with it: the same bytes
// as libv4lconvert's conversion.
TEST_P(YuyvFrames, MatchLibv4lconvertForEveryColour)
{
    const TFrameSize size{512, 256};
    std::vector<uint8_t> yuyv;
    for (int v = 0; v < 256; ++v)
        for (int u = 0; u < 256; ++u) {
            const uint8_t luma = uint8_t(u * 7 + v * 13);
            yuyv.insert(yuyv.end(), {luma, uint8_t(u), uint8_t(255 - luma), uint8_t(v)});
        }
    TConversion conversion(V4L2_PIX_FMT_YUYV, size);
    const std::vector<uint8_t> expected = conversion.ByLibv4lconvert(yuyv);
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(conversion.ByOwnPath(yuyv), expected);
}
INSTANTIATE_TEST_SUITE_P(Isa, YuyvFrames, AllIsas(), IsaTestName);

// Rows padded by the driver, on a frame whose width needs row padding in the
// frame layout: the pixels as libv4lconvert gives them, the padding zero.
TEST(YuyvToFrame, PaddedRowsAndFrameRowPadding)
{
    const TFrameSize size{10, 5};
    const uint32_t line = 2 * 10 + 12;
    const std::vector<uint8_t> data = RandomBytes(line * 5, 3);
    std::vector<uint8_t> frame(FrameBytes(size), 0xAA);
    ASSERT_TRUE(YuyvToFrame(data.data(), data.size(), line, size, frame.data()));
    for (int32_t y = 0; y < size.Height; ++y) {
        std::vector<uint8_t> row(30);
        YuyvRows::RowPortable(data.data() + size_t(y) * line, row.data(), size.Width);
        const uint8_t* laidOut = frame.data() + size_t(size.Height - 1 - y) * size_t(FrameStride(size.Width));
        EXPECT_EQ(std::vector<uint8_t>(laidOut, laidOut + 30), row) << "row " << y;
        EXPECT_EQ(std::vector<uint8_t>(laidOut + 30, laidOut + 32), std::vector<uint8_t>(2, 0)) << "row " << y;
    }
}

// Frames that cannot hold their pixels are refused and leave the frame as it was.
TEST(YuyvToFrame, RefusesShortFrames)
{
    const TFrameSize size{7, 3};  // an odd width: 16 bytes of pairs a row
    const std::vector<uint8_t> untouched(FrameBytes(size), 0xAA);
    std::vector<uint8_t> frame;
    const std::vector<uint8_t> data(16 * 3);
    struct TCase {
        size_t bytes;
        uint32_t line;
        bool converts;
    };
    for (const TCase& c : {TCase{48, 16, true}, TCase{47, 16, false}, TCase{48, 14, false}, TCase{0, 16, false}}) {
        frame = untouched;
        EXPECT_EQ(YuyvToFrame(data.data(), c.bytes, c.line, size, frame.data()), c.converts)
            << c.bytes << " bytes, lines of " << c.line;
        if (!c.converts) {
            EXPECT_EQ(frame, untouched);
        }
    }
}

// A picture with smooth colour, edges and noise, compressed by TurboJPEG with
// the chroma subsampling `subsampling`.
std::vector<uint8_t> JpegFrame(TFrameSize size, int subsampling)
{
    std::vector<uint8_t> rgb(size_t(size.Width) * size_t(size.Height) * 3);
    std::mt19937 random(9);
    for (int32_t y = 0; y < size.Height; ++y)
        for (int32_t x = 0; x < size.Width; ++x) {
            uint8_t* p = &rgb[(size_t(y) * size_t(size.Width) + size_t(x)) * 3];
            const int edge = (x / 9 + y / 7) % 2 * 90;
            p[0] = uint8_t(std::min<uint32_t>(255, uint32_t(x * 3 + edge) + random() % 20));
            p[1] = uint8_t(std::min<uint32_t>(255, uint32_t(y * 5) + random() % 20));
            p[2] = uint8_t(std::min<uint32_t>(255, uint32_t(255 - x - y / 2 + edge / 2) % 256 + random() % 8));
        }
    const TurboJpegHandle handle(tjInitCompress());
    unsigned char* jpeg = nullptr;
    unsigned long bytes = 0;
    EXPECT_EQ(
        tjCompress2(handle.get(), rgb.data(), size.Width, 0, size.Height, TJPF_RGB, &jpeg, &bytes, subsampling, 85, 0),
        0);
    std::vector<uint8_t> file(jpeg, jpeg + bytes);
    tjFree(jpeg);
    return file;
}

// MJPEG frames of the subsamplings cameras send, on odd sizes: the same bytes as
// libv4lconvert's decode.
TEST(MjpegFrames, MatchLibv4lconvert)
{
    struct TCase {
        TFrameSize size;
        int subsampling;
    };
    for (const TCase& c : {TCase{{64, 48}, TJSAMP_422}, TCase{{37, 21}, TJSAMP_422}, TCase{{35, 19}, TJSAMP_420},
                           TCase{{40, 30}, TJSAMP_444}}) {
        const std::vector<uint8_t> jpeg = JpegFrame(c.size, c.subsampling);
        TConversion conversion(V4L2_PIX_FMT_MJPEG, c.size);
        const std::vector<uint8_t> expected = conversion.ByLibv4lconvert(jpeg);
        ASSERT_FALSE(expected.empty()) << c.size.Width << "x" << c.size.Height;
        EXPECT_EQ(conversion.ByOwnPath(jpeg), expected)
            << c.size.Width << "x" << c.size.Height << ", subsampling " << c.subsampling;
    }
}

// A JPEG picture of another size than the format's, or no picture at all, does
// not convert.
TEST(MjpegFrames, RefusesPicturesOfAnotherSize)
{
    TConversion conversion(V4L2_PIX_FMT_MJPEG, {64, 48});
    EXPECT_TRUE(conversion.ByOwnPath(JpegFrame({48, 64}, TJSAMP_422)).empty());
    EXPECT_TRUE(conversion.ByOwnPath(RandomBytes(500, 4)).empty());
}

}  // namespace

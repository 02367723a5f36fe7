// SPDX-License-Identifier: GPL-3.0-or-later
// Camera JPEG frames with restart markers decode in two halves at once: the
// halves, kept as the split says, are the same bytes as the whole picture
// decoded by TurboJPEG, for every chroma subsampling and restart interval on
// odd sizes; pictures that cannot be split, or whose halves are damaged,
// decode whole as before.
#include "FakeV4l2Io.h"
#include "TurboJpegHandle.h"

#include "platform/capture/FrameLayout.h"
#include "platform/capture/v4l2/JpegRestartSplit.h"
#include "platform/capture/v4l2/JpegRows.h"
#include "platform/capture/v4l2/TJpegFrameDecoder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

struct TEncoding {
    int32_t width, height;
    int hSampling, vSampling;  // of the luma; 0 for a grey picture
    int restartMcus = 0, restartRows = 0;  // libjpeg's restart_interval, restart_in_rows
    bool progressive = false;
};

std::string Name(const TEncoding& e)
{
    return std::to_string(e.width) + "x" + std::to_string(e.height) + " sampling " + std::to_string(e.hSampling) + "x" +
        std::to_string(e.vSampling) + ", restart every " + std::to_string(e.restartMcus) + " MCUs / " +
        std::to_string(e.restartRows) + " rows";
}

// Fringes, edges and noise, compressed by libjpeg as `e` says.
Bytes Encode(const TEncoding& e)
{
    const bool grey = e.hSampling == 0;
    const int channels = grey ? 1 : 3;
    Bytes pixels(size_t(e.width) * size_t(e.height) * size_t(channels));
    std::mt19937 random(5);
    for (int32_t y = 0; y < e.height; ++y)
        for (int32_t x = 0; x < e.width; ++x)
            for (int c = 0; c < channels; ++c) {
                const int edge = (x / 11 + y / 5) % 2 * 60;
                pixels[(size_t(y) * size_t(e.width) + size_t(x)) * size_t(channels) + size_t(c)] =
                    uint8_t((x * (c + 1) + y * (3 - c) + edge + int(random() % 24)) % 256);
            }
    TJpegSettings settings;
    settings.HSampling = e.hSampling;
    settings.VSampling = e.vSampling;
    settings.RestartMcus = e.restartMcus;
    settings.RestartRows = e.restartRows;
    settings.Progressive = e.progressive;
    return LibjpegBytes(pixels.data(), e.width, e.height, channels, settings);
}

// The whole picture by TurboJPEG, top-down BGR; empty when it fails outright.
Bytes WholeTopDown(const Bytes& jpeg, int32_t width, int32_t height)
{
    const TurboJpegHandle handle(tjInitDecompress());
    Bytes bgr(size_t(width) * size_t(height) * 3);
    const int result = tjDecompress2(handle.get(), jpeg.data(), jpeg.size(), bgr.data(), width, 0, height, TJPF_BGR, 0);
    if (result != 0 && tjGetErrorCode(handle.get()) != TJERR_WARNING)
        return {};
    return bgr;
}

// The picture from the two halves, kept as the split says, top-down BGR.
Bytes FromHalves(const TJpegSplit& split, int32_t width, int32_t height)
{
    const size_t rowBytes = size_t(width) * 3;
    Bytes bgr(rowBytes * size_t(height), 0xAA), spare(rowBytes);
    std::vector<uint8_t*> top(size_t(split.TopHeight)), bottom(size_t(height - split.BottomFirstRow));
    for (size_t y = 0; y < top.size(); ++y)
        top[y] = int32_t(y) < split.TopRows ? &bgr[y * rowBytes] : spare.data();
    for (size_t y = 0; y < bottom.size(); ++y)
        bottom[y] =
            int32_t(y) < split.BottomSkippedRows ? spare.data() : &bgr[(size_t(split.BottomFirstRow) + y) * rowBytes];
    EXPECT_TRUE(DecodeJpegRows(split.Top.data(), split.Top.size(), width, split.TopHeight, top.data(), true));
    EXPECT_TRUE(
        DecodeJpegRows(split.Bottom.data(), split.Bottom.size(), width, int32_t(bottom.size()), bottom.data(), true));
    EXPECT_EQ(split.TopRows, split.BottomFirstRow + split.BottomSkippedRows) << "the halves meet";
    return bgr;
}

TEST(JpegRestartSplit, HalvesAreTheWholePictureForEverySamplingAndInterval)
{
    const TEncoding cases[] = {
        {99, 77, 2, 2, 0, 1},  // 4:2:0, a marker every row of MCUs
        {99, 77, 2, 1, 0, 1},  // 4:2:2
        {98, 61, 1, 1, 0, 1},  // 4:4:4
        {77, 93, 0, 0, 0, 1},  // grey: 8 x 8 MCUs
        {99, 77, 2, 2, 0, 2},  // a marker every second row
        {96, 130, 2, 1, 3, 0},  // every 3 MCUs, two intervals a row
        {99, 77, 2, 2, 1, 0},  // every MCU
        {37, 300, 2, 1, 0, 1},  // narrow and tall
    };
    for (const TEncoding& e : cases) {
        SCOPED_TRACE(Name(e));
        const Bytes jpeg = Encode(e);
        const std::optional<TJpegSplit> split = SplitAtRestart(jpeg.data(), jpeg.size());
        ASSERT_TRUE(split.has_value());
        EXPECT_GT(split->TopRows, e.height / 4);
        EXPECT_LT(split->TopRows, e.height * 3 / 4);
        EXPECT_EQ(FromHalves(*split, e.width, e.height), WholeTopDown(jpeg, e.width, e.height));
    }
}

TEST(JpegRestartSplit, PicturesWithoutAFittingMarkerAreNotSplit)
{
    const TEncoding cases[] = {
        {99, 77, 2, 2, 0, 0},  // no restart markers, as many cameras send
        {99, 77, 2, 2, 0, 1, true},  // progressive
        {80, 112, 2, 2, 7, 0},  // 5 MCUs a row, 7 rows: every 7 MCUs starts a row only at the end
        {99, 40, 2, 2, 0, 1},  // three rows of MCUs: no room for the overlap
    };
    for (const TEncoding& e : cases) {
        SCOPED_TRACE(Name(e));
        const Bytes jpeg = Encode(e);
        EXPECT_FALSE(SplitAtRestart(jpeg.data(), jpeg.size()).has_value());
    }
}

TEST(JpegRestartSplit, DamagedMarkersOrEndsAreNotSplit)
{
    const Bytes jpeg = Encode({99, 77, 2, 2, 0, 1});
    ASSERT_TRUE(SplitAtRestart(jpeg.data(), jpeg.size()).has_value());
    // Every restart marker in turn renumbered, and the end cut off.
    size_t markers = 0;
    for (size_t i = jpeg.size() - 2; i > 0; --i) {
        if (jpeg[i] != 0xFF || jpeg[i + 1] < 0xD0 || jpeg[i + 1] > 0xD7)
            continue;
        Bytes damaged = jpeg;
        damaged[i + 1] = uint8_t(0xD0 + (jpeg[i + 1] - 0xD0 + 1) % 8);
        EXPECT_FALSE(SplitAtRestart(damaged.data(), damaged.size()).has_value()) << "marker at " << i;
        ++markers;
    }
    EXPECT_EQ(markers, 4u);
    for (size_t cut : {size_t(2), size_t(20), jpeg.size() / 2, jpeg.size() - 1})
        EXPECT_FALSE(SplitAtRestart(jpeg.data(), jpeg.size() - cut).has_value()) << cut << " bytes cut";
    EXPECT_FALSE(SplitAtRestart(nullptr, 0).has_value());
}

// The decoder as the camera path calls it, on frames large enough to split:
// the frame is TurboJPEG's whole decode laid out bottom-up, with and without
// markers, and with the bottom half damaged (the whole picture decodes again,
// warning and all).
TEST(JpegFrameDecoder, SplitOrNotTheFrameIsTheWholeDecode)
{
    struct TCase {
        TEncoding encoding;
        bool damaged;
    };
    const TCase cases[] = {
        {{642, 481, 2, 1, 0, 1}, false},
        {{642, 481, 2, 2, 0, 1}, false},
        {{642, 481, 2, 1, 0, 0}, false},
        {{642, 481, 2, 1, 0, 1}, true},
    };
    TJpegFrameDecoder decoder;
    for (const TCase& c : cases) {
        const TEncoding& e = c.encoding;
        SCOPED_TRACE(Name(e) + (c.damaged ? ", damaged" : ""));
        Bytes jpeg = Encode(e);
        if (c.damaged) {
            // Entropy data only: the markers stay, so the frame splits and its
            // bottom half fails.
            for (size_t i = jpeg.size() * 3 / 4; i < jpeg.size() * 3 / 4 + 40; ++i)
                if (jpeg[i] != 0xFF && jpeg[i - 1] != 0xFF && jpeg[i] != (0xFF ^ 0x5A))
                    jpeg[i] ^= 0x5A;
            ASSERT_TRUE(SplitAtRestart(jpeg.data(), jpeg.size()).has_value());
        }
        const TFrameSize size{e.width, e.height};
        ASSERT_GE(int64_t(size.Width) * size.Height, TJpegFrameDecoder::SplitPixels);
        const Bytes whole = WholeTopDown(jpeg, e.width, e.height);
        ASSERT_FALSE(whole.empty());
        Bytes expected(FrameBytes(size));
        CopyTopDownToBottomUp(whole.data(), size, expected.data());
        Bytes frame(FrameBytes(size), 0xAA);
        ASSERT_TRUE(decoder.Decode(jpeg.data(), jpeg.size(), size, frame.data()));
        EXPECT_EQ(frame, expected);
    }
}

}  // namespace

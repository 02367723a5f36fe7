// SPDX-License-Identifier: GPL-3.0-or-later
// MJPEG frames of 4:2:0 and 4:2:2 chroma decoded by libjpeg to their samples
// and converted by the program's own kernels: every kernel the same bytes as
// the plain loop, and frames the same bytes as TurboJPEG's whole decode with
// its defaults, on odd sizes, saturated colours and damaged data, on every
// instruction set; pictures of other kinds are declined untouched.
#include "FakeV4l2Io.h"
#include "TurboJpegHandle.h"
#include "tests/IsaTest.h"

#include "platform/capture/FrameLayout.h"
#include "platform/capture/v4l2/JpegRows.h"
#include "platform/capture/v4l2/JpegYccRows.h"
#include "platform/capture/v4l2/TJpegFrameDecoder.h"
#include "platform/capture/v4l2/TJpegPlaneDecoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes RandomBytes(size_t count, std::mt19937& random)
{
    Bytes bytes(count);
    for (uint8_t& b : bytes)
        b = uint8_t(random());
    return bytes;
}

class JpegYccKernels : public TIsaTest {};

// Random samples (every clipping case among them) on widths around the 32- and
// 64-pixel steps and their end cases, odd ones included, with both
// subsamplings' biases; nothing past the row is written.
TEST_P(JpegYccKernels, MatchThePortableLoop)
{
    std::mt19937 random(11);
    for (int32_t width : {1, 2, 3, 4, 5, 33, 34, 35, 36, 37, 38, 65, 66, 67, 68, 69, 70, 99, 130, 131, 1919, 1920}) {
        const int32_t chromaWidth = (width + 1) / 2;
        const Bytes luma = RandomBytes(size_t(width), random);
        std::vector<Bytes> chroma;
        for (int plane = 0; plane < 4; ++plane)
            chroma.push_back(RandomBytes(size_t(chromaWidth), random));
        for (const bool halvedDown : {true, false}) {
            const JpegYccRows::TChroma rows{
                chroma[0].data(),
                chroma[1].data(),
                chroma[2].data(),
                chroma[3].data(),
                chromaWidth,
                halvedDown ? JpegYccRows::kHalvedBothWaysLeft : JpegYccRows::kHalvedAcrossLeft,
                halvedDown ? JpegYccRows::kHalvedBothWaysRight : JpegYccRows::kHalvedAcrossRight};
            Bytes expected(3 * size_t(width) + 8, 0x5A), got(expected);
            JpegYccRows::RowPortable(luma.data(), rows, expected.data(), width);
            JpegYccRows::Active().Row(luma.data(), rows, got.data(), width);
            EXPECT_EQ(got, expected) << "width " << width << (halvedDown ? ", 4:2:0" : ", 4:2:2");
        }
    }
}
INSTANTIATE_TEST_SUITE_P(Isa, JpegYccKernels, AllIsas(), IsaTestName);

struct TPicture {
    TFrameSize size;
    int subsampling;  // TurboJPEG's TJSAMP_...
    bool saturated = false;  // random colours at the highest quality: much clipping
};

std::string Name(const TPicture& p)
{
    return std::to_string(p.size.Width) + "x" + std::to_string(p.size.Height) + " subsampling " +
        std::to_string(p.subsampling) + (p.saturated ? " saturated" : "");
}

// Smooth colour, edges and noise, or random colours, compressed by TurboJPEG.
Bytes Encode(const TPicture& p)
{
    Bytes rgb(size_t(p.size.Width) * size_t(p.size.Height) * 3);
    std::mt19937 random(3);
    for (int32_t y = 0; y < p.size.Height; ++y)
        for (int32_t x = 0; x < p.size.Width; ++x) {
            uint8_t* pixel = &rgb[(size_t(y) * size_t(p.size.Width) + size_t(x)) * 3];
            const int edge = (x / 9 + y / 7) % 2 * 90;
            for (int c = 0; c < 3; ++c)
                pixel[c] = p.saturated ? uint8_t(random() % 2 * 255)
                                       : uint8_t((x * (c + 1) + y * (3 - c) + edge + int(random() % 20)) % 256);
        }
    const TurboJpegHandle handle(tjInitCompress());
    unsigned char* jpeg = nullptr;
    unsigned long bytes = 0;
    EXPECT_EQ(tjCompress2(handle.get(), rgb.data(), p.size.Width, 0, p.size.Height, TJPF_RGB, &jpeg, &bytes,
                          p.subsampling, p.saturated ? 100 : 85, 0),
              0);
    Bytes file(jpeg, jpeg + bytes);
    tjFree(jpeg);
    return file;
}

// TurboJPEG's decode with its defaults, laid out as a frame; `whole` tells
// whether it gave a whole picture (warnings of damaged data included).
Bytes ByTurboJpeg(const Bytes& jpeg, TFrameSize size, bool& whole)
{
    const TurboJpegHandle handle(tjInitDecompress());
    Bytes frame(FrameBytes(size), 0);
    const int result = tjDecompress2(handle.get(), jpeg.data(), jpeg.size(), frame.data(), size.Width,
                                     FrameStride(size.Width), size.Height, TJPF_BGR, TJFLAG_BOTTOMUP);
    whole = result == 0 || tjGetErrorCode(handle.get()) == TJERR_WARNING;
    return frame;
}

// libjpeg's own decode with its defaults, reading past damaged data, laid out
// as a frame; `whole` tells whether it gave a whole picture. (TurboJPEG's
// result cannot tell: it reports an error after a warning as a warning.)
Bytes ByLibjpeg(const Bytes& jpeg, TFrameSize size, bool& whole)
{
    Bytes frame(FrameBytes(size), 0);
    std::vector<uint8_t*> rows(size_t(size.Height));
    for (int32_t y = 0; y < size.Height; ++y)
        rows[size_t(y)] = frame.data() + size_t(size.Height - 1 - y) * size_t(FrameStride(size.Width));
    whole = DecodeJpegRows(jpeg.data(), jpeg.size(), size.Width, size.Height, rows.data(), false);
    return frame;
}

// The plane decoder into a frame: bottom-up rows, the padding cleared after
// a decode, as the frame decoder lays them out.
TJpegPlaneDecoder::TResult ByPlanes(TJpegPlaneDecoder& decoder, const Bytes& jpeg, TFrameSize size, Bytes& frame)
{
    const size_t stride = size_t(FrameStride(size.Width));
    std::vector<uint8_t*> rows(size_t(size.Height));
    for (int32_t y = 0; y < size.Height; ++y)
        rows[size_t(y)] = frame.data() + size_t(size.Height - 1 - y) * stride;
    const TJpegPlaneDecoder::TResult result = decoder.Decode(jpeg.data(), jpeg.size(), size, rows.data(), false);
    if (result != TJpegPlaneDecoder::TResult::Declined)
        for (uint8_t* row : rows)
            std::fill(row + 3 * size.Width, row + stride, 0);
    return result;
}

class JpegPlaneFrames : public TIsaTest {};

// Sizes of one and of several rows of MCUs, with partial MCUs at the right and
// bottom, narrow chroma (3 samples) and rows long enough for every kernel's
// steps; the frame padding is zero.
TEST_P(JpegPlaneFrames, MatchTurboJpeg)
{
    const TPicture pictures[] = {
        {{5, 3}, TJSAMP_420},         {{6, 4}, TJSAMP_422},    {{35, 19}, TJSAMP_420},  {{37, 21}, TJSAMP_422},
        {{64, 48}, TJSAMP_420},       {{131, 67}, TJSAMP_420}, {{130, 66}, TJSAMP_422}, {{97, 33}, TJSAMP_420, true},
        {{98, 17}, TJSAMP_422, true}, {{333, 41}, TJSAMP_420},
    };
    TJpegPlaneDecoder decoder;
    for (const TPicture& p : pictures) {
        const Bytes jpeg = Encode(p);
        bool whole = false;
        const Bytes expected = ByTurboJpeg(jpeg, p.size, whole);
        ASSERT_TRUE(whole) << Name(p);
        Bytes frame(FrameBytes(p.size), 0xAA);
        EXPECT_EQ(ByPlanes(decoder, jpeg, p.size, frame), TJpegPlaneDecoder::TResult::Decoded) << Name(p);
        EXPECT_EQ(frame, expected) << Name(p);
    }
}

// A frame cut off in transfer or with bytes of its scan overwritten: where
// libjpeg reads past the damage, the same picture; where it gives up, so does
// the plane decoder.
TEST_P(JpegPlaneFrames, DamagedFramesAsLibjpeg)
{
    const TPicture picture{{131, 67}, TJSAMP_420};
    const Bytes jpeg = Encode(picture);
    const Bytes cut(jpeg.begin(), jpeg.begin() + std::ptrdiff_t(jpeg.size() / 2));
    Bytes overwritten = jpeg;
    for (size_t i = jpeg.size() / 3; i < jpeg.size() / 3 + 40; ++i)
        overwritten[i] = uint8_t(i * 37);
    Bytes markerInScan = jpeg;
    markerInScan[jpeg.size() / 2] = 0xFF;
    markerInScan[jpeg.size() / 2 + 1] = 0xC4;  // a table where scan data belongs
    TJpegPlaneDecoder decoder;
    for (const Bytes& damaged : {cut, overwritten, markerInScan}) {
        bool whole = false;
        const Bytes expected = ByLibjpeg(damaged, picture.size, whole);
        Bytes frame(FrameBytes(picture.size), 0xAA);
        const TJpegPlaneDecoder::TResult result = ByPlanes(decoder, damaged, picture.size, frame);
        EXPECT_EQ(result, whole ? TJpegPlaneDecoder::TResult::Decoded : TJpegPlaneDecoder::TResult::Failed)
            << damaged.size() << " bytes";
        if (whole) {
            EXPECT_EQ(frame, expected) << damaged.size() << " bytes";
        }
    }
}
INSTANTIATE_TEST_SUITE_P(Isa, JpegPlaneFrames, AllIsas(), IsaTestName);

// Frames with a few random bytes overwritten, anywhere from the headers to the
// end: the plane decoder either declines (the headers no longer say a picture
// it makes), or agrees with libjpeg on whether a whole picture came out and on
// its bytes; so does the frame decoder on pictures it leaves to libjpeg.
TEST(JpegPlaneDecoder, RandomDamageAsLibjpeg)
{
    std::mt19937 random(17);
    TJpegPlaneDecoder planes;
    TJpegFrameDecoder frames;
    for (const TPicture& picture :
         {TPicture{{75, 35}, TJSAMP_420}, TPicture{{69, 18}, TJSAMP_422}, TPicture{{45, 20}, TJSAMP_444}}) {
        const Bytes jpeg = Encode(picture);
        for (int round = 0; round < 150; ++round) {
            Bytes damaged = jpeg;
            for (int k = 0; k < 1 + round % 4; ++k)
                damaged[random() % damaged.size()] = uint8_t(random());
            bool whole = false;
            const Bytes expected = ByLibjpeg(damaged, picture.size, whole);
            Bytes frame(FrameBytes(picture.size), 0xAA);
            bool decoded = false;
            if (picture.subsampling == TJSAMP_444) {
                decoded = frames.Decode(damaged.data(), damaged.size(), picture.size, frame.data());
            } else {
                const TJpegPlaneDecoder::TResult result = ByPlanes(planes, damaged, picture.size, frame);
                if (result == TJpegPlaneDecoder::TResult::Declined)
                    continue;
                decoded = result == TJpegPlaneDecoder::TResult::Decoded;
            }
            EXPECT_EQ(decoded, whole) << Name(picture) << ", round " << round;
            if (whole && decoded) {
                EXPECT_EQ(frame, expected) << Name(picture) << ", round " << round;
            }
        }
    }
}

// Damage the decoder reads past (bytes before a marker), then damage it cannot
// (a quantization table that is not there): the frame does not decode, by the
// plane decoder (4:2:0) or by libjpeg (4:4:4).
TEST(JpegFrameDecoder, AnErrorAfterAWarningFails)
{
    for (const int subsampling : {TJSAMP_420, TJSAMP_444}) {
        const TPicture picture{{40, 32}, subsampling};
        Bytes jpeg = Encode(picture);
        size_t frameHeader = 2;
        while (frameHeader + 1 < jpeg.size() && !(jpeg[frameHeader] == 0xFF && jpeg[frameHeader + 1] == 0xC0))
            ++frameHeader;
        ASSERT_LT(frameHeader + 18, jpeg.size());
        jpeg[frameHeader + 18] = 3;  // the third component's quantization table
        jpeg.insert(jpeg.begin() + std::ptrdiff_t(frameHeader), {0, 0, 0, 0});
        TJpegFrameDecoder decoder;
        Bytes frame(FrameBytes(picture.size), 0xAA);
        EXPECT_FALSE(decoder.Decode(jpeg.data(), jpeg.size(), picture.size, frame.data())) << Name(picture);
    }
}

// A frame whose headers cannot be read fails alone: the frames after it decode.
TEST(JpegFrameDecoder, DecodesAfterUnreadableHeaders)
{
    for (const int subsampling : {TJSAMP_420, TJSAMP_444}) {
        const TPicture picture{{40, 32}, subsampling};
        const Bytes jpeg = Encode(picture);
        Bytes broken(jpeg.begin(), jpeg.begin() + 120);
        for (size_t i = 20; i < broken.size(); ++i)
            broken[i] = uint8_t(i * 31);
        TJpegFrameDecoder decoder;
        Bytes frame(FrameBytes(picture.size), 0xAA);
        EXPECT_FALSE(decoder.Decode(broken.data(), broken.size(), picture.size, frame.data())) << Name(picture);
        bool whole = false;
        const Bytes expected = ByTurboJpeg(jpeg, picture.size, whole);
        EXPECT_TRUE(decoder.Decode(jpeg.data(), jpeg.size(), picture.size, frame.data())) << Name(picture);
        EXPECT_EQ(frame, expected) << Name(picture);
    }
}

// Pictures the kernels do not make as libjpeg would, or of another size, or no
// picture, are declined and the frame is left as it was; the frame decoder
// still decodes the pictures of other kinds.
TEST(JpegPlaneDecoder, DeclinesOtherPictures)
{
    struct TCase {
        const char* what;
        Bytes jpeg;
        TFrameSize size;
        bool otherKind;  // a picture the frame decoder decodes by TurboJPEG
    };
    const TFrameSize size{40, 30};
    Bytes grey(size_t(size.Width) * size_t(size.Height), 128);
    TJpegSettings greySettings;
    const TCase cases[] = {
        {"4:4:4", Encode({size, TJSAMP_444}), size, true},
        {"4:4:0", Encode({size, TJSAMP_440}), size, true},
        {"4:1:1", Encode({size, TJSAMP_411}), size, true},
        {"grey", LibjpegBytes(grey.data(), size.Width, size.Height, 1, greySettings), size, true},
        {"chroma of two samples", Encode({{4, 6}, TJSAMP_420}), {4, 6}, true},
        {"another size", Encode({{48, 30}, TJSAMP_420}), size, false},
        {"no picture", Bytes(300, 0x55), size, false},
    };
    TJpegPlaneDecoder planes;
    TJpegFrameDecoder frames;
    for (const TCase& c : cases) {
        const Bytes untouched(FrameBytes(c.size), 0xAA);
        Bytes frame = untouched;
        EXPECT_EQ(ByPlanes(planes, c.jpeg, c.size, frame), TJpegPlaneDecoder::TResult::Declined) << c.what;
        EXPECT_EQ(frame, untouched) << c.what;
        if (c.otherKind) {
            bool whole = false;
            const Bytes expected = ByTurboJpeg(c.jpeg, c.size, whole);
            EXPECT_TRUE(frames.Decode(c.jpeg.data(), c.jpeg.size(), c.size, frame.data())) << c.what;
            EXPECT_EQ(frame, expected) << c.what;
        }
    }
}

}  // namespace

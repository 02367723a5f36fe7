// SPDX-License-Identifier: GPL-3.0-or-later
// The V4L2 backend streaming from a fake device: conversion, the frame layout,
// and what happens when the device misbehaves.
#include "CaptureTestSupport.h"
#include "FakeV4l2Io.h"

#include "platform/capture/CaptureWarnings.h"
#include "platform/capture/CaptureWindowState.h"
#include "platform/capture/VfwCapture.h"
#include "platform/capture/v4l2/TV4l2DriverList.h"

#include <QComboBox>
#include <QDialog>
#include <QSpinBox>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

namespace {
// One day in milliseconds, so the frame timeout cannot fire while a test runs.
constexpr int kNeverTimesOut = 24 * 60 * 60 * 1000;

// Luma 10, 20, ..., 180 over 6 x 3 pixels, row by row.
std::vector<uint8_t> RampLuma()
{
    std::vector<uint8_t> luma;
    for (int i = 1; i <= 18; ++i)
        luma.push_back(uint8_t(10 * i));
    return luma;
}

class V4l2StreamingTest : public testing::Test {
protected:
    // The timeout goes into the options of the driver list, and the dialog hook forwards to
    // answer_, so a test can swap the answer after the fixture is built.
    explicit V4l2StreamingTest(int timeoutMs = kNeverTimesOut)
        : capture_(std::make_unique<TV4l2DriverList>(io_, TV4l2Options{.FrameTimeoutMs = timeoutMs}),
                   [this](QDialog& dialog) { return answer_(dialog); })
    {
    }

    // Connects driver index 0, installs the recording callback and starts preview; it uses EXPECT
    // rather than ASSERT because it has to return the window.
    HWND PreviewingWindow()
    {
        const HWND window = capCreateCaptureWindowA(nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 1, 1, &parent_, 1);
        EXPECT_TRUE(capDriverConnect(window, 0));
        EXPECT_TRUE(capSetCallbackOnFrame(window, &FrameRecorder::Callback));
        EXPECT_TRUE(capPreview(window, true));
        return window;
    }

    // Members are initialised in declaration order, and capture_'s initialiser reads io_, so io_
    // and node_ must stay declared above capture_.
    const std::shared_ptr<FakeV4l2Io> io_ = std::make_shared<FakeV4l2Io>();
    // The node is added before capture_ is built, so the driver list already finds /dev/video0
    // when it is created.
    FakeV4l2Node& node_ = io_->AddNode("/dev/video0");
    // By default every dialog is cancelled.
    std::function<int(QDialog&)> answer_ = [](QDialog&) { return int(QDialog::Rejected); };
    InstalledCapture capture_;
    MessageRecorder messages_;
    FrameRecorder frames_;
    QWidget parent_;
};

// The fake's 6 x 3 frame becomes 3 bytes per pixel, 18 bytes a row, padded to the next multiple of
// 4: a stride of 20, 60 bytes in all.
TEST_F(V4l2StreamingTest, YuyvFrameArrivesAsBgrBottomUpWithPadding)
{
    const HWND window = PreviewingWindow();
    BITMAPINFOHEADER format{};
    ASSERT_EQ(capGetVideoFormat(window, &format, sizeof format), sizeof format);
    EXPECT_EQ(format.biWidth, 6);
    EXPECT_EQ(format.biHeight, 3);

    ASSERT_TRUE(node_.FillBuffer(GreyYuyv(RampLuma())));
    PumpEvents();
    ASSERT_EQ(frames_.Frames.size(), 1u);
    const std::vector<uint8_t>& bytes = frames_.Frames[0].Bytes;
    const size_t stride = 20;  // 18 bytes of pixels, 2 of padding
    ASSERT_EQ(bytes.size(), stride * 3);
    for (int y = 0; y < 3; ++y) {
        // Rows are stored bottom up: source row y = 0 starts at byte 40, and row 2 starts at byte
        // 0.
        const size_t row = size_t(2 - y) * stride;
        for (int x = 0; x < 6; ++x) {
            // The ramp's luma at (x, y) is 10 * (6y + x + 1), for example (5, 2) is 180; a grey
            // source must give the same value in all three channels.
            const uint8_t grey = uint8_t(10 * (6 * y + x + 1));
            for (int channel = 0; channel < 3; ++channel)
                EXPECT_EQ(bytes[row + 3 * x + channel], grey) << x << "," << y << "," << channel;
        }
        EXPECT_EQ(bytes[row + 18], 0);
        EXPECT_EQ(bytes[row + 19], 0);
    }
    EXPECT_TRUE(messages_.Warnings.empty());
}

TEST_F(V4l2StreamingTest, BlueChromaLandsInTheFirstByteOfEachPixel)
{
    PreviewingWindow();
    std::vector<uint8_t> yuyv;
    for (int pair = 0; pair < 9; ++pair)
        yuyv.insert(yuyv.end(), {100, 255, 100, 128});  // Y U Y V: strong blue
    ASSERT_TRUE(node_.FillBuffer(yuyv));
    PumpEvents();
    ASSERT_EQ(frames_.Frames.size(), 1u);
    const std::vector<uint8_t>& bytes = frames_.Frames[0].Bytes;
    // With U at its maximum and V neutral at 128, blue saturates and red stays at the luma of 100,
    // which shows that the first byte of each pixel is blue.
    EXPECT_EQ(bytes[0], 255) << "blue";
    EXPECT_LT(bytes[1], 100) << "green";
    EXPECT_EQ(bytes[2], 100) << "red";
}

TEST_F(V4l2StreamingTest, OnlyTheNewestReadyFrameIsHandedOver)
{
    PreviewingWindow();
    // Both frames are ready before events are pumped, so one pass finds two buffers waiting.
    ASSERT_TRUE(node_.FillBuffer(GreyYuyv(std::vector<uint8_t>(18, 50))));
    ASSERT_TRUE(node_.FillBuffer(GreyYuyv(std::vector<uint8_t>(18, 90))));
    PumpEvents();
    ASSERT_EQ(frames_.Frames.size(), 1u);
    EXPECT_EQ(frames_.Frames[0].Bytes[0], 90);
    // Four buffers are back with the driver: the skipped older frame is queued again as well as
    // the delivered one.
    EXPECT_EQ(node_.Waiting.size(), 4u) << "both buffers went back to the driver";
}

TEST_F(V4l2StreamingTest, FramesWithinThePreviewRateGoBackUnused)
{
    const HWND window = PreviewingWindow();
    ASSERT_TRUE(capPreviewRate(window, 100));
    // Judged by the device's times, whenever the frames are handed over.
    for (const int64_t time : {0, 50, 100}) {
        // The host clock runs backwards (1000, 950, 900) while the device times run forwards, so
        // only the device times can explain which frames are kept.
        capture_.Now = 1000 - time;
        // Device times 0, 50 and 100 ms, each frame's first byte being time + 1: with a 100 ms
        // rate the 50 ms frame is too soon after the 0 ms one, leaving bytes 1 and 101.
        ASSERT_TRUE(node_.FillBufferAt(1'000'000 + time * 1000, GreyYuyv(std::vector<uint8_t>(18, uint8_t(time + 1)))));
        PumpEvents();
    }
    ASSERT_EQ(frames_.Frames.size(), 2u);
    EXPECT_EQ(frames_.Frames[1].Bytes[0], 101);
    EXPECT_EQ(node_.Waiting.size(), 4u);
}

// A camera at its granted interval with +-3 ms of jitter in its capture times, some
// frames handed over 12 ms late: every frame is kept that the preview rate asks
// for, and only what a faster camera sends beyond the rate is dropped.
TEST_F(V4l2StreamingTest, ThePreviewRateKeepsEveryFrameOfACameraAtTheRateDespiteJitter)
{
    struct Case {
        v4l2_fract interval;
        uint16_t rateMs;
        int keptEvery;
    };
    const Case cases[] = {
        {{1, 60}, 16, 1},  // 60 per second asked
        {{1, 5}, 200, 1},  // 5 per second asked
        {{1, 30}, 100, 3},  // a faster camera: 10 of its 30 frames a second
        {{1, 30}, 50, 2},
    };
    // Consecutive jitter steps reach 6 ms: at 1/60 s frames 1 and 2 are only about 10.7 ms apart,
    // yet both must still be kept at a 16 ms rate.
    const int jitterUs[] = {0, 3000, -3000, 2000, -2500, 3000, -1000};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.rateMs);
        // Each case starts with an empty recorder and a new window, so its kept frames are counted
        // on their own.
        frames_.Frames.clear();
        node_.Intervals = {test.interval};
        const HWND window = PreviewingWindow();
        ASSERT_TRUE(capPreviewRate(window, test.rateMs));
        // The granted interval in microseconds: 1/60 s gives 16666, 1/30 s gives 33333.
        const int64_t frameUs = int64_t(1e6) * test.interval.numerator / test.interval.denominator;
        std::vector<uint8_t> expected;
        for (int i = 0; i < 42; ++i) {
            const int64_t timeUs = 5'000'000 + i * frameUs + jitterUs[i % 7];
            // Every third frame (i % 3 == 1) is handed over 12 ms after its device time, the rest
            // at once.
            capture_.Now = timeUs / 1000 + (i % 3 == 1 ? 12 : 0);
            ASSERT_TRUE(node_.FillBufferAt(timeUs, GreyYuyv(std::vector<uint8_t>(18, uint8_t(i)))));
            PumpEvents();
            // At 1/30 s and 100 ms, every third frame is expected (0, 3, 6, ...); at 50 ms every
            // second one.
            if (i % test.keptEvery == 0)
                expected.push_back(uint8_t(i));
        }
        std::vector<uint8_t> kept;
        for (const ReceivedFrame& frame : frames_.Frames)
            kept.push_back(frame.Bytes[0]);
        EXPECT_EQ(kept, expected);
        // Skipping the frames beyond the rate must not show up as lost or dropped frames.
        EXPECT_EQ(CaptureWindowState(window)->LostFrames, 0u);
        EXPECT_EQ(CaptureWindowState(window)->DroppedFrames, 0u);
        DestroyWindow(window);
    }
}

// The device's capture times, in microseconds from the stream's first frame, go
// with the frames; gaps in its frame count are frames lost in the driver, and a
// wanted frame passed over for a newer one is counted as dropped by the program.
TEST_F(V4l2StreamingTest, DeviceTimesGoWithTheFramesAndLostAndDroppedFramesAreCounted)
{
    const HWND window = PreviewingWindow();
    // The first frame's device time becomes 0, and later times are measured from it.
    ASSERT_TRUE(node_.FillBufferAt(7'000'000, GreyYuyv(std::vector<uint8_t>(18, 1))));
    PumpEvents();
    // Raising the fake's sequence by three makes a gap of three in the frame count, which is
    // expected as three lost frames.
    node_.Sequence += 3;  // the driver had no buffer free for three frames
    ASSERT_TRUE(node_.FillBufferAt(7'133'407, GreyYuyv(std::vector<uint8_t>(18, 2))));
    PumpEvents();
    // The program falls behind: two frames wait when it comes to them.
    ASSERT_TRUE(node_.FillBufferAt(7'166'700, GreyYuyv(std::vector<uint8_t>(18, 3))));
    // Frames 3 and 4 wait together: only frame 4 (at 200'050 us) is delivered, and frame 3 counts
    // as the one dropped frame.
    ASSERT_TRUE(node_.FillBufferAt(7'200'050, GreyYuyv(std::vector<uint8_t>(18, 4))));
    PumpEvents();

    ASSERT_EQ(frames_.Frames.size(), 3u);
    EXPECT_EQ(frames_.Frames[0].TimeCaptured, 0u);
    EXPECT_EQ(frames_.Frames[1].TimeCaptured, 133'407u);
    EXPECT_EQ(frames_.Frames[2].TimeCaptured, 200'050u);
    EXPECT_EQ(frames_.Frames[2].Bytes[0], 4);
    EXPECT_EQ(CaptureWindowState(window)->LostFrames, 3u);
    EXPECT_EQ(CaptureWindowState(window)->DroppedFrames, 1u);
    EXPECT_EQ(node_.Waiting.size(), 4u);
}

// A driver that reports a buffer size larger than its frames: the frames are
// judged by the format's own size, and only one cut short is damaged.
TEST_F(V4l2StreamingTest, AFrameIsJudgedByTheFormatsOwnSizeNotAPaddedBufferSize)
{
    // The driver reports a buffer size 4096 bytes larger than the 36 bytes a 6 x 3 YUYV frame
    // needs.
    node_.SizeImagePadding = 4096;
    const HWND window = PreviewingWindow();
    ASSERT_TRUE(node_.FillBuffer(GreyYuyv(std::vector<uint8_t>(18, 60))));
    PumpEvents();
    // 35 bytes is one short of the format's 36, so this frame is counted as damaged and not
    // delivered, while the full 36-byte frame before it passed.
    ASSERT_TRUE(node_.FillBuffer(std::vector<uint8_t>(35, 60)));
    PumpEvents();
    EXPECT_EQ(frames_.Frames.size(), 1u);
    EXPECT_EQ(CaptureWindowState(window)->DamagedFrames, 1u);
}

TEST_F(V4l2StreamingTest, EagainDeliversNothingAndLosesNothing)
{
    const HWND window = PreviewingWindow();
    // Dequeueing fails with EAGAIN, as when no buffer is ready: no frame, no warning, and the
    // stream stays on.
    node_.DequeueError = EAGAIN;
    ASSERT_TRUE(node_.FillBuffer(GreyYuyv(std::vector<uint8_t>(18, 70))));
    PumpEvents();
    EXPECT_TRUE(frames_.Frames.empty());
    EXPECT_TRUE(messages_.Warnings.empty());
    EXPECT_TRUE(CaptureWindowState(window)->Streaming);

    node_.DequeueError = 0;
    // With the error cleared, the frame still held by the driver comes through on the next pass.
    PumpEvents();
    ASSERT_EQ(frames_.Frames.size(), 1u);
    EXPECT_EQ(frames_.Frames[0].Bytes[0], 70);
}

TEST_F(V4l2StreamingTest, BadFramesAreQueuedAgainUnseen)
{
    PreviewingWindow();
    // Flagged by the driver, and cut short.
    ASSERT_TRUE(node_.FillBuffer(GreyYuyv(std::vector<uint8_t>(18, 30)), V4L2_BUF_FLAG_ERROR));
    ASSERT_TRUE(node_.FillBuffer(std::vector<uint8_t>(10, 30)));
    PumpEvents();
    EXPECT_TRUE(frames_.Frames.empty());
    // A count of 2 for each of the first two buffers: queued once at the start and once more after
    // its bad frame.
    EXPECT_EQ(node_.Queued[0], 2);
    EXPECT_EQ(node_.Queued[1], 2);
    EXPECT_TRUE(messages_.Warnings.empty());

    ASSERT_TRUE(node_.FillBuffer(GreyYuyv(std::vector<uint8_t>(18, 40))));
    PumpEvents();
    ASSERT_EQ(frames_.Frames.size(), 1u);
    EXPECT_EQ(frames_.Frames[0].Bytes[0], 40);
}

TEST_F(V4l2StreamingTest, AnErrorInTheCallbackIsShownAndStreamingGoesOn)
{
    PreviewingWindow();
    // The throw comes after the frame is recorded, so the recorder still holds it; the message
    // becomes an error shown to the user.
    frames_.AfterFrame = [](HWND) { throw std::runtime_error("Index out of bounds: 7"); };
    ASSERT_TRUE(node_.FillBuffer(GreyYuyv(std::vector<uint8_t>(18, 20))));
    PumpEvents();
    EXPECT_EQ(messages_.Errors, (std::vector<std::string>{"Index out of bounds: 7"}));
    EXPECT_EQ(node_.Waiting.size(), 4u) << "the buffer went back to the driver";

    frames_.AfterFrame = nullptr;
    ASSERT_TRUE(node_.FillBuffer(GreyYuyv(std::vector<uint8_t>(18, 30))));
    PumpEvents();
    // The frame that threw is the first of these two.
    EXPECT_EQ(frames_.Frames.size(), 2u);
    EXPECT_TRUE(messages_.Warnings.empty());
}

TEST_F(V4l2StreamingTest, TheWindowMayGoFromInsideItsCallbackOrWarning)
{
    const HWND closing = PreviewingWindow();
    // The window is destroyed from inside its own frame callback; the node must be closed after
    // that.
    frames_.AfterFrame = [](HWND window) { DestroyWindow(window); };
    ASSERT_TRUE(node_.FillBuffer(GreyYuyv(std::vector<uint8_t>(18, 20))));
    PumpEvents();
    EXPECT_FALSE(IsWindow(closing));
    EXPECT_EQ(io_->OpenCount(), 0);

    frames_.AfterFrame = nullptr;
    const HWND warned = PreviewingWindow();
    // The second window is destroyed from inside the device-lost warning.
    messages_.AfterMessage = [warned] { DestroyWindow(warned); };
    node_.Vanish();
    PumpEvents();
    EXPECT_FALSE(IsWindow(warned));
    EXPECT_EQ(messages_.Warnings.size(), 1u);
}

TEST_F(V4l2StreamingTest, ADeviceThatVanishesStopsCaptureWithOneWarningAndCanBeConnectedAgain)
{
    const HWND window = PreviewingWindow();
    node_.Vanish();
    PumpEvents();
    // A second pass must not bring a second warning.
    PumpEvents();
    EXPECT_EQ(messages_.Warnings, (std::vector<std::string>{kCaptureDeviceLost}));
    EXPECT_FALSE(CaptureWindowState(window)->Connected);
    EXPECT_EQ(io_->OpenCount(), 0) << "the node was closed";
    // All four mapped buffers are unmapped when the vanished node is closed.
    EXPECT_EQ(io_->Unmapped(), 4);
    EXPECT_FALSE(capPreview(window, true));
    EXPECT_FALSE(capDriverConnect(window, 0)) << "still gone";

    node_.Replug();
    ASSERT_TRUE(capDriverConnect(window, 0));
    ASSERT_TRUE(capPreview(window, true));
    ASSERT_TRUE(node_.FillBuffer(GreyYuyv(std::vector<uint8_t>(18, 60))));
    PumpEvents();
    EXPECT_EQ(frames_.Frames.size(), 1u);
    EXPECT_EQ(messages_.Warnings.size(), 1u);
}

TEST_F(V4l2StreamingTest, AStreamThatCannotStartStopsCaptureWithOneWarning)
{
    // STREAMON fails with EIO: connecting still works, but starting the preview does not.
    node_.StreamOnError = EIO;
    const HWND window = capCreateCaptureWindowA(nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 1, 1, &parent_, 1);
    ASSERT_TRUE(capDriverConnect(window, 0));
    EXPECT_FALSE(capPreview(window, true));
    EXPECT_EQ(messages_.Warnings, (std::vector<std::string>{kCaptureDeviceError}));
    EXPECT_FALSE(CaptureWindowState(window)->Connected);
    EXPECT_EQ(io_->OpenCount(), 0);
}

TEST_F(V4l2StreamingTest, TheFormatDialogRestartsTheStreamAtTheChosenSize)
{
    node_.Sizes = {{6, 3}, {8, 4}};
    const HWND window = PreviewingWindow();
    // Choosing "8 x 4" by its text makes the dialog restart the stream: the preview's start plus
    // the restart give two STREAMON calls.
    answer_ = [](QDialog& dialog) {
        auto* sizes = dialog.findChild<QComboBox*>("frameSize");
        EXPECT_EQ(sizes->count(), 2);
        sizes->setCurrentIndex(sizes->findText("8 x 4"));
        return int(QDialog::Accepted);
    };
    ASSERT_TRUE(capDlgVideoFormat(window));
    EXPECT_EQ(node_.Current, (TFrameSize{8, 4}));
    EXPECT_EQ(node_.StreamOns, 2);
    BITMAPINFOHEADER format{};
    capGetVideoFormat(window, &format, sizeof format);
    EXPECT_EQ(format.biWidth, 8);
    EXPECT_EQ(format.biHeight, 4);

    // 32 luma values fill 8 x 4; a BGR row of 24 bytes is already a multiple of 4, so the frame
    // has 96 bytes and no padding.
    ASSERT_TRUE(node_.FillBuffer(GreyYuyv(std::vector<uint8_t>(32, 77))));
    PumpEvents();
    ASSERT_EQ(frames_.Frames.size(), 1u);
    EXPECT_EQ(frames_.Frames[0].Bytes.size(), 24u * 4u);
    EXPECT_TRUE(messages_.Warnings.empty());
}

TEST_F(V4l2StreamingTest, TheSourceDialogSetsTheDevicesControls)
{
    v4l2_queryctrl brightness{};
    brightness.id = V4L2_CID_BRIGHTNESS;
    brightness.type = V4L2_CTRL_TYPE_INTEGER;
    std::memcpy(brightness.name, "Brightness", 11);
    brightness.maximum = 255;
    brightness.step = 1;
    // The single control is an integer from 0 to 255 in steps of 1, starting at 128.
    node_.Controls = {brightness};
    node_.Values = {{V4L2_CID_BRIGHTNESS, 128}};
    const HWND window = PreviewingWindow();
    answer_ = [](QDialog& dialog) {
        // Each control's editor is a widget named "control" followed by the id, with a spin box
        // inside.
        auto* editor = dialog.findChild<QWidget*>(QString("control%1").arg(V4L2_CID_BRIGHTNESS));
        editor->findChild<QSpinBox*>()->setValue(10);
        return int(QDialog::Accepted);
    };
    ASSERT_TRUE(capDlgVideoSource(window));
    EXPECT_EQ(node_.Values[V4L2_CID_BRIGHTNESS], 10);
}

class V4l2SilentDeviceTest : public V4l2StreamingTest {
protected:
    // A frame timeout of 0 makes the device count as silent at once.
    V4l2SilentDeviceTest() : V4l2StreamingTest(0) {}
};

class V4l2DamagingDeviceTest : public V4l2StreamingTest {
protected:
    // A 50 ms timeout: long enough for damaged frames to keep arriving before the device could
    // count as silent.
    V4l2DamagingDeviceTest() : V4l2StreamingTest(50) {}
};

// Too little bandwidth on a shared hub: every frame arrives cut short.
TEST_F(V4l2DamagingDeviceTest, ADeviceThatSendsOnlyDamagedFramesIsToldApartFromASilentOne)
{
    const HWND window = PreviewingWindow();
    // Each poll feeds a 20-byte frame (36 are needed) and stops once a warning appears; the
    // warning must name damaged frames, not silence.
    const auto damage = [this] {
        node_.FillBuffer(std::vector<uint8_t>(20, 1));
        return !messages_.Warnings.empty();
    };
    ASSERT_TRUE(PumpUntil(damage));
    EXPECT_EQ(messages_.Warnings, (std::vector<std::string>{kCaptureFramesDamaged}));
    EXPECT_FALSE(CaptureWindowState(window)->Connected);
    EXPECT_TRUE(frames_.Frames.empty());
}

TEST_F(V4l2SilentDeviceTest, ADeviceThatSendsNothingStopsCaptureWithOneWarning)
{
    const HWND window = PreviewingWindow();
    PumpEvents();
    PumpEvents();
    EXPECT_EQ(messages_.Warnings, (std::vector<std::string>{kCaptureDeviceSilent}));
    EXPECT_FALSE(CaptureWindowState(window)->Connected);
    EXPECT_EQ(io_->OpenCount(), 0);
}
}  // namespace

// SPDX-License-Identifier: GPL-3.0-or-later
// The capture window and its operations, driven through the scriptable fake backend.
#include "CaptureTestSupport.h"

#include "platform/capture/CaptureWarnings.h"
#include "platform/capture/CaptureWindowState.h"
#include "platform/capture/VfwCapture.h"
#include "platform/capture/fake/TFakeCapture.h"

#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstring>

namespace {
class CaptureWindowTest : public testing::Test {
protected:
    // Every test window is a visible 1x1 child of parent_ with id 1.
    HWND NewWindow() { return capCreateCaptureWindowA(nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 1, 1, &parent_, 1); }

    // A window previewing driver 0 into the frame recorder.
    HWND PreviewingWindow()
    {
        const HWND window = NewWindow();
        EXPECT_TRUE(capDriverConnect(window, 0));
        // The callback is registered before preview starts, so the first frame delivered is
        // already recorded.
        EXPECT_TRUE(capSetCallbackOnFrame(window, &FrameRecorder::Callback));
        EXPECT_TRUE(capPreview(window, true));
        return window;
    }

    static CAPDRIVERCAPS Caps(HWND window)
    {
        CAPDRIVERCAPS caps{};
        EXPECT_TRUE(capDriverGetCaps(window, &caps, sizeof caps));
        return caps;
    }

    TFakeCapture fake_;
    MessageRecorder messages_;
    FrameRecorder frames_;
    QWidget parent_;  // declared last: its capture windows go before the fake backend
};

TEST_F(CaptureWindowTest, EveryOperationOnAWindowThatIsNotAliveYieldsNothing)
{
    fake_.AddDriver(0);
    const HWND destroyed = NewWindow();
    ASSERT_TRUE(capDriverConnect(destroyed, 0));
    ASSERT_TRUE(DestroyWindow(destroyed));
    const HWND alive = NewWindow();
    EXPECT_NE(alive, destroyed) << "handles are never reused";

    // These are three handles that are not alive: 0, a destroyed window and one never handed out.
    for (const HWND window : {HWND(0), destroyed, HWND(alive + 1000)}) {
        SCOPED_TRACE(window);
        CAPDRIVERCAPS caps{};
        // The 7s placed in the output buffers show that the failing calls leave those buffers
        // untouched.
        caps.wDeviceIndex = 7;
        BITMAPINFOHEADER format{};
        format.biWidth = 7;
        EXPECT_FALSE(IsWindow(window));
        EXPECT_FALSE(capDriverConnect(window, 0));
        EXPECT_FALSE(capDriverDisconnect(window));
        EXPECT_FALSE(capDriverGetCaps(window, &caps, sizeof caps));
        EXPECT_EQ(caps.wDeviceIndex, 7u);
        EXPECT_FALSE(capPreview(window, true));
        EXPECT_FALSE(capPreviewRate(window, 200));
        EXPECT_FALSE(capOverlay(window, true));
        EXPECT_FALSE(capSetCallbackOnFrame(window, &FrameRecorder::Callback));
        EXPECT_EQ(capGetVideoFormatSize(window), 0u);
        EXPECT_EQ(capGetVideoFormat(window, &format, sizeof format), 0u);
        EXPECT_EQ(format.biWidth, 7);
        EXPECT_FALSE(capDlgVideoSource(window));
        EXPECT_FALSE(capDlgVideoFormat(window));
        EXPECT_FALSE(SetWindowPos(window, 0, 0, 10, 10));
        EXPECT_FALSE(DestroyWindow(window));
        EXPECT_FALSE(CaptureWindowState(window).has_value());
    }
    EXPECT_TRUE(IsWindow(alive));
    // The destroyed window took its driver connection with it.
    EXPECT_FALSE(fake_.Driver(0)->Connected()) << "destroying the window disconnected it";
}

TEST_F(CaptureWindowTest, ChildWindowNeedsParentAndStartsWhereAndAsLargeAsAsked)
{
    // A child window without a parent is refused, and 0 comes back.
    EXPECT_EQ(capCreateCaptureWindowA(nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 1, 1, nullptr, 1), 0u);

    const HWND window = capCreateCaptureWindowA("cam", WS_CHILD | WS_VISIBLE, 3, 4, 1, 1, &parent_, 1);
    ASSERT_NE(window, 0u);
    EXPECT_EQ(CaptureWindowState(window)->Geometry, QRect(3, 4, 1, 1));
    EXPECT_TRUE(CaptureWindowState(window)->Visible);
    // Without WS_VISIBLE, the window starts hidden.
    const HWND hidden = capCreateCaptureWindowA(nullptr, WS_CHILD, 0, 0, 1, 1, &parent_, 2);
    EXPECT_FALSE(CaptureWindowState(hidden)->Visible);
}

TEST_F(CaptureWindowTest, DriverDescriptionsComeFromIndicesZeroToNineCutToTheBuffers)
{
    fake_.AddDriver(2, {.Name = "Camera two", .Version = "2.0"});
    fake_.AddDriver(5, {.Name = "Camera five", .Version = "5.1"});
    // Index 10 lies beyond 0..9 and driver 7 is not present. So although indices up to 12 are
    // tried, only 2 and 5 are listed.
    fake_.AddDriver(10, {.Name = "Camera ten"});
    fake_.AddDriver(7, {.Present = false});

    std::vector<int> listed;
    for (uint16_t index = 0; index <= 12; ++index) {
        // Buffers that start as "x" show that failing indices also report failure.
        char name[81] = "x";
        char version[81] = "x";
        if (capGetDriverDescriptionA(index, name, sizeof name, version, sizeof version))
            listed.push_back(index);
    }
    EXPECT_EQ(listed, (std::vector<int>{2, 5}));

    char name[81];
    char version[81];
    ASSERT_TRUE(capGetDriverDescriptionA(5, name, sizeof name, version, sizeof version));
    EXPECT_STREQ(name, "Camera five");
    EXPECT_STREQ(version, "5.1");

    char shortName[5];
    char noVersion[1];
    // A 5-byte buffer holds four characters plus the terminator, giving "Came"; a 1-byte buffer
    // holds only the terminator.
    ASSERT_TRUE(capGetDriverDescriptionA(2, shortName, sizeof shortName, noVersion, 1));
    EXPECT_STREQ(shortName, "Came");
    EXPECT_STREQ(noVersion, "");
}

TEST_F(CaptureWindowTest, CapsAndFormatDescribeTheConnectedDriver)
{
    // The source dialog is on by default, which is why the caps below report one while the format
    // dialog is switched off.
    fake_.AddDriver(3, {.Width = 321, .Height = 240, .HasOverlay = true, .HasFormatDialog = false});
    const HWND window = NewWindow();
    CAPDRIVERCAPS none{};
    EXPECT_FALSE(capDriverGetCaps(window, &none, sizeof none)) << "nothing connected yet";
    EXPECT_EQ(capGetVideoFormatSize(window), 0u);

    ASSERT_TRUE(capDriverConnect(window, 3));
    const CAPDRIVERCAPS caps = Caps(window);
    EXPECT_EQ(caps.wDeviceIndex, 3u);
    EXPECT_EQ(caps.fHasOverlay, 1);
    EXPECT_EQ(caps.fHasDlgVideoSource, 1);
    EXPECT_EQ(caps.fHasDlgVideoFormat, 0);

    ASSERT_EQ(capGetVideoFormatSize(window), sizeof(BITMAPINFOHEADER));
    BITMAPINFOHEADER format{};
    EXPECT_EQ(capGetVideoFormat(window, &format, sizeof format), sizeof format);
    EXPECT_EQ(format.biSize, sizeof format);
    EXPECT_EQ(format.biWidth, 321);
    EXPECT_EQ(format.biHeight, 240) << "positive: bottom-up";
    EXPECT_EQ(format.biBitCount, 24);
    // A 321-pixel row is 963 bytes, rounded up to 964 for 4-byte alignment, times 240 rows.
    EXPECT_EQ(format.biSizeImage, 964u * 240u);

    BITMAPINFOHEADER partial{};
    // Asking for 8 bytes copies only biSize and biWidth, so biHeight keeps its zero.
    EXPECT_EQ(capGetVideoFormat(window, &partial, 8), 8u);
    EXPECT_EQ(partial.biWidth, 321);
    EXPECT_EQ(partial.biHeight, 0) << "only the bytes asked for";
}

TEST_F(CaptureWindowTest, FailedConnectionLeavesNoDriverConnected)
{
    fake_.AddDriver(0);
    fake_.AddDriver(1, {.ConnectFails = true});
    const HWND window = NewWindow();
    ASSERT_TRUE(capDriverConnect(window, 0));

    // The failed connection to driver 1 has already dropped driver 0, so afterwards the window has
    // no driver at all.
    EXPECT_FALSE(capDriverConnect(window, 1));
    CAPDRIVERCAPS caps{};
    EXPECT_FALSE(capDriverGetCaps(window, &caps, sizeof caps));
    EXPECT_FALSE(fake_.Driver(0)->Connected()) << "the new connection replaced the old one";

    // Index 4 has no driver, 10 is past the range and -1 is negative; all three fail.
    for (const int32_t index : {4, 10, -1})
        EXPECT_FALSE(capDriverConnect(window, index)) << index;
    EXPECT_TRUE(capDriverConnect(window, 0));
    EXPECT_EQ(Caps(window).wDeviceIndex, 0u);
}

TEST_F(CaptureWindowTest, FramesArriveBottomUpWithZeroPaddingToFourBytes)
{
    TFakeCaptureDriver& driver = fake_.AddDriver(0, {.Width = 5, .Height = 3});
    const HWND window = PreviewingWindow();

    // Bytes 0, 1 and 2 of each pixel receive the three values given here, in that order, as the
    // checks below show.
    ASSERT_TRUE(driver.DeliverFrame([](int32_t x, int32_t y) {
        return TFakePixel{uint8_t(10 * x + 1), uint8_t(10 * y + 2), 200};
    }));
    ASSERT_EQ(frames_.Frames.size(), 1u);
    const ReceivedFrame& frame = frames_.Frames[0];
    EXPECT_EQ(frame.Window, window);
    const size_t stride = 16;  // 5 * 3 = 15 bytes rounded up to 16
    ASSERT_EQ(frame.Bytes.size(), stride * 3);
    EXPECT_EQ(frame.BufferLength, stride * 3);
    for (int y = 0; y < 3; ++y) {
        // Row y is read from buffer row 2 - y, because rows are stored bottom-up.
        const size_t row = size_t(2 - y) * stride;
        for (int x = 0; x < 5; ++x) {
            EXPECT_EQ(frame.Bytes[row + 3 * x], 10 * x + 1) << x << "," << y;
            EXPECT_EQ(frame.Bytes[row + 3 * x + 1], 10 * y + 2) << x << "," << y;
            EXPECT_EQ(frame.Bytes[row + 3 * x + 2], 200) << x << "," << y;
        }
        EXPECT_EQ(frame.Bytes[row + 15], 0) << "padding of row " << y;
    }
}

TEST_F(CaptureWindowTest, FramesAreHandedOverOnlyWhilePreviewAndCallbackAreOn)
{
    TFakeCaptureDriver& driver = fake_.AddDriver(0, {.Width = 2, .Height = 2});
    // The 12 bytes are 2x2 pixels at 3 bytes each, with no row padding; the window pads them to
    // 8-byte rows.
    const std::vector<uint8_t> frame(12, 9);
    const HWND window = NewWindow();
    ASSERT_TRUE(capDriverConnect(window, 0));
    EXPECT_FALSE(driver.Streaming());
    EXPECT_FALSE(driver.DeliverFrame(frame)) << "preview off";

    ASSERT_TRUE(capPreview(window, true));
    EXPECT_TRUE(driver.Streaming());
    EXPECT_FALSE(driver.DeliverFrame(frame)) << "no callback";
    ASSERT_TRUE(capSetCallbackOnFrame(window, &FrameRecorder::Callback));
    EXPECT_TRUE(driver.DeliverFrame(frame));
    ASSERT_TRUE(capPreview(window, true)) << "again: nothing changes";
    ASSERT_TRUE(capSetCallbackOnFrame(window, nullptr));
    EXPECT_FALSE(driver.DeliverFrame(frame)) << "callback removed";
    ASSERT_TRUE(capSetCallbackOnFrame(window, &FrameRecorder::Callback));
    ASSERT_TRUE(capPreview(window, false));
    EXPECT_FALSE(driver.Streaming());
    EXPECT_FALSE(driver.DeliverFrame(frame)) << "preview off again";

    EXPECT_EQ(frames_.Frames.size(), 1u);
    // The repeated capPreview(true) logs no second start, and removing the callback does not stop
    // streaming.
    EXPECT_EQ(driver.Log(), (std::vector<std::string>{"connect", "start", "stop"}));
}

TEST_F(CaptureWindowTest, PreviewRateDropsFramesThatComeTooSoon)
{
    TFakeCaptureDriver& driver = fake_.AddDriver(0, {.Width = 2, .Height = 2});
    const HWND window = PreviewingWindow();
    ASSERT_TRUE(capPreviewRate(window, 200));
    const std::vector<uint8_t> frame(12, 1);

    struct Step {
        int64_t advance;
        bool handedOver;
    };
    // A device that does not tell its frame interval: a frame is due once 3/4 of
    // the rate has passed. Times 0, 100, 149, 150, 290, 300, 450.
    const Step steps[] = {{0, true}, {100, false}, {49, false}, {1, true}, {140, false}, {10, true}, {150, true}};
    for (const Step& step : steps) {
        fake_.AdvanceClock(step.advance);
        EXPECT_EQ(driver.DeliverFrame(frame), step.handedOver) << "after " << step.advance;
    }
    ASSERT_EQ(frames_.Frames.size(), 4u);
    // Capture times are the clock's milliseconds times 1000, so 150 ms becomes 150,000 µs.
    EXPECT_EQ(frames_.Frames[0].TimeCaptured, 0u);
    EXPECT_EQ(frames_.Frames[1].TimeCaptured, 150'000u);
    EXPECT_EQ(frames_.Frames[2].TimeCaptured, 300'000u);
    EXPECT_EQ(frames_.Frames[3].TimeCaptured, 450'000u);
}

TEST_F(CaptureWindowTest, OverlayOnlyOnDriversWithOneAndThenTheWindowShowsTheFrames)
{
    TFakeCaptureDriver& plain = fake_.AddDriver(0, {.Width = 4, .Height = 2});
    TFakeCaptureDriver& overlaid = fake_.AddDriver(1, {.Width = 4, .Height = 2, .HasOverlay = true});
    const HWND window = NewWindow();
    EXPECT_FALSE(capOverlay(window, true)) << "nothing connected";

    ASSERT_TRUE(capDriverConnect(window, 0));
    // With a driver that has no overlay, turning overlay on fails but turning it off succeeds and
    // leaves it off.
    EXPECT_FALSE(capOverlay(window, true));
    EXPECT_TRUE(capOverlay(window, false));
    EXPECT_FALSE(CaptureWindowState(window)->Overlay);
    EXPECT_FALSE(plain.Streaming());

    ASSERT_TRUE(capDriverConnect(window, 1));
    ASSERT_TRUE(capOverlay(window, true));
    EXPECT_TRUE(overlaid.Streaming()) << "overlay streams without preview";
    ASSERT_TRUE(SetWindowPos(window, 0, 0, 4, 2));
    EXPECT_EQ(CaptureWindowState(window)->Geometry, QRect(0, 0, 4, 2));
    ASSERT_TRUE(overlaid.DeliverFrame([](int32_t x, int32_t y) {
        return x == 0 && y == 0 ? TFakePixel{255, 0, 0} : TFakePixel{0, 0, 255};
    })) << "overlay takes frames even without a callback";

    // The first child widget of parent_ is grabbed as what the window shows.
    QWidget* shown = parent_.findChild<QWidget*>();
    ASSERT_NE(shown, nullptr);
    const QImage picture = shown->grab().toImage();
    // The red pixel given for x 0, y 0 shows at the bottom-right of the 4x2 grab, and the top-left
    // is blue.
    EXPECT_EQ(picture.pixelColor(0, 0), QColor(0, 0, 255)) << "top-left pixel is blue";
    EXPECT_EQ(picture.pixelColor(3, 1), QColor(255, 0, 0));

    ASSERT_TRUE(capOverlay(window, false));
    EXPECT_FALSE(overlaid.Streaming());
    ASSERT_TRUE(SetWindowPos(window, 0, 0, 1, 1));
    EXPECT_EQ(CaptureWindowState(window)->Geometry, QRect(0, 0, 1, 1));
}

TEST_F(CaptureWindowTest, DestroyingThePreviewingWindowStopsAndDisconnects)
{
    TFakeCaptureDriver& driver = fake_.AddDriver(0, {.Width = 2, .Height = 2});
    const HWND window = PreviewingWindow();
    ASSERT_TRUE(DestroyWindow(window));
    EXPECT_FALSE(IsWindow(window));
    EXPECT_FALSE(driver.Connected());
    EXPECT_FALSE(driver.DeliverFrame(std::vector<uint8_t>(12)));
    // An ordinary destroy stops streaming before disconnecting and shows no warning.
    EXPECT_EQ(driver.Log(), (std::vector<std::string>{"connect", "start", "stop", "disconnect"}));
    EXPECT_TRUE(messages_.Warnings.empty());
}

TEST_F(CaptureWindowTest, TheCallbackMayDestroyTheWindowOrSwitchTheDriver)
{
    TFakeCaptureDriver& first = fake_.AddDriver(0, {.Width = 2, .Height = 2});
    TFakeCaptureDriver& second = fake_.AddDriver(1, {.Width = 2, .Height = 2});
    const std::vector<uint8_t> frame(12, 5);

    const HWND switching = PreviewingWindow();
    // The frame callback reconnects its own window to driver 1. The first driver is disconnected
    // and the window lives on.
    frames_.AfterFrame = [](HWND window) { capDriverConnect(window, 1); };
    EXPECT_TRUE(first.DeliverFrame(frame));
    EXPECT_FALSE(first.Connected());
    EXPECT_TRUE(second.Connected());
    EXPECT_TRUE(IsWindow(switching));
    ASSERT_TRUE(DestroyWindow(switching));

    // The returned handle is unused because the callback destroys the window during delivery. Each
    // of the two windows recorded one frame.
    PreviewingWindow();
    frames_.AfterFrame = [](HWND window) { DestroyWindow(window); };
    EXPECT_TRUE(first.DeliverFrame(frame));
    EXPECT_FALSE(first.Connected());
    EXPECT_EQ(frames_.Frames.size(), 2u);
}

TEST_F(CaptureWindowTest, AnUnpluggedCameraStopsCaptureWithOneWarningAndCanBeConnectedAgain)
{
    TFakeCaptureDriver& driver = fake_.AddDriver(0, {.Width = 2, .Height = 2});
    const HWND window = PreviewingWindow();

    // Unplugging while previewing gives exactly one warning. The window stays alive, disconnected
    // and idle, but keeps its callback.
    driver.Unplug();
    EXPECT_EQ(messages_.Warnings, (std::vector<std::string>{kCaptureDeviceLost}));
    EXPECT_TRUE(IsWindow(window));
    const TCaptureWindowState state = *CaptureWindowState(window);
    EXPECT_FALSE(state.Connected);
    EXPECT_FALSE(state.Preview);
    EXPECT_FALSE(state.Streaming);
    EXPECT_EQ(state.Callback, &FrameRecorder::Callback) << "the callback stays registered";
    EXPECT_FALSE(driver.DeliverFrame(std::vector<uint8_t>(12)));
    EXPECT_FALSE(capDriverConnect(window, 0)) << "still unplugged";

    // Once the device is present again, connection and preview must both be started anew; this
    // adds no second warning.
    driver.Setup.Present = true;
    ASSERT_TRUE(capDriverConnect(window, 0));
    ASSERT_TRUE(capPreview(window, true));
    EXPECT_TRUE(driver.DeliverFrame(std::vector<uint8_t>(12)));
    EXPECT_EQ(messages_.Warnings.size(), 1u);
}

TEST_F(CaptureWindowTest, TheWindowMayGoWhileTheWarningIsShown)
{
    TFakeCaptureDriver& unplugged = fake_.AddDriver(0, {.Width = 2, .Height = 2});
    fake_.AddDriver(1, {.StartFails = true});
    const HWND first = PreviewingWindow();
    // The warning's hook destroys the window while the unplug is being handled.
    messages_.AfterMessage = [&] { DestroyWindow(first); };
    unplugged.Unplug();
    EXPECT_FALSE(IsWindow(first));

    const HWND second = NewWindow();
    ASSERT_TRUE(capDriverConnect(second, 1));
    messages_.AfterMessage = [&] { DestroyWindow(second); };
    // A start that fails on driver 1 warns, and the hook destroys the second window inside that
    // warning. Each window produced one warning.
    EXPECT_FALSE(capPreview(second, true));
    EXPECT_FALSE(IsWindow(second));
    EXPECT_EQ(messages_.Warnings.size(), 2u);
}

TEST_F(CaptureWindowTest, ADeviceThatFailsToStartStopsCaptureWithOneWarning)
{
    TFakeCaptureDriver& failing = fake_.AddDriver(0, {.StartFails = true});
    TFakeCaptureDriver& idle = fake_.AddDriver(1);
    const HWND window = NewWindow();

    ASSERT_TRUE(capDriverConnect(window, 0));
    // A failed start warns once and also disconnects the driver.
    EXPECT_FALSE(capPreview(window, true));
    EXPECT_EQ(messages_.Warnings, (std::vector<std::string>{kCaptureDeviceError}));
    EXPECT_FALSE(failing.Connected());

    // Pulled out while connected but idle: noticed at the next start.
    ASSERT_TRUE(capDriverConnect(window, 1));
    // Unplugging while idle warns nothing yet; the lost-device warning comes only when preview
    // tries to start.
    idle.Unplug();
    EXPECT_EQ(messages_.Warnings.size(), 1u);
    EXPECT_FALSE(capPreview(window, true));
    EXPECT_EQ(messages_.Warnings, (std::vector<std::string>{kCaptureDeviceError, kCaptureDeviceLost}));
    EXPECT_FALSE(CaptureWindowState(window)->Connected);
}

TEST_F(CaptureWindowTest, AFormatChangeWhilePreviewingResizesTheFrames)
{
    TFakeCaptureDriver& driver = fake_.AddDriver(0, {.Width = 2, .Height = 2});
    PreviewingWindow();
    ASSERT_TRUE(driver.DeliverFrame(std::vector<uint8_t>(12, 1)));
    // The size changes mid-stream without reconnecting; the next frame already uses the new size.
    driver.Setup.Width = 3;
    driver.Setup.Height = 1;
    ASSERT_TRUE(driver.DeliverFrame(std::vector<uint8_t>(9, 2)));
    ASSERT_EQ(frames_.Frames.size(), 2u);
    // At 2x2, each row is 6 bytes padded to 8, giving 16 bytes.
    EXPECT_EQ(frames_.Frames[0].Bytes, (std::vector<uint8_t>{1, 1, 1, 1, 1, 1, 0, 0, 1, 1, 1, 1, 1, 1, 0, 0}));
    // At 3x1, the single row is 9 bytes padded to 12.
    EXPECT_EQ(frames_.Frames[1].Bytes, (std::vector<uint8_t>{2, 2, 2, 2, 2, 2, 2, 2, 2, 0, 0, 0}));
}
}  // namespace

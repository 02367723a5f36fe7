// SPDX-License-Identifier: GPL-3.0-or-later
// The V4L2 backend against a test device that behaves like a USB (UVC) webcam:
// MJPEG frames, formats that cannot be converted, frame intervals, automatic and
// manual controls, long exposures and the steps of an unplug.
#include "CaptureTestSupport.h"
#include "FakeV4l2Io.h"

#include "platform/capture/CaptureFormatMemory.h"
#include "platform/capture/CaptureWarnings.h"
#include "platform/capture/CaptureWindowState.h"
#include "platform/capture/VfwCapture.h"
#include "platform/capture/v4l2/TV4l2DriverList.h"

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QSpinBox>
#include <QWidget>

#include <gtest/gtest.h>

#include <fcntl.h>

#include <cstring>
#include <map>
#include <optional>

namespace {
// One day in milliseconds, so the frame timeout cannot fire during these tests.
constexpr int kNeverTimesOut = 24 * 60 * 60 * 1000;
constexpr TFrameSize kSize{16, 16};

// Builds a fake UVC camera offering 16 x 16 and 32 x 16, set to 16 x 16, with MJPEG as its only
// format unless told otherwise.
FakeV4l2Node UsbCamera(std::vector<uint32_t> formats = {V4L2_PIX_FMT_MJPEG})
{
    FakeV4l2Node node;
    node.Card = "USB Camera";
    node.Driver = "uvcvideo";
    node.Sizes = {kSize, {32, 16}};
    node.Current = kSize;
    node.PixelFormats = std::move(formats);
    return node;
}

// An absolute exposure from 3 to 100000 in 100 us units, so 50000 is 5 s.
v4l2_queryctrl ExposureTime()
{
    return ControlQuery(V4L2_CID_EXPOSURE_ABSOLUTE, V4L2_CTRL_TYPE_INTEGER, "Exposure Time, Absolute", 3, 100000);
}

v4l2_queryctrl Brightness()
{
    return ControlQuery(V4L2_CID_BRIGHTNESS, V4L2_CTRL_TYPE_INTEGER, "Brightness", 0, 255);
}

class UsbCameraTest : public testing::Test {
protected:
    // Tests that need other timeouts call Install again with their own options.
    UsbCameraTest() { Install({.FrameTimeoutMs = kNeverTimesOut, .UnplugCheckMs = 1000}); }

    void Install(TV4l2Options options)
    {
        // The current capture is destroyed before the new one is built.
        capture_.reset();
        capture_.emplace(std::make_unique<TV4l2DriverList>(io_, options),
                         [this](QDialog& dialog) { return answer_(dialog); });
    }

    HWND NewWindow() { return capCreateCaptureWindowA(nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 1, 1, &parent_, 1); }

    // A window previewing the camera `setup` at /dev/video0 into the frame recorder.
    HWND Previewing(FakeV4l2Node setup)
    {
        // node_ points at the stored fake node, so a test can change the camera while it is in
        // use.
        node_ = &io_->AddNode("/dev/video0", std::move(setup));
        const HWND window = NewWindow();
        EXPECT_TRUE(capDriverConnect(window, 0));
        EXPECT_TRUE(capSetCallbackOnFrame(window, &FrameRecorder::Callback));
        EXPECT_TRUE(capPreview(window, true));
        return window;
    }

    // Another program opens the camera and sets its format as it stands: 0 or the error.
    int OtherProgramSetsTheFormat(int& fd)
    {
        // The file descriptor is opened only when fd is negative, so a test can call again with
        // the same one; the caller closes it.
        if (fd < 0)
            fd = io_->Open("/dev/video0", O_RDWR);
        v4l2_format format{};
        format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        io_->Ioctl(fd, VIDIOC_G_FMT, &format);
        // G_FMT then S_FMT with the same format, returning the errno of a failed set, for example
        // EBUSY while this program is streaming.
        return io_->Ioctl(fd, VIDIOC_S_FMT, &format) == 0 ? 0 : errno;
    }

    const std::shared_ptr<FakeV4l2Io> io_ = std::make_shared<FakeV4l2Io>();
    std::function<int(QDialog&)> answer_ = [](QDialog&) { return int(QDialog::Rejected); };
    std::optional<InstalledCapture> capture_;
    MessageRecorder messages_;
    FrameRecorder frames_;
    QWidget parent_;
    // Null until Previewing, or the test itself, adds a node.
    FakeV4l2Node* node_ = nullptr;
};

TEST_F(UsbCameraTest, YuyvWithPaddedRowsAndOtherBufferCountsPlaysThrough)
{
    FakeV4l2Node setup = UsbCamera({V4L2_PIX_FMT_YUYV});
    setup.Sizes = {{4, 2}, {8, 2}};
    setup.Current = {4, 2};
    // Eight bytes of padding follow each row of the YUYV buffer.
    setup.RowPadding = 8;
    // The driver grants three buffers, and streaming has to work with three rather than four.
    setup.GrantedBuffers = 3;
    const HWND window = Previewing(setup);
    EXPECT_EQ(node_->Buffers.size(), 3u);
    EXPECT_EQ(node_->TryFormats, 0) << "libv4lconvert chose from the sizes listed";

    ASSERT_TRUE(node_->FillBuffer(GreyYuyv({10, 20, 30, 40, 50, 60, 70, 80}, 4, 8)));
    PumpEvents();
    ASSERT_EQ(frames_.Frames.size(), 1u);
    const std::vector<uint8_t>& bytes = frames_.Frames[0].Bytes;
    // Four BGR pixels make 12 bytes a row, already a multiple of 4: bytes[0] is the bottom row's
    // first luma 50, bytes[9] its fourth (80), bytes[12] the top row's first (10).
    ASSERT_EQ(bytes.size(), 24u);  // two rows of 12 bytes, bottom row first
    EXPECT_EQ(bytes[0], 50);
    EXPECT_EQ(bytes[9], 80);
    EXPECT_EQ(bytes[12], 10);

    // A new size needs the buffers given back (unmapped before REQBUFS 0) first.
    answer_ = [](QDialog& dialog) {
        // Index 1 is 8 x 2, the second of the sizes listed.
        dialog.findChild<QComboBox*>("frameSize")->setCurrentIndex(1);
        return int(QDialog::Accepted);
    };
    ASSERT_TRUE(capDlgVideoFormat(window));
    EXPECT_EQ(node_->Current, (TFrameSize{8, 2}));
    EXPECT_EQ(node_->StreamOns, 2);
    EXPECT_TRUE(messages_.Warnings.empty());
}

TEST_F(UsbCameraTest, ANodeWhoseFramesCannotBeConvertedIsRefusedNamingItsFormat)
{
    // With "uvcvideo" libv4lconvert picks from its own list, otherwise it asks the
    // driver; either way it names a format it cannot convert.
    for (const char* driver : {"uvcvideo", "tc358743"}) {
        SCOPED_TRACE(driver);
        messages_.Warnings.clear();
        FakeV4l2Node setup = UsbCamera({V4L2_PIX_FMT_H264});
        setup.Card = "HDMI Grabber";
        setup.Driver = driver;
        io_->AddNode("/dev/video0", setup);
        const HWND window = NewWindow();
        // H264 is the node's only format, so connecting is refused with a warning naming the card
        // and the format, and the node is closed again.
        EXPECT_FALSE(capDriverConnect(window, 0));
        EXPECT_EQ(messages_.Warnings,
                  (std::vector<std::string>{"The capture device \"HDMI Grabber\" delivers H264 "
                                            "frames, which cannot be converted for display. "
                                            "Choose another capture device."}));
        EXPECT_EQ(io_->OpenCount(), 0);
        // Each driver's case gets its own window.
        DestroyWindow(window);
    }
}

TEST_F(UsbCameraTest, FramesThatKeepFailingToConvertStopCaptureWithOneWarning)
{
    const HWND window = Previewing(UsbCamera());
    // Bytes that end in the JPEG end marker but hold no image, so each frame fails to convert.
    const std::vector<uint8_t> notJpeg = {1, 2, 3, 4, 5, 6, 0xFF, 0xD9};
    // The loop also stops once the node stops streaming, so frames are not fed after capture has
    // given up.
    for (int frame = 0; frame < 12 && node_->Streaming; ++frame) {
        ASSERT_TRUE(node_->FillBuffer(notJpeg));
        PumpEvents();
    }
    EXPECT_TRUE(frames_.Frames.empty());
    EXPECT_EQ(messages_.Warnings,
              (std::vector<std::string>{"The capture device \"USB Camera\" delivers MJPG frames "
                                        "that cannot be converted. Capture has stopped."}));
    EXPECT_FALSE(CaptureWindowState(window)->Connected);
}

TEST_F(UsbCameraTest, TheFormatDialogOffersOnlySizesOfFormatsThatConvert)
{
    FakeV4l2Node setup = UsbCamera({V4L2_PIX_FMT_H264, V4L2_PIX_FMT_MJPEG});
    // The H264 sizes include 1920 x 1080, which must not be offered because H264 cannot be
    // converted; only the MJPEG sizes remain.
    setup.SizesOf = {{V4L2_PIX_FMT_H264, {{1920, 1080}, {16, 16}}}};
    setup.Format = V4L2_PIX_FMT_MJPEG;
    const HWND window = Previewing(setup);
    QStringList offered;
    answer_ = [&](QDialog& dialog) {
        auto* sizes = dialog.findChild<QComboBox*>("frameSize");
        for (int i = 0; i < sizes->count(); ++i)
            offered << sizes->itemText(i);
        return int(QDialog::Rejected);
    };
    ASSERT_TRUE(capDlgVideoFormat(window));
    EXPECT_EQ(offered, QStringList({"16 x 16", "32 x 16"}));
}

TEST_F(UsbCameraTest, AnUnpluggedCameraIsToldFromAFaultyOne)
{
    // Pulled out, a USB camera first fails with EIO while its node still answers;
    // ENODEV and the node's removal follow a little later.
    Install({.FrameTimeoutMs = kNeverTimesOut, .UnplugCheckMs = 50});
    for (const bool vanishes : {true, false}) {
        SCOPED_TRACE(vanishes);
        messages_.Warnings.clear();
        const HWND window = Previewing(UsbCamera({V4L2_PIX_FMT_YUYV}));
        node_->BeginUnplug();
        PumpEvents();
        EXPECT_GE(node_->EioDequeues, 1);
        if (vanishes)
            node_->Vanish();
        ASSERT_TRUE(PumpUntil([&] { return !messages_.Warnings.empty(); }));
        PumpEvents();
        EXPECT_EQ(messages_.Warnings, (std::vector<std::string>{vanishes ? kCaptureDeviceLost : kCaptureDeviceError}));
        EXPECT_FALSE(CaptureWindowState(window)->Connected);
        EXPECT_EQ(io_->OpenCount(), 0);
        DestroyWindow(window);
    }
}

TEST_F(UsbCameraTest, CutOffJpegFramesAreDroppedAndCountedAndPaddedOnesShown)
{
    const HWND window = Previewing(UsbCamera());
    const std::vector<uint8_t> jpeg = JpegBytes(TwoToneImage(kSize, 200, 40));
    ASSERT_GT(jpeg.size(), 100u);
    // Cuts at a third, at nine tenths, and one byte short of the end: each is expected to count as
    // damaged and show nothing.
    for (const size_t kept : {jpeg.size() / 3, jpeg.size() * 9 / 10, jpeg.size() - 1}) {
        ASSERT_TRUE(node_->FillBuffer(std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + kept)));
        PumpEvents();
    }
    EXPECT_TRUE(frames_.Frames.empty());
    EXPECT_EQ(CaptureWindowState(window)->DamagedFrames, 3u);

    // Drivers may pad a frame with zeros after its end marker.
    std::vector<uint8_t> padded = jpeg;
    // One hundred zero bytes after the end marker must not stop the frame from being shown.
    padded.resize(jpeg.size() + 100, 0);
    ASSERT_TRUE(node_->FillBuffer(padded));
    PumpEvents();
    ASSERT_EQ(frames_.Frames.size(), 1u);
    const std::vector<uint8_t>& bytes = frames_.Frames[0].Bytes;
    // The JPEG is lossy, so the two tones are allowed 3 levels of error.
    EXPECT_NEAR(bytes.front(), 40, 3) << "the bottom row comes first";
    EXPECT_NEAR(bytes.back(), 200, 3);
    EXPECT_TRUE(messages_.Warnings.empty());
}

TEST_F(UsbCameraTest, TheCameraCapturesAtTheSlowestOfferedRateThatKeepsUpWithThePreview)
{
    FakeV4l2Node setup = UsbCamera();
    // The camera starts at 1/15 s; each case must move it to the interval its preview rate asks
    // for.
    setup.Intervals = {{1, 30}, {1, 15}, {1, 5}, {1, 1}};
    setup.Interval = {1, 15};
    node_ = &io_->AddNode("/dev/video0", setup);
    const HWND window = NewWindow();
    ASSERT_TRUE(capDriverConnect(window, 0));
    ASSERT_TRUE(capSetCallbackOnFrame(window, &FrameRecorder::Callback));
    struct TCase {
        uint16_t previewMs;
        v4l2_fract interval;
        double deliveredSeconds;  // the frames the preview rate lets through
    };
    // 1000 / 30 = 33 ms: 1/30 s keeps up with it. Nothing keeps up with 10 ms: the fastest.
    // At 333 ms every second frame of 200 ms passes; at 5000 ms every fifth of 1 s.
    for (const TCase& test : {TCase{33, {1, 30}, 1.0 / 30}, TCase{66, {1, 15}, 1.0 / 15}, TCase{200, {1, 5}, 0.2},
                              TCase{333, {1, 5}, 0.4}, TCase{5000, {1, 1}, 5}, TCase{10, {1, 30}, 1.0 / 30}}) {
        SCOPED_TRACE(test.previewMs);
        // Preview is stopped before the rate is changed and started again, so each case begins a
        // stream at its own interval.
        ASSERT_TRUE(capPreview(window, false));
        ASSERT_TRUE(capPreviewRate(window, test.previewMs));
        ASSERT_TRUE(capPreview(window, true));
        EXPECT_EQ(node_->Interval.numerator, test.interval.numerator);
        EXPECT_EQ(node_->Interval.denominator, test.interval.denominator);
        // The delivered interval is the granted one times the frames skipped: at 333 ms, 1/5 s
        // frames pass every second one, 0.4 s.
        EXPECT_NEAR(capGetFrameInterval(window), test.deliveredSeconds, 1e-12);
    }
    // A new rate while previewing restarts the stream at the new interval.
    const int starts = node_->StreamOns;
    // The last case left the camera at 1/30 s for 10 ms; 200 ms moves it to 1/5 s and restarts the
    // stream once.
    ASSERT_TRUE(capPreviewRate(window, 200));
    EXPECT_EQ(node_->Interval.denominator, 5u);
    EXPECT_EQ(node_->StreamOns, starts + 1);
    ASSERT_TRUE(capPreviewRate(window, 200));
    EXPECT_EQ(node_->StreamOns, starts + 1) << "the same rate again changes nothing";
    ASSERT_TRUE(node_->FillBuffer(JpegBytes(TwoToneImage(kSize, 90, 90))));
    PumpEvents();
    EXPECT_EQ(frames_.Frames.size(), 1u);
    EXPECT_TRUE(messages_.Warnings.empty());
}

TEST_F(UsbCameraTest, TheSilenceAllowedGrowsWithTheFrameIntervalAndTheExposure)
{
    // No frame timeout of its own: the silence allowed must come from the interval or the
    // exposure, against a 300 ms unplug check.
    Install({.FrameTimeoutMs = 0, .UnplugCheckMs = 300});
    struct TCase {
        const char* name;
        std::vector<v4l2_fract> intervals;
        std::optional<int32_t> exposure;  // 100 us units
        bool warned;
        uint32_t exposureId = V4L2_CID_EXPOSURE_ABSOLUTE;
    };
    for (const TCase& test :
         {TCase{"2 s frames", {{2, 1}}, std::nullopt, false}, TCase{"5 s exposure", {}, 50000, false},
          TCase{"5 s exposure, plain control", {}, 50000, false, V4L2_CID_EXPOSURE},
          TCase{"neither", {}, std::nullopt, true}}) {
        SCOPED_TRACE(test.name);
        messages_.Warnings.clear();
        FakeV4l2Node setup = UsbCamera();
        setup.Intervals = test.intervals;
        // The current interval is 1 s, but only the 2 s case lists an interval to choose from.
        setup.Interval = {1, 1};
        if (test.exposure) {
            setup.Controls = {ExposureTime()};
            // The same exposure is also tried under V4L2_CID_EXPOSURE, so either control can
            // lengthen the silence allowed.
            setup.Controls[0].id = test.exposureId;
            setup.Values = {{test.exposureId, *test.exposure}};
        }
        const HWND window = Previewing(setup);
        PumpEvents();
        PumpEvents();
        EXPECT_EQ(!messages_.Warnings.empty(), test.warned);
        DestroyWindow(window);
    }
}

TEST_F(UsbCameraTest, TheSourceDialogFollowsTheCamerasAutomaticAndManualControls)
{
    FakeV4l2Node setup = UsbCamera();
    setup.Controls = {
        ControlQuery(V4L2_CID_EXPOSURE_AUTO, V4L2_CTRL_TYPE_MENU, "Auto Exposure", 0, 3, V4L2_CTRL_FLAG_UPDATE),
        ExposureTime()};
    // Entries 0 and 2 have empty names, so the mode list offers only 1 and 3, and the tests pick
    // them with findData by value, not by position.
    setup.MenuNames = {{V4L2_CID_EXPOSURE_AUTO, {"", "Manual Mode", "", "Aperture Priority Mode"}}};
    setup.Values = {{V4L2_CID_EXPOSURE_AUTO, 3}, {V4L2_CID_EXPOSURE_ABSOLUTE, 156}};
    // Ties the exposure time to the mode: in these tests a time is refused while the mode is not
    // 1, and going back to mode 3 reads 300.
    setup.AutoPairs = {{V4L2_CID_EXPOSURE_AUTO, 1, V4L2_CID_EXPOSURE_ABSOLUTE, 300}};
    const HWND window = Previewing(setup);

    answer_ = [](QDialog& dialog) {
        auto* mode = dialog.findChild<QComboBox*>(QString("control%1").arg(V4L2_CID_EXPOSURE_AUTO));
        auto* time = dialog.findChild<QWidget*>(QString("control%1").arg(V4L2_CID_EXPOSURE_ABSOLUTE));
        auto* timeValue = time->findChild<QSpinBox*>();
        auto* refusal = dialog.findChild<QLabel*>("refusal");
        EXPECT_FALSE(time->isEnabled()) << "inactive while the exposure is automatic";

        // A value the camera refuses is shown refused, and the editor shows the camera's.
        timeValue->setValue(500);
        EXPECT_FALSE(refusal->isHidden());
        EXPECT_TRUE(refusal->text().startsWith("\"Exposure Time, Absolute\" was not changed"))
            << refusal->text().toStdString();
        EXPECT_EQ(timeValue->value(), 156);

        // The mode is flagged to update others: every control is read again.
        mode->setCurrentIndex(mode->findData(1));
        EXPECT_TRUE(time->isEnabled());
        timeValue->setValue(500);
        EXPECT_TRUE(refusal->isHidden());
        EXPECT_EQ(timeValue->value(), 500);

        mode->setCurrentIndex(mode->findData(3));
        EXPECT_FALSE(time->isEnabled());
        EXPECT_EQ(timeValue->value(), 300) << "the camera's own exposure";
        return int(QDialog::Accepted);
    };
    ASSERT_TRUE(capDlgVideoSource(window));
    // Accepted, the camera keeps the last state: mode 3 with its own exposure of 300.
    EXPECT_EQ(node_->Values[V4L2_CID_EXPOSURE_AUTO], 3);
    EXPECT_EQ(node_->Values[V4L2_CID_EXPOSURE_ABSOLUTE], 300);
}

// Cancel puts the settings back in the reverse order: the exposure time while the
// exposure is still manual, then the automatic exposure.
TEST_F(UsbCameraTest, CancelInTheSourceDialogUndoesTheLastChangeFirst)
{
    FakeV4l2Node setup = UsbCamera();
    setup.Controls = {
        ControlQuery(V4L2_CID_EXPOSURE_AUTO, V4L2_CTRL_TYPE_MENU, "Auto Exposure", 0, 3, V4L2_CTRL_FLAG_UPDATE),
        ExposureTime()};
    setup.MenuNames = {{V4L2_CID_EXPOSURE_AUTO, {"", "Manual Mode", "", "Aperture Priority Mode"}}};
    // The camera starts in manual mode 1, so the time of 500 is taken before the mode changes to
    // 3.
    setup.Values = {{V4L2_CID_EXPOSURE_AUTO, 1}, {V4L2_CID_EXPOSURE_ABSOLUTE, 156}};
    setup.AutoPairs = {{V4L2_CID_EXPOSURE_AUTO, 1, V4L2_CID_EXPOSURE_ABSOLUTE, 300}};
    const HWND window = Previewing(setup);
    answer_ = [](QDialog& dialog) {
        auto* mode = dialog.findChild<QComboBox*>(QString("control%1").arg(V4L2_CID_EXPOSURE_AUTO));
        auto* time = dialog.findChild<QWidget*>(QString("control%1").arg(V4L2_CID_EXPOSURE_ABSOLUTE));
        time->findChild<QSpinBox*>()->setValue(500);
        mode->setCurrentIndex(mode->findData(3));
        dialog.reject();
        return int(QDialog::Rejected);
    };
    ASSERT_TRUE(capDlgVideoSource(window));
    // Two writes for the changes, then two for Cancel: mode back to 1 first, which makes the time
    // writable again, then 156.
    EXPECT_EQ(node_->SetControls,
              (std::vector<uint32_t>{V4L2_CID_EXPOSURE_ABSOLUTE, V4L2_CID_EXPOSURE_AUTO, V4L2_CID_EXPOSURE_AUTO,
                                     V4L2_CID_EXPOSURE_ABSOLUTE}));
    EXPECT_EQ(node_->Values[V4L2_CID_EXPOSURE_AUTO], 1);
    EXPECT_EQ(node_->Values[V4L2_CID_EXPOSURE_ABSOLUTE], 156);
    EXPECT_TRUE(messages_.Warnings.empty());
}

// A value the camera no longer takes when Cancel puts it back (its range changed
// meanwhile) is told after the dialog has closed.
TEST_F(UsbCameraTest, ARefusalWhileCancelPutsTheSettingsBackIsShown)
{
    FakeV4l2Node setup = UsbCamera();
    setup.Controls = {Brightness()};
    setup.Values = {{V4L2_CID_BRIGHTNESS, 20}};
    const HWND window = Previewing(setup);
    answer_ = [this](QDialog& dialog) {
        auto* editor = dialog.findChild<QWidget*>(QString("control%1").arg(V4L2_CID_BRIGHTNESS));
        editor->findChild<QSpinBox*>()->setValue(90);
        // Raising the minimum to 50 makes the fake refuse the old value of 20 when Cancel writes
        // it back.
        node_->Controls[0].minimum = 50;
        dialog.reject();
        EXPECT_TRUE(messages_.Warnings.empty()) << "not while the dialog is open";
        return int(QDialog::Rejected);
    };
    ASSERT_TRUE(capDlgVideoSource(window));
    ASSERT_EQ(messages_.Warnings.size(), 1u);
    EXPECT_NE(messages_.Warnings[0].find("\"Brightness\" was not changed"), std::string::npos) << messages_.Warnings[0];
    // The refused restore leaves the camera at 90, and capture goes on.
    EXPECT_EQ(node_->Values[V4L2_CID_BRIGHTNESS], 90);
    EXPECT_TRUE(CaptureWindowState(window)->Streaming);
}

// Another program holds the camera: connecting (when the format must change) or
// starting the preview names the camera and says so.
TEST_F(UsbCameraTest, ACameraHeldByAnotherProgramIsNamedAsBusy)
{
    for (const bool formatChanges : {true, false}) {
        SCOPED_TRACE(formatChanges);
        messages_.Warnings.clear();
        FakeV4l2Node setup = UsbCamera({V4L2_PIX_FMT_H264, V4L2_PIX_FMT_YUYV});
        // With H264 current, connecting must switch the camera to YUYV, which the holding program
        // blocks; with YUYV already current, connecting needs no change and starting the preview
        // fails instead.
        setup.Format = formatChanges ? V4L2_PIX_FMT_H264 : V4L2_PIX_FMT_YUYV;
        node_ = &io_->AddNode("/dev/video0", setup);
        // A negative descriptor makes the helper open the node for the other program.
        int other = -1;
        ASSERT_EQ(OtherProgramSetsTheFormat(other), 0);
        const HWND window = NewWindow();
        // Connecting succeeds only when the format needs no change.
        EXPECT_EQ(capDriverConnect(window, 0), !formatChanges);
        if (!formatChanges) {
            EXPECT_FALSE(capPreview(window, true));
        }
        EXPECT_EQ(messages_.Warnings, (std::vector<std::string>{CaptureDeviceBusy("USB Camera")}));
        EXPECT_FALSE(CaptureWindowState(window)->Connected);
        io_->Close(other);
        DestroyWindow(window);
    }
}

// Connected without preview, the camera is left free for other programs, also
// after the program set its format.
TEST_F(UsbCameraTest, WithoutPreviewAConnectedCameraIsFreeForOtherPrograms)
{
    FakeV4l2Node setup = UsbCamera({V4L2_PIX_FMT_H264, V4L2_PIX_FMT_YUYV});
    setup.Format = V4L2_PIX_FMT_H264;
    node_ = &io_->AddNode("/dev/video0", setup);
    const HWND window = NewWindow();
    ASSERT_TRUE(capDriverConnect(window, 0));
    // Connecting switches the camera from H264 once, yet leaves it free: the other program's set
    // still succeeds afterwards.
    EXPECT_EQ(node_->SetFormats, 1);
    int other = -1;
    EXPECT_EQ(OtherProgramSetsTheFormat(other), 0);
    io_->Close(other);
    other = -1;

    ASSERT_TRUE(capPreview(window, true));
    // While previewing, the other program's format change fails with EBUSY.
    EXPECT_EQ(OtherProgramSetsTheFormat(other), EBUSY);
    ASSERT_TRUE(capPreview(window, false));
    // Stopping the preview unmaps and frees every buffer, which frees the camera for the other
    // program again.
    EXPECT_EQ(node_->Mapped, 0);
    EXPECT_TRUE(node_->Buffers.empty());
    EXPECT_EQ(OtherProgramSetsTheFormat(other), 0);
    io_->Close(other);
    EXPECT_TRUE(messages_.Warnings.empty());
}

// A node the user may not open is listed, but cannot be chosen, and says why.
TEST_F(UsbCameraTest, ANodeTheUserMayNotOpenIsListedWithTheReason)
{
    FakeV4l2Node forbidden = UsbCamera();
    // Opening fails with EACCES, so the card name cannot be read and the node is listed under its
    // path.
    forbidden.OpenError = EACCES;
    io_->AddNode("/dev/video0", forbidden);
    io_->AddNode("/dev/video2", UsbCamera());
    char name[80];
    char version[80];
    ASSERT_TRUE(capGetDriverDescriptionA(0, name, sizeof name, version, sizeof version));
    EXPECT_STREQ(name, "/dev/video0");
    EXPECT_EQ(capGetDriverRefusal(0), CaptureDeviceForbidden("/dev/video0"));
    EXPECT_NE(capGetDriverRefusal(0).find("video"), std::string::npos);
    ASSERT_TRUE(capGetDriverDescriptionA(1, name, sizeof name, version, sizeof version));
    EXPECT_STREQ(name, "USB Camera");
    // A node that opens has no refusal.
    EXPECT_EQ(capGetDriverRefusal(1), "");

    const HWND window = NewWindow();
    EXPECT_FALSE(capDriverConnect(window, 0));
    EXPECT_EQ(messages_.Warnings, (std::vector<std::string>{CaptureDeviceForbidden("/dev/video0")}));
    // Index 1 is the camera at /dev/video2, which can be connected.
    EXPECT_TRUE(capDriverConnect(window, 1));
}
}  // namespace

// A webcam that tells no USB speed and offers MJPEG and YUYV at three sizes: at
// each size the camera captures in the format with the fastest frame rate
// there, MJPEG where YUYV is slower, the one libv4lconvert picks where both are
// as fast.
TEST_F(UsbCameraTest, TheDefaultFormatIsTheFastestAtTheChosenSize)
{
    struct TCase {
        TFrameSize size;
        uint32_t format;
        uint32_t fps;
    };
    // node_ is set before the window exists, so the loop below can read what the dialog did to the
    // camera.
    node_ = &io_->AddNode("/dev/video0", UsbWebcam());
    const HWND window = NewWindow();
    ASSERT_TRUE(capDriverConnect(window, 0));
    for (const TCase& c : {TCase{{1920, 1080}, V4L2_PIX_FMT_MJPEG, 30}, TCase{{1280, 720}, V4L2_PIX_FMT_MJPEG, 30},
                           TCase{{640, 480}, V4L2_PIX_FMT_YUYV, 30}}) {
        SCOPED_TRACE(c.size.Width);
        answer_ = [&](QDialog& dialog) {
            auto* sizes = dialog.findChild<QComboBox*>("frameSize");
            sizes->setCurrentIndex(sizes->findText(QString("%1 x %2").arg(c.size.Width).arg(c.size.Height)));
            return int(QDialog::Accepted);
        };
        ASSERT_TRUE(capDlgVideoFormat(window));
        EXPECT_EQ(node_->Current, c.size);
        EXPECT_EQ(node_->CurrentFormat(), c.format);
        // The preview is started to see which interval the chosen format gets.
        ASSERT_TRUE(capPreview(window, true));
        EXPECT_EQ(node_->Interval.denominator, c.fps);
        ASSERT_TRUE(capPreview(window, false));
    }
    // Connected afresh at 1920 x 1080 in YUYV, as another program left it.
    ASSERT_TRUE(capDriverDisconnect(window));
    node_->Format = V4L2_PIX_FMT_YUYV;
    node_->Current = {1920, 1080};
    ASSERT_TRUE(capDriverConnect(window, 0));
    // A fresh connect at 1920 x 1080 moves the camera from YUYV to the faster MJPEG.
    EXPECT_EQ(node_->CurrentFormat(), uint32_t(V4L2_PIX_FMT_MJPEG));
    EXPECT_TRUE(messages_.Warnings.empty());
    DestroyWindow(window);
}

// The dialog lists the formats of the size chosen with their fastest rates; the
// format the user picks is kept for that camera and put back when it is
// connected again, unless the camera no longer offers it.
TEST_F(UsbCameraTest, TheChosenFormatIsListedKeptAndReapplied)
{
    std::map<std::string, std::string> kept;
    // A format memory kept in a local map; the lambdas hold it by reference.
    SetCaptureFormatMemory({[&](const std::string& camera) { return kept[camera]; },
                            [&](const std::string& camera, const std::string& format) { kept[camera] = format; }});
    node_ = &io_->AddNode("/dev/video0", UsbWebcam());
    const HWND window = NewWindow();
    ASSERT_TRUE(capDriverConnect(window, 0));
    QStringList listed;
    answer_ = [&](QDialog& dialog) {
        auto* sizes = dialog.findChild<QComboBox*>("frameSize");
        sizes->setCurrentIndex(sizes->findText("1920 x 1080"));
        auto* formats = dialog.findChild<QComboBox*>("pixelFormat");
        for (int i = 0; i < formats->count(); ++i)
            listed << formats->itemText(i);
        // Index 1 is YUYV, the second listed, at up to 5 frames/s against MJPEG's 30.
        formats->setCurrentIndex(1);
        return int(QDialog::Accepted);
    };
    ASSERT_TRUE(capDlgVideoFormat(window));
    EXPECT_EQ(listed, QStringList({"MJPG, up to 30 frames/s", "YUYV, up to 5 frames/s"}));
    EXPECT_EQ(node_->CurrentFormat(), uint32_t(V4L2_PIX_FMT_YUYV));
    // The camera is kept under its card name with "@" and its bus, and the format as size and
    // fourcc.
    EXPECT_EQ(kept, (std::map<std::string, std::string>{{"HD Webcam @ platform:fake", "1920x1080 YUYV"}}));

    for (const bool stillOffered : {true, false}) {
        SCOPED_TRACE(stillOffered);
        ASSERT_TRUE(capDriverDisconnect(window));
        // Each reconnect starts from MJPEG at 640 x 480, as another program might leave it.
        node_->Format = V4L2_PIX_FMT_MJPEG;
        node_->Current = {640, 480};
        if (!stillOffered)
            node_->PixelFormats = {V4L2_PIX_FMT_MJPEG};
        ASSERT_TRUE(capDriverConnect(window, 0));
        EXPECT_EQ(node_->CurrentFormat(), stillOffered ? uint32_t(V4L2_PIX_FMT_YUYV) : uint32_t(V4L2_PIX_FMT_MJPEG));
        EXPECT_EQ(node_->Current, (stillOffered ? TFrameSize{1920, 1080} : TFrameSize{640, 480}));
    }
    // The installed memory refers to the local map, so it is cleared before the map goes out of
    // scope.
    SetCaptureFormatMemory({});
    DestroyWindow(window);
}

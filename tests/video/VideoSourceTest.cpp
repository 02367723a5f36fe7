// SPDX-License-Identifier: GPL-3.0-or-later
#include <QImage>

#include "platform/capture/CaptureWindowState.h"
#include "platform/capture/TCaptureWindow.h"
#include "tests/video/VideoFormFixture.h"

namespace {

constexpr char kNoDrivers[] = "No video for windows compatible capture \r\ndrivers installed. Switching to test mode.";
constexpr char kCannotConnect[] = "Can't connect to capture driver...";

class VideoSource : public VideoFormFixture {
protected:
    // A 6 x 4 test bitmap in the temporary folder, named by General/TestFile.
    void UseTestBitmap(QImage::Format format = QImage::Format_RGB888)
    {
        QImage image(6, 4, QImage::Format_RGB888);
        image.fill(QColor(10, 20, 30));
        const std::string path = Path("test.bmp");
        ASSERT_TRUE(image.convertToFormat(format).save(QString::fromStdString(path), "BMP"));
        WriteIniString("General", "TestFile", path);
    }

    std::vector<TCaptureWindow*> CaptureWindows() const
    {
        std::vector<TCaptureWindow*> windows;
        for (QObject* child : form->children())
            if (auto* window = dynamic_cast<TCaptureWindow*>(child))
                windows.push_back(window);
        return windows;
    }
    QWidget* CaptureWindow() const { return CaptureWindows().at(0); }

    std::vector<std::string> Captions() const
    {
        std::vector<std::string> captions;
        for (QAction* item : DriverItems())
            captions.push_back(item->text().toStdString());
        return captions;
    }

    std::vector<int> CheckedTags() const
    {
        std::vector<int> tags;
        for (QAction* item : DriverItems())
            if (item->isChecked())
                tags.push_back(item->data().toInt());
        return tags;
    }

    // Offers one frame at the current fake time; true when it reached the pipeline.
    bool Deliver(TFakeCaptureDriver& driver)
    {
        return driver.DeliverFrame([](int32_t, int32_t) { return TFakePixel{1, 2, 3}; });
    }
};

TEST_F(VideoSource, OneDriverAtIndexZeroIsListedConnectedAndChecked)
{
    TFakeDriverSetup setup;
    setup.Name = "USB Camera";
    setup.Version = "uvcvideo 6.1.0";
    setup.Width = 64;
    setup.Height = 48;
    capture->AddDriver(0, setup);
    form->ConnectSource(menu.get());

    EXPECT_EQ(Captions(), std::vector<std::string>{"USB Camera, uvcvideo 6.1.0"});
    EXPECT_EQ(CheckedTags(), std::vector<int>{0});
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(menu->menuAction()->isEnabled());
    EXPECT_TRUE(source->isEnabled());
    EXPECT_TRUE(format->isEnabled());
    EXPECT_FALSE(overlay->isEnabled());
    EXPECT_EQ(form->FrameBitmap().Width(), 64);
    EXPECT_EQ(form->FrameBitmap().Height(), 48);
    EXPECT_FALSE(capture->Driver(0)->Streaming()) << "preview is off";

    // Running it again neither duplicates the items nor makes a second window.
    form->ConnectSource(menu.get());
    form->ConnectSource(menu.get());
    EXPECT_EQ(DriverItems().size(), 1u);
    EXPECT_EQ(CaptureWindows().size(), 1u);
}

TEST_F(VideoSource, DriversAtTwoAndFiveOnlyFailToConnectUntilOneIsChosen)
{
    TFakeDriverSetup five;
    five.Name = "Five";
    five.HasOverlay = true;
    five.HasSourceDialog = false;
    capture->AddDriver(2);
    capture->AddDriver(5, five);
    capture->AddDriver(10);  // never listed
    form->ConnectSource(menu.get());

    ASSERT_EQ(DriverItems().size(), 2u);
    EXPECT_EQ(DriverItems()[0]->data().toInt(), 2);
    EXPECT_EQ(DriverItems()[1]->data().toInt(), 5);
    EXPECT_TRUE(CheckedTags().empty());
    EXPECT_EQ(messages, std::vector<std::string>{kCannotConnect});
    for (QAction* item : {preview, overlay, source, format})
        EXPECT_FALSE(item->isEnabled());

    bool hookRan = false;
    form->OnFrame = [&](QObject* sender, TVideoImageForm* f) {
        EXPECT_EQ(sender, form.get());
        EXPECT_EQ(f, form.get());
        hookRan = true;
    };
    form->DriverMenuItemClick(DriverItems()[1]);
    EXPECT_TRUE(hookRan);
    EXPECT_EQ(CheckedTags(), std::vector<int>{5});
    EXPECT_TRUE(overlay->isEnabled());
    EXPECT_TRUE(format->isEnabled());
    EXPECT_FALSE(source->isEnabled());
    EXPECT_FALSE(preview->isEnabled()) << "stays disabled for the rest of the run";
    EXPECT_EQ(messages.size(), 1u);
}

TEST_F(VideoSource, NoDriversSwitchToTestModeOnceAndForAll)
{
    UseTestBitmap();
    form->ConnectSource(menu.get());
    EXPECT_EQ(messages, std::vector<std::string>{kNoDrivers});
    EXPECT_EQ(ReadIniString("General", "TestMode", ""), "1");
    EXPECT_FALSE(menu->menuAction()->isEnabled());
    EXPECT_EQ(form->FrameBitmap().Width(), 6);
    EXPECT_EQ(form->FrameBitmap().Canvas().Pixel(5, 3), (TColor{10, 20, 30}));

    // The next start goes straight to test mode.
    form = std::make_unique<TVideoImageForm>(nullptr, TVideoMenuItems{preview, overlay, source, format});
    VideoImageForm = form.get();
    form->ConnectSource(menu.get());
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_EQ(form->FrameBitmap().Height(), 4);
    EXPECT_TRUE(CaptureWindows().empty());
}

TEST_F(VideoSource, AnEightBitTestBitmapIsShownIn24Bits)
{
    UseTestBitmap(QImage::Format_Indexed8);
    WriteIniString("General", "TestMode", "1");
    form->ConnectSource(menu.get());
    EXPECT_EQ(form->FrameBitmap().Canvas().Pixel(0, 0), (TColor{10, 20, 30}));
}

TEST_F(VideoSource, AMissingTestFileIsAnErrorThatKeepsTheFrame)
{
    WriteIniString("General", "TestMode", "1");
    WriteIniString("General", "TestFile", Path("missing.bmp"));
    form->FrameBitmap().SetSize(3, 3);
    form->FrameBitmap().Canvas().SetPixel(1, 1, clRed);
    EXPECT_THROW(form->ConnectSource(menu.get()), std::runtime_error);
    EXPECT_EQ(form->FrameBitmap().Canvas().Pixel(1, 1), clRed);
    EXPECT_TRUE(menu->menuAction()->isEnabled()) << "the menu is disabled only after a good load";
}

TEST_F(VideoSource, PreviewRateFollowsFramesPerSecond)
{
    TFakeCaptureDriver& driver = capture->AddDriver(0, TFakeDriverSetup{.Width = 4, .Height = 2});
    preview->setChecked(true);
    struct Case {
        const char* framesPerSec;
        int64_t intervalMs;
    };
    // Rates below one frame a second (and text that is no number) run at one.
    for (const Case& c : {Case{"3", 333}, Case{"7", 142}, Case{"0", 1000}, Case{"-4", 1000}, Case{"fast", 200}}) {
        SCOPED_TRACE(c.framesPerSec);
        WriteIniString("General", "FramesPerSec", c.framesPerSec);
        form->ConnectSource(menu.get());
        EXPECT_EQ(CaptureWindowState(form->CaptureWnd)->PreviewRate, c.intervalMs);
        capture->AdvanceClock(100000);
        ASSERT_TRUE(Deliver(driver));
        // A camera that does not tell its own interval: a frame is due once 3/4 of
        // the preview interval has passed.
        capture->AdvanceClock(c.intervalMs / 2);
        EXPECT_FALSE(Deliver(driver));
        capture->AdvanceClock(c.intervalMs / 2);
        EXPECT_TRUE(Deliver(driver));
    }
}

TEST_F(VideoSource, OverlaySizesTheCaptureWindowToTheFrame)
{
    TFakeDriverSetup setup;
    setup.Width = 40;
    setup.Height = 30;
    setup.HasOverlay = true;
    capture->AddDriver(0, setup);
    overlay->setChecked(true);
    form->ConnectSource(menu.get());
    EXPECT_EQ(CaptureWindow()->geometry(), QRect(0, 0, 40, 30));
    overlay->setChecked(false);
    form->ConnectSource(menu.get());
    EXPECT_EQ(CaptureWindow()->geometry(), QRect(0, 0, 1, 1));
}

TEST_F(VideoSource, OverlayWithoutDriverSupportStillRegistersTheCallback)
{
    TFakeCaptureDriver& driver = capture->AddDriver(0, TFakeDriverSetup{.Width = 4, .Height = 2});
    overlay->setChecked(true);
    form->ConnectSource(menu.get());
    EXPECT_FALSE(overlay->isEnabled());
    int frames = 0;
    form->OnFrame = [&](QObject*, TVideoImageForm*) { ++frames; };
    Deliver(driver);
    EXPECT_EQ(frames, 0) << "no preview and no overlay: the device does not stream";
    preview->setChecked(true);
    form->ConnectSource(menu.get());
    EXPECT_TRUE(Deliver(driver));
    EXPECT_EQ(frames, 1);
}

TEST_F(VideoSource, EnteringTestModeStopsAPreviewingCamera)
{
    TFakeCaptureDriver& driver = capture->AddDriver(0, TFakeDriverSetup{.Width = 6, .Height = 4});
    preview->setChecked(true);
    form->ConnectSource(menu.get());
    EXPECT_TRUE(driver.Streaming());

    UseTestBitmap();
    WriteIniString("General", "TestMode", "1");
    form->ConnectSource(menu.get());
    EXPECT_FALSE(Deliver(driver));
    EXPECT_EQ(form->FrameBitmap().Canvas().Pixel(0, 0), (TColor{10, 20, 30}));
}

TEST_F(VideoSource, AnUnpluggedCameraStopsCaptureWithOneWarningAndCanBeChosenAgain)
{
    TFakeCaptureDriver& driver = capture->AddDriver(0, TFakeDriverSetup{.Width = 6, .Height = 4});
    preview->setChecked(true);
    form->ConnectSource(menu.get());
    driver.Unplug();
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_FALSE(Deliver(driver));

    driver.Setup.Present = true;
    form->DriverMenuItemClick(DriverItems().at(0));
    EXPECT_TRUE(driver.Streaming());
    EXPECT_TRUE(Deliver(driver));
    EXPECT_EQ(messages.size(), 1u);
}

TEST_F(VideoSource, DestroyingTheWindowDisconnectsTheDriver)
{
    TFakeCaptureDriver& driver = capture->AddDriver(0, TFakeDriverSetup{.Width = 6, .Height = 4});
    preview->setChecked(true);
    form->ConnectSource(menu.get());
    form.reset();
    EXPECT_FALSE(driver.Connected());
    EXPECT_EQ(driver.Log().back(), "disconnect");
}

}  // namespace

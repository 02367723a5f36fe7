// SPDX-License-Identifier: GPL-3.0-or-later
// Record, Open recording with its recent list, and Save frame, driven through
// the main window.
#include <QAction>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "app/MainFrm.h"
#include "app/RecordingCommands.h"
#include "data/SyntheticExperiment.h"
#include "modes/SearchBrownUnit.h"
#include "platform/capture/FrameLayout.h"
#include "platform/capture/fake/TFakeCapture.h"
#include "platform/capture/recording/FrameConversion.h"
#include "platform/capture/recording/RecordingFile.h"
#include "platform/controls/MessageBox.h"
#include "settings/OptionsFrm.h"
#include "tests/EventPump.h"
#include "tests/SettingsFileScope.h"
#include "video/VideoImageFrm.h"

namespace {

class RecordingCommands : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        previousSink = SetMessageSink([this](const std::string& text, TMessageIcon) { messages.push_back(text); });
    }

    void TearDown() override
    {
        form.reset();
        SetMessageSink(previousSink);
    }

    void Start()
    {
        form = std::make_unique<TMainForm>();
        form->show();
    }

    std::string Path(const QString& name) const { return (dir.path() + "/" + name).toStdString(); }

    // Writes a synthetic 40×30 experiment of `frames` frames with the ffv1 codec and returns the
    // file's full path.
    std::string MakeRecording(const QString& name, int32_t frames)
    {
        TExperimentSetup setup;
        setup.Width = 40;
        setup.Height = 30;
        setup.Frames = frames;
        WriteVideo(Path(name), "ffv1", MakeExperiment(setup));
        return Path(name);
    }

    // dir comes first because settings builds its file path from it. capture is declared before
    // form, so the fake camera is destroyed after the window that uses it.
    QTemporaryDir dir;
    const TSettingsFileScope settings{(dir.path() + "/korvan.ini").toStdString()};
    TFakeCapture capture;
    std::unique_ptr<TMainForm> form;
    std::vector<std::string> messages;
    TMessageSink previousSink;
};

// A grey camera frame with a dark particle at (x, y).
std::vector<uint8_t> GreyFrame(int32_t width, int32_t height, int32_t px, int32_t py)
{
    // A disk of radius 2 (r² ≤ 4) has value 20. The background is 200 + (x + y) % 7, so it is not
    // flat. For the particle at (10, 12): pixel (12, 12) has r² = 4 and value 20; pixel (13, 12)
    // has r² = 9 and value 200 + 25 % 7 = 204.
    std::vector<uint8_t> grey(size_t(width) * size_t(height));
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            grey[size_t(y) * size_t(width) + size_t(x)] =
                uint8_t((x - px) * (x - px) + (y - py) * (y - py) <= 4 ? 20 : 200 + (x + y) % 7);
    return grey;
}

// Copies each grey byte three times, as B, G and R.
std::vector<uint8_t> BgrOf(const std::vector<uint8_t>& grey)
{
    std::vector<uint8_t> bgr;
    for (uint8_t v : grey)
        bgr.insert(bgr.end(), {v, v, v});
    return bgr;
}

TEST_F(RecordingCommands, RecordsTheCameraWhileTrackingAndTheFileGivesBackItsFrames)
{
    constexpr int32_t kWidth = 32, kHeight = 24, kFrames = 8;
    TFakeDriverSetup setup;
    setup.Width = kWidth;
    setup.Height = kHeight;
    TFakeCaptureDriver& camera = capture.AddDriver(0, setup);
    // The mode and frame rate must be in the settings before the form is built.
    WriteIniString("General", "Mode", "SearchBrown");
    WriteIniString("General", "FramesPerSec", "1000");
    Start();
    const std::string file = Path("take.mkv");
    QString offered;
    // Records the name the dialog would offer and answers with the target file.
    form->Recording->RecordDialog = [&](QWidget*, const QString&, const QString& name) {
        offered = name;
        return std::optional(QString::fromStdString(file));
    };
    form->Recording->ToolButtonRecord->click();
    EXPECT_TRUE(form->Recording->ToolButtonRecord->isChecked());
    EXPECT_TRUE(form->Recording->MenuItem_VideoRecord->isChecked());
    EXPECT_TRUE(form->MenuItem_VideoPreview->isChecked()) << "recording turns Preview on";
    EXPECT_TRUE(offered.endsWith(".mkv") && offered.contains("korvan-")) << offered.toStdString();

    std::vector<std::vector<uint8_t>> greys;
    for (int32_t i = 0; i < kFrames; ++i) {
        // The particle moves one pixel right per frame, starting at x = 10.
        greys.push_back(GreyFrame(kWidth, kHeight, 10 + i, 12));
        const std::vector<uint8_t> bgr = BgrOf(greys.back());
        // Each frame carries both the BGR buffer and the raw GREY buffer, whose stride is the
        // width. Timestamps step by 40,000 and the sequence numbers by 1.
        TFakeFrame frame{
            &bgr, {int64_t(i) * 40'000, uint32_t(i)}, &greys.back(), MakeFourCc('G', 'R', 'E', 'Y'), uint32_t(kWidth)};
        ASSERT_TRUE(camera.DeliverReady({frame}));
    }
    const auto* brown = dynamic_cast<const TSearchBrown*>(form->ModeObject());
    ASSERT_NE(brown, nullptr);
    // The track holds one more step than frames delivered: the first step comes when the mode
    // starts.
    EXPECT_EQ(brown->Track.size(), size_t(kFrames + 1)) << "tracking goes on while recording";
    // Waits up to 5000 for the label to count eight frames.
    EXPECT_TRUE(PumpUntil([&] { return form->Recording->LabelRecording->text().contains("кадров 8"); }, 5000))
        << form->Recording->LabelRecording->text().toStdString();
    EXPECT_TRUE(form->Recording->LabelRecording->isVisibleTo(form.get()));

    // Triggering the menu item again stops the recording.
    form->Recording->MenuItem_VideoRecord->trigger();
    EXPECT_FALSE(form->Recording->ToolButtonRecord->isChecked());
    EXPECT_FALSE(form->Recording->LabelRecording->isVisibleTo(form.get()));
    EXPECT_TRUE(messages.empty()) << messages.front();

    const std::unique_ptr<TFrameReader> reader = OpenRecording(file, nullptr);
    // The reader fills a bottom-up BGR frame with padded rows. Row y of the camera frame therefore
    // sits at row kHeight - 1 - y, and its blue byte must equal the grey sample exactly.
    std::vector<uint8_t> frame(FrameBytes({kWidth, kHeight}));
    for (int32_t i = 0; i < kFrames; ++i) {
        ASSERT_EQ(reader->Next(frame.data()), i + 1);
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x)
                ASSERT_EQ(frame[size_t(kHeight - 1 - y) * size_t(FrameStride(kWidth)) + size_t(x) * 3],
                          greys[size_t(i)][size_t(y) * kWidth + size_t(x)])
                    << "frame " << i << " at " << x << ", " << y;
    }
    // Next returns the 1-based frame number and 0 after the last frame.
    EXPECT_EQ(reader->Next(frame.data()), 0);
    EXPECT_EQ(form->Recording->RecentItems.size(), 1) << "a recording made is listed to be opened";
}

TEST_F(RecordingCommands, OpenRecordingPlaysTheFileInTestModeAndListsTheLastFive)
{
    std::vector<std::string> files;
    // Six recordings of three frames each, opened in turn, so the oldest drops off a list of five.
    for (int i = 1; i <= 6; ++i)
        files.push_back(MakeRecording(QString("take%1.mkv").arg(i), 3));
    // A camera is present, yet opening a recording still switches to test mode on that file.
    capture.AddDriver(0);  // a camera at first
    Start();
    for (const std::string& file : files) {
        form->Recording->OpenDialog = [&](QWidget*, const QString&, const QString&) {
            return std::optional(QString::fromStdString(file));
        };
        form->Recording->MenuItem_OpenRecording->trigger();
    }
    EXPECT_EQ(ReadIniString("General", "TestMode", ""), "1");
    EXPECT_EQ(ReadIniString("General", "TestFile", ""), files.back());
    EXPECT_EQ(form->LabelPlayback->text().toStdString(), "Кадр 1 из 3") << "its first frame is shown";
    EXPECT_TRUE(form->ToolButtonPreview->isEnabled());

    // Newest first, five of them, kept across runs; an item opens its file.
    form.reset();
    Start();
    ASSERT_EQ(form->Recording->RecentItems.size(), 5);
    EXPECT_EQ(form->Recording->RecentItems[0]->text().toStdString(), "&1 take6.mkv");
    EXPECT_EQ(form->Recording->RecentItems[4]->text().toStdString(), "&5 take2.mkv");
    EXPECT_TRUE(form->MenuItem_File->actions().contains(form->Recording->RecentItems[4]));
    // Opening item 5 (take2) moves it to the top, and the list stays at five.
    form->Recording->RecentItems[4]->trigger();
    EXPECT_EQ(ReadIniString("General", "TestFile", ""), files[1]);
    EXPECT_EQ(form->Recording->RecentItems[0]->text().toStdString(), "&1 take2.mkv");
    EXPECT_EQ(form->Recording->RecentItems.size(), 5);
    EXPECT_TRUE(messages.empty()) << messages.front();
}

TEST_F(RecordingCommands, SaveFrameWritesTheFrameAndTheViewAsPictures)
{
    // Each pixel gets its own colour, so any flip or shift of the saved frame changes some pixel.
    QImage test(8, 6, QImage::Format_RGB888);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
            test.setPixel(x, y, qRgb(x * 30, y * 40, 77));
    ASSERT_TRUE(test.save(dir.path() + "/test.bmp", "BMP"));
    WriteIniString("General", "TestMode", "1");
    WriteIniString("General", "TestFile", Path("test.bmp"));
    Start();
    form->Recording->SnapshotDialog = [&](QWidget*, const QString&) {
        return std::optional(std::pair(QString::fromStdString(Path("shot.png")), true));
    };
    form->Recording->MenuItem_VideoSnapshot->trigger();
    EXPECT_TRUE(messages.empty());
    const QImage frame(dir.path() + "/shot.png");
    ASSERT_EQ(frame.size(), test.size());
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(frame.pixel(x, y), test.pixel(x, y)) << x << ", " << y;
    // A second picture, with "-вид" added to the name, holds the view at the frame's size.
    EXPECT_EQ(QImage(dir.path() + "/shot-вид.png").size(), test.size());
}

// Save frame writes the frame as the recording delivered it, not as smoothing
// left it: 8-bit frames as PNG, 16-bit ones as 16-bit TIFF keeping every sample.
TEST_F(RecordingCommands, SaveFrameWritesTheDeliveredFrameBeforeSmoothing)
{
    // Horizontal and time smoothing are switched on, so the frame shown differs from the one
    // delivered.
    WriteIniString("General", "HorzMA", "1");
    WriteIniString("General", "HorzMAPeriod", "5");
    WriteIniString("General", "TimeMA", "1");
    const struct {
        const char* Name;
        int32_t Bits;
        const char* Suffix;
    } cases[] = {{"grey8.mkv", 8, ".png"}, {"grey16.mkv", 16, ".tif"}, {"grey16.tif", 16, ".tif"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TExperimentSetup setup;
        setup.Width = 40;
        setup.Height = 30;
        setup.Frames = 3;
        setup.Bits = c.Bits;
        const TExperiment experiment = MakeExperiment(setup);
        if (QString(c.Name).endsWith(".tif"))
            WriteTiffStack(Path(c.Name), experiment);
        else
            WriteVideo(Path(c.Name), "ffv1", experiment);
        WriteIniString("General", "TestMode", "1");
        WriteIniString("General", "TestFile", Path(c.Name));
        form.reset();
        Start();
        ASSERT_TRUE(form->Recording->MenuItem_VideoStepForward->isEnabled());
        // Stepping once makes experiment.Frames[1] the current frame.
        form->Recording->MenuItem_VideoStepForward->trigger();  // frame 2
        const QString base = dir.path() + "/" + QString(c.Name).replace('.', '-');
        form->Recording->SnapshotDialog = [&](QWidget*, const QString& offered) {
            EXPECT_TRUE(offered.endsWith(c.Suffix)) << offered.toStdString();
            return std::optional(std::pair(base + c.Suffix, true));
        };
        form->Recording->MenuItem_VideoSnapshot->trigger();
        ASSERT_TRUE(messages.empty()) << messages.front();
        const QImage shot(base + c.Suffix);
        ASSERT_EQ(shot.size(), QSize(40, 30));
        const std::vector<uint16_t>& delivered = experiment.Frames[1];
        const TBitmap& stored = VideoImageForm->FrameBitmap();
        const auto& first = experiment.Frames[0];
        // For 16-bit input the shown value is the sample shifted right by ShiftFor16Bit of the
        // first frame's maximum and capped at 255. 8-bit input is not shifted.
        const int32_t shift = c.Bits == 8 ? 0 : ShiftFor16Bit(*std::max_element(first.begin(), first.end()));
        int smoothed = 0, different = 0;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) {
                const uint16_t sample = delivered[size_t(y) * 40 + size_t(x)];
                if (c.Bits == 8)
                    different += shot.pixel(x, y) != qRgb(sample, sample, sample);
                else
                    different += reinterpret_cast<const uint16_t*>(shot.constScanLine(y))[x] != sample;
                // Compares the shown bitmap's first channel with the unsmoothed, shifted sample;
                // smoothing must change at least one pixel.
                smoothed += stored.ScanLine(y)[3 * x] != std::min(sample >> shift, 255);
            }
        EXPECT_EQ(different, 0);
        if (c.Bits == 16) {
            EXPECT_EQ(shot.format(), QImage::Format_Grayscale16);
        }
        EXPECT_GT(smoothed, 0) << "the frame shown is smoothed, the one saved is not";
        EXPECT_EQ(QImage(base + "-вид.png").size(), QSize(40, 30));
    }
}

// Ctrl+S pressed on the main window asks where to save the frame: the
// shortcut is the item's alone and reaches it while the window is active.
TEST_F(RecordingCommands, CtrlSOnTheMainWindowAsksWhereToSaveTheFrame)
{
    WriteIniString("General", "TestMode", "1");
    WriteIniString("General", "TestFile", MakeRecording("take.mkv", 3));
    Start();
    // The shortcut reaches the menu item only while the window is active, so the test waits for
    // activation before pressing the keys.
    form->activateWindow();
    ASSERT_TRUE(PumpUntil([&] { return form->isActiveWindow(); }));
    int asked = 0;
    // Returning nullopt cancels, so nothing is written and no message appears.
    form->Recording->SnapshotDialog = [&](QWidget*, const QString&) -> std::optional<std::pair<QString, bool>> {
        ++asked;
        return std::nullopt;
    };
    QTest::keyClick(form.get(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(messages.empty()) << messages.front();
}

}  // namespace

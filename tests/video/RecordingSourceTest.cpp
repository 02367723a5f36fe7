// SPDX-License-Identifier: GPL-3.0-or-later
// Recordings named by the test file play through the image window like a camera.
#include <QDir>
#include <QFile>

#include <cstring>
#include <stdexcept>

#include "tests/EventPump.h"
#include "tests/platform/capture/RecordingTestFiles.h"
#include "tests/video/VideoFormFixture.h"

namespace {

class RecordingSource : public VideoFormFixture {
protected:
    void SetUp() override
    {
        VideoFormFixture::SetUp();
        // Every playback report is appended, repeats included; FramesReported later folds runs of
        // the same frame into one entry.
        form->OnPlayback = [this](const TPlaybackStatus& status) { statuses.push_back(status); };
        // With TestMode 1, ConnectSource opens the file named by General/TestFile instead of a
        // capture driver; SwitchingToACameraAndBack sets it to 0 to reach the camera, then back to
        // 1.
        WriteIniString("General", "TestMode", "1");
        WriteIniString("General", "FramesPerSec", "1000");
        WriteIniString("General", "RecordedRate", "0");  // as fast as the preview rate allows
    }

    // A five-frame FFV1 video, named by General/TestFile.
    std::string UseRecording()
    {
        // The file sits in the fixture's temporary folder, so each test writes its own copy; the
        // path is returned so a test can name it.
        const std::string file = Path("experiment.mkv");
        WriteVideo(file, "ffv1", experiment);
        WriteIniString("General", "TestFile", file);
        return file;
    }

    bool ShowsFrame(size_t index)
    {
        // The expected bytes are built from the same experiment that was written, so a frame only
        // matches if it decoded to exactly those pixels.
        const std::vector<uint8_t> expected = ExpectedFrame(experiment, index);
        const TBitmap& frame = form->FrameBitmap();
        // The size check comes first, so memcmp only runs when both buffers hold expected.size()
        // bytes.
        return size_t(frame.ByteCount()) == expected.size() &&
            std::memcmp(frame.Bits(), expected.data(), expected.size()) == 0;
    }

    // Turns Preview on as the main window does and lets it play until it is off again.
    bool Play()
    {
        // Preview is checked before ConnectSource, as the main window does, and the form unchecks
        // it itself when the last frame is reached; Play returns false if that does not happen
        // within PumpUntil's limit of 10000.
        preview->setChecked(true);
        form->ConnectSource(menu.get());
        return PumpUntil([&] { return !preview->isChecked(); }, 10000);
    }

    // Only adjacent repeats are dropped: reports for frames 1, 1, 2, 2, 2, 3 give 1, 2, 3, while a
    // later return to frame 1 still appears.
    std::vector<int32_t> FramesReported() const
    {
        std::vector<int32_t> frames;
        for (const TPlaybackStatus& status : statuses)
            if (frames.empty() || frames.back() != status.Frame)
                frames.push_back(status.Frame);
        return frames;
    }

    QByteArray Settings() const
    {
        // If the file cannot be opened, readAll gives an empty array, so two reads of a missing
        // file still compare equal.
        QFile file(QString::fromStdString(IniFileName));
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }

    // Five frames, which the playback status counts from 1 and ShowsFrame indexes from 0, so
    // status frame 5 is ShowsFrame(4).
    TExperiment experiment = SmallExperiment(5);
    std::vector<TPlaybackStatus> statuses;
};

TEST_F(RecordingSource, ARecordingInTestModeShowsItsFirstFrameAndPlaysThroughPreview)
{
    UseRecording();
    const QByteArray settings = Settings();
    form->ConnectSource(menu.get());

    EXPECT_TRUE(ShowsFrame(0));
    EXPECT_EQ(form->Playback(), (TPlaybackStatus{true, 1, 5, 0, false}));
    EXPECT_TRUE(menu->menuAction()->isEnabled());
    EXPECT_TRUE(preview->isEnabled());
    // The source, format and overlay items belong to a camera and stay disabled for a recording,
    // while the menu and Preview remain usable.
    for (QAction* item : {source, format, overlay})
        EXPECT_FALSE(item->isEnabled()) << item->text().toStdString();
    EXPECT_TRUE(DriverItems().empty());

    int steps = 0;
    // OnFrame is set only after the first frame is shown, so steps counts frames shown by the two
    // Play calls alone.
    form->OnFrame = [&](QObject*, TVideoImageForm*) { ++steps; };
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        statuses.clear();
        ASSERT_TRUE(Play());
        EXPECT_TRUE(ShowsFrame(4)) << "stops on the last frame";
        EXPECT_EQ(form->Playback(), (TPlaybackStatus{true, 5, 5, 0, false}));
        // The first run goes on from the frame shown; the next one starts again.
        const std::vector<int32_t> expected =
            run == 0 ? std::vector<int32_t>{1, 2, 3, 4, 5} : std::vector<int32_t>{5, 1, 2, 3, 4, 5};
        EXPECT_EQ(FramesReported(), expected);
    }
    // The first run starts on frame 1, already shown, and adds frames 2 to 5, which is 4 steps;
    // the second run starts again at 1 and shows all five.
    EXPECT_EQ(steps, 4 + 5);
    EXPECT_TRUE(messages.empty());
    // The bytes were read before ConnectSource, so any write during connecting or either run shows
    // up here.
    EXPECT_EQ(Settings(), settings) << "playing writes nothing to the settings file";
}

TEST_F(RecordingSource, SwitchingToACameraAndBack)
{
    UseRecording();
    TFakeDriverSetup camera;
    camera.Width = 64;
    camera.Height = 48;
    capture->AddDriver(0, camera);
    form->ConnectSource(menu.get());
    ASSERT_TRUE(form->Playback().Recording);

    // The same ConnectSource call now picks the camera, so the driver connects, one driver item is
    // appended to the menu and Source is enabled.
    WriteIniString("General", "TestMode", "0");
    form->ConnectSource(menu.get());
    EXPECT_FALSE(form->Playback().Recording);
    EXPECT_EQ(DriverItems().size(), 1u);
    EXPECT_TRUE(capture->Driver(0)->Connected());
    EXPECT_EQ(form->FrameBitmap().Width(), 64);
    EXPECT_TRUE(source->isEnabled());

    // Returning to test mode has to disconnect the camera and remove its menu item before the
    // recording reopens at its first frame.
    WriteIniString("General", "TestMode", "1");
    form->ConnectSource(menu.get());
    EXPECT_FALSE(capture->Driver(0)->Connected());
    EXPECT_TRUE(DriverItems().empty());
    EXPECT_TRUE(ShowsFrame(0));
    EXPECT_EQ(form->Playback().Frame, 1);
    EXPECT_FALSE(source->isEnabled());
    ASSERT_TRUE(Play());
    EXPECT_TRUE(ShowsFrame(4));
}

TEST_F(RecordingSource, ABadRecordingIsAnErrorNamingTheFileAndKeepsTheFrame)
{
    const std::string file = Path("broken.avi");
    QFile broken(QString::fromStdString(file));
    broken.open(QIODevice::WriteOnly);
    // The file opens like an AVI container but holds nothing after that, so it cannot be read as a
    // recording.
    broken.write("RIFF....AVI nothing more");
    broken.close();
    WriteIniString("General", "TestFile", file);
    // A 7 x 5 bitmap marks the frame shown before the attempt; the checks after the catch show
    // that the failed open left it and the recording state alone.
    form->FrameBitmap().SetSize(7, 5);
    try {
        form->ConnectSource(menu.get());
        // FAIL returns from the test, so it is only reached if ConnectSource returned without
        // throwing.
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("\"" + file + "\": it is not a recording"), std::string::npos)
            << error.what();
    }
    EXPECT_EQ(form->FrameBitmap().Width(), 7);
    EXPECT_FALSE(form->Playback().Recording);
}

TEST_F(RecordingSource, SkippedFramesAreReportedOnceAtTheEnd)
{
    const std::string folder = Path("frames");
    QDir().mkdir(QString::fromStdString(folder));
    WritePictureFolder(folder, "PNG", experiment);
    // Cutting frame2.png down to 40 bytes leaves one picture unreadable while the folder is still
    // taken as a recording of five frames.
    QFile(QString::fromStdString(folder + "/frame2.png")).resize(40);
    WriteIniString("General", "TestFile", folder);
    form->ConnectSource(menu.get());
    ASSERT_TRUE(Play());
    EXPECT_TRUE(ShowsFrame(4));
    // Playback still ends on the last frame, the skipped frame is counted in the status, and a
    // single message names the folder.
    EXPECT_EQ(form->Playback().Skipped, 1u);
    EXPECT_EQ(
        messages,
        std::vector<std::string>{"1 frame of the recording \"" + folder + "\" could not be read and was skipped."});
}

}  // namespace

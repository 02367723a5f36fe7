// SPDX-License-Identifier: GPL-3.0-or-later
// A recording as the test file: the main window's Preview commands play it and
// the status bar counts its frames.
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QSlider>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

#include "app/MainFrm.h"
#include "app/RecordingCommands.h"
#include "modes/SearchBrownUnit.h"
#include "data/SyntheticExperiment.h"
#include "platform/capture/fake/TFakeCapture.h"
#include "platform/controls/MessageBox.h"
#include "settings/OptionsFrm.h"
#include "tests/EventPump.h"
#include "tests/SettingsFileScope.h"

namespace {

TEST(MainFormRecording, StartsInTestModeWithARecordingAndPlaysItThroughTheToolbarButton)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const TSettingsFileScope settings((dir.path() + "/korvan.ini").toStdString());
    std::vector<std::string> messages;
    const TMessageSink previous =
        SetMessageSink([&](const std::string& text, TMessageIcon) { messages.push_back(text); });
    TFakeCapture capture;
    TExperimentSetup setup;
    setup.Width = 40;
    setup.Height = 30;
    setup.Frames = 4;
    const std::string file = (dir.path() + "/walk.avi").toStdString();
    WriteVideo(file, "ffv1", MakeExperiment(setup));
    WriteIniString("General", "TestMode", "1");
    WriteIniString("General", "TestFile", file);
    WriteIniString("General", "FramesPerSec", "1000");
    WriteIniString("General", "RecordedRate", "0");  // as fast as the preview rate allows

    auto form = std::make_unique<TMainForm>();
    form->show();
    EXPECT_TRUE(form->LabelPlayback->isVisibleTo(form.get()));
    EXPECT_EQ(form->LabelPlayback->text().toStdString(), "Кадр 1 из 4");
    EXPECT_TRUE(form->MenuItem_Video->menuAction()->isEnabled());
    EXPECT_TRUE(form->ToolButtonPreview->isEnabled());
    EXPECT_FALSE(form->MenuItem_VideoSource->isEnabled());
    EXPECT_FALSE(form->MenuItem_VideoFormat->isEnabled());

    form->ToolButtonPreview->click();
    EXPECT_TRUE(form->ToolButtonPreview->isChecked());
    PumpUntil([&] { return !form->MenuItem_VideoPreview->isChecked(); }, 10000);
    EXPECT_EQ(form->LabelPlayback->text().toStdString(), "Кадр 4 из 4");
    EXPECT_FALSE(form->ToolButtonPreview->isChecked()) << "the button follows the end of playback";

    // A still test file hides the counter and disables the video commands again.
    QImage(8, 6, QImage::Format_RGB888).save(dir.path() + "/still.bmp");
    WriteIniString("General", "TestFile", (dir.path() + "/still.bmp").toStdString());
    form->ToolButtonPreview->click();  // reconnects the source
    EXPECT_FALSE(form->LabelPlayback->isVisibleTo(form.get()));
    EXPECT_FALSE(form->ToolButtonPreview->isEnabled());
    EXPECT_TRUE(messages.empty());

    form.reset();
    SetMessageSink(previous);
}

// A short walk of a well-seen particle, small enough to play in a moment.
TExperimentSetup SmallWalk()
{
    TExperimentSetup setup;
    setup.Width = 48;
    setup.Height = 36;
    setup.Frames = 12;
    setup.Diffusion = 0.5;
    setup.ParticleSigma = 2;
    setup.Darkness = 0.8;
    return setup;
}

// A small walk recorded with FFV1 as the test file, tracked by the particle
// search; each test opens the main window on it once it has set what it needs more.
class MainFormWalkRecording : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        const std::string file = (dir_.path() + "/walk.mkv").toStdString();
        WriteVideo(file, "ffv1", MakeExperiment(Setup));
        WriteIniString("General", "TestMode", "1");
        WriteIniString("General", "TestFile", file);
        WriteIniString("General", "Mode", "SearchBrown");
    }

    // The window goes before the settings and the camera it uses.
    void TearDown() override { Form.reset(); }

    void Open()
    {
        Form = std::make_unique<TMainForm>();
        Form->show();
    }

    std::vector<TPoint> Track() const
    {
        const auto* brown = dynamic_cast<const TSearchBrown*>(Form->ModeObject());
        return brown != nullptr ? brown->Track : std::vector<TPoint>();
    }

    const TExperimentSetup Setup = SmallWalk();
    std::unique_ptr<TMainForm> Form;

private:
    QTemporaryDir dir_;
    const TSettingsFileScope settings_{(dir_.path() + "/korvan.ini").toStdString()};
    TFakeCapture capture_;
};

// A replay after the end starts tracking afresh: the second run gives the same
// track as the first, not the first with the second appended.
TEST_F(MainFormWalkRecording, PlayingAgainAfterTheEndStartsTheTrackAfresh)
{
    WriteIniString("General", "FramesPerSec", "1000");
    WriteIniString("General", "RecordedRate", "0");  // as fast as the preview rate allows
    Open();
    const auto playToTheEnd = [&] {
        Form->ToolButtonPreview->click();
        EXPECT_TRUE(PumpUntil([&] { return !Form->MenuItem_VideoPreview->isChecked(); }, 10000));
        return Track();
    };
    const std::vector<TPoint> first = playToTheEnd();
    ASSERT_EQ(first.size(), size_t(Setup.Frames));
    const std::vector<TPoint> second = playToTheEnd();
    ASSERT_EQ(second.size(), first.size()) << "the replay appended to the old track";
    for (size_t i = 0; i < first.size(); ++i)
        EXPECT_TRUE(second[i].x == first[i].x && second[i].y == first[i].y) << "step " << i;
}

// While paused the user steps and seeks: a step forward goes on tracking, a
// seek (the slider, a step back) starts the track afresh on the frame shown.
TEST_F(MainFormWalkRecording, StepsContinueTheTrackAndSeeksStartItAfresh)
{
    Open();
    TRecordingCommands& commands = *Form->Recording;
    EXPECT_TRUE(commands.SliderPlayback->isVisibleTo(Form.get()));
    EXPECT_TRUE(commands.SliderPlayback->isEnabled());
    for (int i = 0; i < 3; ++i)
        commands.MenuItem_VideoStepForward->trigger();
    EXPECT_EQ(Form->LabelPlayback->text().toStdString(), "Кадр 4 из 12");
    EXPECT_EQ(Track().size(), size_t(4));
    const std::vector<TPoint> stepped = Track();

    commands.SliderPlayback->setValue(8);
    EXPECT_EQ(Form->LabelPlayback->text().toStdString(), "Кадр 8 из 12");
    EXPECT_EQ(Track().size(), size_t(1)) << "the seek did not restart the track";
    commands.MenuItem_VideoStepForward->trigger();
    EXPECT_EQ(Track().size(), size_t(2));

    commands.SliderPlayback->setValue(2);
    commands.MenuItem_VideoStepForward->trigger();
    commands.MenuItem_VideoStepForward->trigger();
    commands.MenuItem_VideoStepBack->trigger();
    EXPECT_EQ(Form->LabelPlayback->text().toStdString(), "Кадр 3 из 12");
    EXPECT_EQ(Track().size(), size_t(1));
    commands.SliderPlayback->setValue(1);
    for (int i = 0; i < 3; ++i)
        commands.MenuItem_VideoStepForward->trigger();
    const std::vector<TPoint> again = Track();
    ASSERT_EQ(again.size(), stepped.size());
    for (size_t i = 0; i < again.size(); ++i)
        EXPECT_TRUE(again[i].x == stepped[i].x && again[i].y == stepped[i].y) << "step " << i;

    Form->ToolButtonPreview->click();
    EXPECT_FALSE(commands.SliderPlayback->isEnabled()) << "no seeking while it plays";
}

}  // namespace

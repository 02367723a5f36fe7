// SPDX-License-Identifier: GPL-3.0-or-later
// A recording as the test file: the main window's Preview commands play it and
// the status bar counts its frames.
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

#include "app/MainFrm.h"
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

}  // namespace

// SPDX-License-Identifier: GPL-3.0-or-later
#include <array>
#include <filesystem>
#include <functional>
#include <memory>

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QStatusBar>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include "app/MainFrm.h"
#include "graph3d/Graph3D.h"
#include "modes/SearchKlinUnit.h"
#include "modes/SearchBrownUnit.h"
#include "platform/capture/fake/TFakeCapture.h"
#include "platform/controls/MessageBox.h"
#include "platform/controls/TImage.h"
#include "settings/OptionsFrm.h"
#include "settings/TOptionsForm.h"
#include "video/VideoImageFrm.h"
#include "tests/SettingsFileScope.h"

namespace {

// Used as the ReadIniString default, so an absent key reads as this marker rather than as an empty
// or stored value.
constexpr char kMissing[] = "<missing>";

// A main window on a temporary settings file, with fake capture drivers and
// message boxes recorded instead of shown.
class MainForm : public testing::Test {
protected:
    // Every message-box text lands in `messages` instead of a shown box, so tests can require none
    // or exactly one; the sink it replaces is kept for TearDown.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        previousSink = SetMessageSink([this](const std::string& text, TMessageIcon) { messages.push_back(text); });
    }

    // The window is destroyed before the old sink comes back, so anything it reports while closing
    // and saving still goes to this fixture's list.
    void TearDown() override
    {
        form.reset();
        SetMessageSink(previousSink);
    }

    // Registers one fake driver at index 0 with a 32 x 24 picture; the returned reference lets a
    // test change Setup before Start, e.g. the size or HasOverlay.
    TFakeCaptureDriver& AddCamera()
    {
        TFakeDriverSetup setup;
        setup.Width = 32;
        setup.Height = 24;
        return capture.AddDriver(0, setup);
    }

    // The window reads the settings file while it is built, so every WriteIniString meant for
    // start-up has to come before this call.
    void Start()
    {
        form = std::make_unique<TMainForm>();
        form->show();
    }

    // Destroying the old window first makes it store its settings at exit, and the new one reads
    // them back.
    void Restart()
    {
        form.reset();
        Start();
    }

    // An 8 x 6 gray BMP in the temporary folder becomes the source through the TestMode and
    // TestFile keys, in place of any camera.
    void UseTestBitmap()
    {
        QImage image(8, 6, QImage::Format_RGB888);
        image.fill(Qt::gray);
        const QString path = dir.path() + "/test.bmp";
        ASSERT_TRUE(image.save(path, "BMP"));
        WriteIniString("General", "TestMode", "1");
        WriteIniString("General", "TestFile", path.toStdString());
    }

    // Returns the first checked item of the four modes, or nullptr when none is checked; the tests
    // expect exactly one.
    QAction* CheckedMode() const
    {
        for (QAction* item : {form->MenuItem_View, form->MenuItem_Phase, form->MenuItem_Klin, form->MenuItem_Brown})
            if (item->isChecked())
                return item;
        return nullptr;
    }

    // Opens the options dialog from the File menu; `actions` run on the open
    // dialog, which is cancelled if they leave it open.
    void RunOptions(const std::function<void(TOptionsForm&)>& actions)
    {
        // `ran` proves the dialog really opened. The zero-delay timer fires inside the dialog's
        // modal loop, which trigger enters and does not leave until the dialog closes.
        bool ran = false;
        QTimer::singleShot(0, [&] {
            ran = true;
            ASSERT_NE(OptionsForm, nullptr);
            actions(*OptionsForm);
            // Rejecting a dialog the actions left open lets trigger return instead of waiting for
            // a user.
            if (OptionsForm != nullptr && OptionsForm->isVisible())
                OptionsForm->reject();
        });
        form->MenuItem_Options->trigger();
        EXPECT_TRUE(ran);
    }

    // The text of the last driver item of the Video menu.
    QString DriverItemText() const
    {
        // An empty Video menu gives an empty string rather than a crash on back().
        const QList<QAction*> items = form->MenuItem_Video->actions();
        return items.isEmpty() ? QString() : items.back()->text();
    }

    // Member order matters: dir exists before settings uses its path, and form, declared last,
    // would also be destroyed first.
    QTemporaryDir dir;
    TSettingsFileScope settings{(dir.path() + "/korvan.ini").toStdString()};
    TFakeCapture capture;
    std::vector<std::string> messages;
    TMessageSink previousSink;
    std::unique_ptr<TMainForm> form;
};

// With no Window keys the window opens at a fixed frame geometry, and the same four numbers are
// written at exit.
TEST_F(MainForm, FirstStartWithoutSettingsAndWhatExitStores)
{
    AddCamera();
    Start();
    EXPECT_EQ(form->windowTitle(), "korvan");
    EXPECT_EQ(form->frameGeometry(), QRect(280, 189, 333, 269));
    EXPECT_FALSE(form->isMaximized());
    EXPECT_EQ(CheckedMode(), form->MenuItem_View);
    EXPECT_TRUE(VideoImageForm->PanelRight->isHidden());
    EXPECT_EQ(ReadIniString("General", "ShowRight", kMissing), "0");
    EXPECT_FALSE(form->MenuItem_VideoPreview->isChecked());
    EXPECT_FALSE(form->MenuItem_VideoOverlay->isChecked());
    EXPECT_FALSE(form->ToolButtonPhase->isChecked());
    EXPECT_FALSE(form->ToolButtonFixScale->isChecked());
    EXPECT_FALSE(form->ToolButtonFixScale->isEnabled());
    EXPECT_TRUE(messages.empty());

    form.reset();
    EXPECT_EQ(ReadIniString("Window", "WindowState", kMissing), "0");
    EXPECT_EQ(ReadIniString("Window", "Left", kMissing), "280");
    EXPECT_EQ(ReadIniString("Window", "Top", kMissing), "189");
    EXPECT_EQ(ReadIniString("Window", "Width", kMissing), "333");
    EXPECT_EQ(ReadIniString("Window", "Height", kMissing), "269");
    // Mode is written only when a mode item is chosen, never merely at exit, so the key stays
    // absent here.
    EXPECT_EQ(ReadIniString("General", "Mode", kMissing), kMissing);
}

TEST_F(MainForm, ClosedMaximisedItOpensMaximisedOverTheLastNormalPlacement)
{
    AddCamera();
    WriteIniString("Window", "Left", "20");
    WriteIniString("Window", "Top", "30");
    WriteIniString("Window", "Width", "500");
    WriteIniString("Window", "Height", "400");
    Start();
    EXPECT_EQ(form->frameGeometry(), QRect(20, 30, 500, 400));
    // Maximising must not overwrite the stored normal placement: WindowState becomes 2 while Left
    // keeps its old value, and showNormal later returns to that rectangle.
    form->showMaximized();
    form.reset();
    EXPECT_EQ(ReadIniString("Window", "WindowState", kMissing), "2");
    EXPECT_EQ(ReadIniString("Window", "Left", kMissing), "20");

    Start();
    EXPECT_TRUE(form->isMaximized());
    form->showNormal();
    EXPECT_EQ(form->frameGeometry(), QRect(20, 30, 500, 400));
}

TEST_F(MainForm, ModeItemsStoreTheModeAndFollowTheTable)
{
    AddCamera();
    Start();
    // Each case holds a member pointer to the click slot, the Mode value it stores, a member
    // pointer to the item that must end up checked, and the expected ShowRight value.
    struct Case {
        void (TMainForm::*click)();
        const char* mode;
        QAction* TMainForm::*item;
        const char* showRight;
    };
    // Brown appears twice so that choosing the current mode again is checked to leave the same
    // state. Only the phase and tracking modes show the right panel.
    const Case cases[] = {
        {&TMainForm::MenuItem_PhaseClick, "SearchPhase", &TMainForm::MenuItem_Phase, "1"},
        {&TMainForm::MenuItem_KlinClick, "SearchKlin", &TMainForm::MenuItem_Klin, "0"},
        {&TMainForm::MenuItem_BrownClick, "SearchBrown", &TMainForm::MenuItem_Brown, "1"},
        {&TMainForm::MenuItem_BrownClick, "SearchBrown", &TMainForm::MenuItem_Brown, "1"},
        {&TMainForm::MenuItem_ViewClick, "View", &TMainForm::MenuItem_View, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        (form.get()->*c.click)();
        EXPECT_EQ(ReadIniString("General", "Mode", kMissing), c.mode);
        EXPECT_EQ(CheckedMode(), form.get()->*c.item);
        EXPECT_EQ(ReadIniString("General", "ShowRight", kMissing), c.showRight);
        EXPECT_EQ(VideoImageForm->PanelRight->isHidden(), std::string(c.showRight) == "0");
    }
    form->MenuItem_Klin->trigger();
    EXPECT_EQ(ReadIniString("General", "Mode", kMissing), "SearchKlin");

    // The mode in use at exit is the one restored at the next start.
    Restart();
    EXPECT_EQ(CheckedMode(), form->MenuItem_Klin);
}

TEST_F(MainForm, AnUnknownModeActsAsObservationAndStaysInTheFile)
{
    AddCamera();
    // Mode names are matched case-sensitively, so this lowercase value is unknown. It falls back
    // to observation but is not rewritten in the file.
    WriteIniString("General", "Mode", "searchbrown");
    Start();
    EXPECT_EQ(CheckedMode(), form->MenuItem_View);
    EXPECT_EQ(ReadIniString("General", "Mode", kMissing), "searchbrown");
    EXPECT_EQ(ReadIniString("General", "ShowRight", kMissing), "0");
    form->ToolButton3Click();  // outside the tracking mode: nothing happens
}

TEST_F(MainForm, TheHyperbolaModeTakesTheFrameHookButNotToolButton3)
{
    UseTestBitmap();
    Start();
    form->MenuItem_KlinClick();
    EXPECT_NE(dynamic_cast<TSearchKlin*>(form->ModeObject()), nullptr);
    // The hyperbola mode installs the frame hook while active, and leaving it clears both the hook
    // and the mode object.
    EXPECT_TRUE(VideoImageForm->OnFrame);
    // A step would wipe this pixel.
    VideoImageForm->ImageControl->Canvas().SetPixel(2, 2, clBlue);
    // The blue pixel surviving the click shows that ToolButton3 ran no step in this mode.
    form->ToolButton3->click();
    EXPECT_EQ(VideoImageForm->ImageControl->Canvas().Pixel(2, 2), clBlue);

    form->MenuItem_ViewClick();
    EXPECT_FALSE(VideoImageForm->OnFrame);
    EXPECT_EQ(form->ModeObject(), nullptr);
}

// Preview and overlay exclude each other. Triggering the checked overlay a second time leaves
// neither on and stops the camera stream. The toolbar button mirrors the preview item only.
TEST_F(MainForm, PreviewAndOverlayAreThreeStates)
{
    TFakeCaptureDriver& camera = AddCamera();
    // The fake camera has to offer an overlay, or the overlay item would have nothing to switch
    // to.
    camera.Setup.HasOverlay = true;
    Start();
    form->MenuItem_VideoPreview->trigger();
    EXPECT_TRUE(form->MenuItem_VideoPreview->isChecked());
    EXPECT_TRUE(form->ToolButtonPreview->isChecked());
    EXPECT_TRUE(camera.Streaming());

    form->MenuItem_VideoOverlay->trigger();
    EXPECT_FALSE(form->MenuItem_VideoPreview->isChecked());
    EXPECT_TRUE(form->MenuItem_VideoOverlay->isChecked());
    EXPECT_FALSE(form->ToolButtonPreview->isChecked());

    form->MenuItem_VideoOverlay->trigger();
    EXPECT_FALSE(form->MenuItem_VideoPreview->isChecked());
    EXPECT_FALSE(form->MenuItem_VideoOverlay->isChecked());
    EXPECT_FALSE(camera.Streaming());

    form->ToolButtonPreview->click();
    EXPECT_TRUE(form->MenuItem_VideoPreview->isChecked());
    EXPECT_TRUE(form->ToolButtonPreview->isChecked());
    form->ToolButtonPreview->click();
    EXPECT_FALSE(form->MenuItem_VideoPreview->isChecked());
    EXPECT_FALSE(form->ToolButtonPreview->isChecked());
}

TEST_F(MainForm, TestModeDisablesTheVideoCommandsButNotThePhaseButtons)
{
    UseTestBitmap();
    Start();
    // With a still test file the whole Video menu and the preview button are disabled, yet the
    // 8-pixel-wide bitmap is loaded as the frame.
    EXPECT_FALSE(form->MenuItem_Video->menuAction()->isEnabled());
    EXPECT_FALSE(form->ToolButtonPreview->isEnabled());
    EXPECT_EQ(VideoImageForm->FrameBitmap().Width(), 8);

    // Both phase buttons write their key to the file at once, not at exit.
    form->ToolButtonPhase->click();
    EXPECT_EQ(ReadIniString("Phase", "Phase", kMissing), "1");
    EXPECT_TRUE(form->ToolButtonPhase->isChecked());
    EXPECT_TRUE(form->ToolButtonFixScale->isEnabled());
    form->ToolButtonFixScale->click();
    EXPECT_TRUE(form->ToolButtonFixScale->isChecked());
    EXPECT_EQ(ReadIniString("Phase", "FixScale", kMissing), "1");

    form->ToolButtonPhase->click();
    EXPECT_EQ(ReadIniString("Phase", "Phase", kMissing), "0");
    EXPECT_FALSE(form->ToolButtonPhase->isChecked());
    // FixScale is enabled only while Phase is on, whatever FixScale itself holds.
    EXPECT_FALSE(form->ToolButtonFixScale->isEnabled()) << "whatever FixScale holds";
}

TEST_F(MainForm, AFailingStartUpStepIsReportedAndTheRestStillRuns)
{
    // A missing test file makes the source step fail at start-up; exactly one message names the
    // file, and the stored mode is still restored after it.
    WriteIniString("General", "TestMode", "1");
    WriteIniString("General", "TestFile", (dir.path() + "/missing.bmp").toStdString());
    WriteIniString("General", "Mode", "SearchPhase");
    Start();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("missing.bmp"), std::string::npos);
    EXPECT_EQ(CheckedMode(), form->MenuItem_Phase);
    EXPECT_FALSE(form->ToolButtonPreview->isEnabled());
}

TEST_F(MainForm, TheImageWindowIsCentredWhileItFitsElseAtThreePixels)
{
    TFakeCaptureDriver& camera = AddCamera();
    camera.Setup.Width = 400;
    camera.Setup.Height = 300;
    WriteIniString("Window", "Width", "800");
    WriteIniString("Window", "Height", "700");
    Start();
    // A 400 x 300 image fits the 800 x 700 window, so it sits centred with integer halving of the
    // spare room. Shrunk to 100 x 100 it no longer fits and moves to (3, 3).
    const QSize box = form->ScrollBox->viewport()->size();
    const QSize image = VideoImageForm->size();
    EXPECT_EQ(VideoImageForm->pos(), QPoint((box.width() - image.width()) / 2, (box.height() - image.height()) / 2));

    form->resize(100, 100);
    // Lets the resize reach the scroll area's layout before the position is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(VideoImageForm->pos(), QPoint(3, 3));
}

TEST_F(MainForm, EscapeInTheMainWindowCancelsASelectionDrag)
{
    AddCamera();
    Start();
    VideoImageForm->ImageControlMouseDown(VideoImageForm->ImageControl, Qt::LeftButton, {}, 2, 2);
    VideoImageForm->ImageControlMouseMove(VideoImageForm->ImageControl, {}, 10, 10);
    // The key goes to the main window, not to the image form, and must still end the drag the
    // image form started.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, "\x1b");
    QCoreApplication::sendEvent(form.get(), &escape);
    EXPECT_FALSE(VideoImageForm->Dragging);
    EXPECT_TRUE(VideoImageForm->SelectionRect.IsEmpty());
}

TEST_F(MainForm, AfterTheOptionsDialogTheSourceIsReconnectedAlsoOnCancel)
{
    TFakeCaptureDriver& camera = AddCamera();
    Start();
    EXPECT_EQ(DriverItemText(), "Fake camera, 1.0");
    RunOptions([&](TOptionsForm& dialog) {
        // Both changes are made behind the dialog. After Cancel, the new driver name and the
        // checked phase button can only come from reconnecting the source and refreshing the
        // command states.
        camera.Setup.Name = "Renamed camera";  // seen only by a new connection
        WriteIniString("Phase", "Phase", "1");  // seen only by refreshed command states
        dialog.CheckBoxTestMode->setChecked(true);
        dialog.ButtonCancel->click();
    });
    EXPECT_EQ(DriverItemText(), "Renamed camera, 1.0");
    EXPECT_TRUE(form->ToolButtonPhase->isChecked());
    // The ticked test-mode box is dropped with Cancel, which is why the Video menu stays enabled.
    EXPECT_EQ(ReadIniString("General", "TestMode", kMissing), kMissing) << "Cancel stores nothing";
    EXPECT_EQ(ReadIniString("General", "FramesPerSec", kMissing), kMissing);
    EXPECT_TRUE(form->MenuItem_Video->menuAction()->isEnabled());
    EXPECT_TRUE(messages.empty());

    // The toolbar button opens the same dialog.
    bool opened = false;
    QTimer::singleShot(0, [&] {
        opened = OptionsForm != nullptr;
        if (opened)
            OptionsForm->reject();
    });
    form->ToolButtonOptions->click();
    EXPECT_TRUE(opened);
}

TEST_F(MainForm, ATestFileThatCannotBeReadIsReportedAndTheCommandsStillFollowTheSettings)
{
    AddCamera();
    Start();
    RunOptions([&](TOptionsForm& dialog) {
        dialog.CheckBoxTestMode->setChecked(true);
        // OK stores test mode with a file that does not exist. Reading fails with one message, yet
        // the video commands are disabled and the phase buttons follow the stored Phase.
        dialog.EditTestFile->setText(dir.path() + "/missing.bmp");
        dialog.CheckBoxPhase->setChecked(true);
        dialog.ButtonOk->click();
    });
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("missing.bmp"), std::string::npos);
    EXPECT_FALSE(form->MenuItem_Video->menuAction()->isEnabled());
    EXPECT_FALSE(form->ToolButtonPreview->isEnabled());
    EXPECT_TRUE(form->ToolButtonPhase->isChecked());
    EXPECT_TRUE(form->ToolButtonFixScale->isEnabled());
}

TEST_F(MainForm, FramesArriveWhileTheDialogIsOpenAndTheNextOneAfterOkIsSmoothed)
{
    TFakeCaptureDriver& camera = AddCamera();
    // A 9 x 2 camera with one bright column at x = 4 makes any horizontal smoothing show as light
    // in columns 3 and 5.
    camera.Setup.Width = 9;
    camera.Setup.Height = 2;
    Start();
    form->MenuItem_VideoPreview->trigger();
    int peakBrightness = 100;  // a bright column 4 on black
    const auto deliver = [&] {
        // The fake clock advances before each delivery, so every call delivers a frame, as the
        // EXPECT_TRUE on its result requires.
        capture.AdvanceClock(1000);
        return camera.DeliverFrame([&](int32_t x, int32_t) {
            const auto v = uint8_t(x == 4 ? peakBrightness : 0);
            return TFakePixel{v, v, v};
        });
    };
    // The picture is gray, so the blue channel of row 0 stands for the brightness.
    const auto blue = [](int x) { return int(VideoImageForm->FrameBitmap().Canvas().Pixel(x, 0).Blue()); };

    RunOptions([&](TOptionsForm& dialog) {
        for (const int peak : {100, 200}) {
            peakBrightness = peak;
            EXPECT_TRUE(deliver());
            EXPECT_EQ(blue(4), peak) << "unsmoothed while the dialog is open";
            EXPECT_EQ(blue(3), 0);
        }
        dialog.CheckBoxHorzMA->setChecked(true);
        // Smoothing is ticked in the dialog but applies only after OK. The frame delivered before
        // OK still shows column 3 at 0.
        dialog.EditHorzMAPeriod->setText("0");
        EXPECT_TRUE(deliver());
        EXPECT_EQ(blue(3), 0) << "nothing changes before OK";
        dialog.ButtonOk->click();
    });
    peakBrightness = 100;
    EXPECT_TRUE(deliver());
    // After OK the peak of 100 spreads to its neighbours: column 4 drops below 100 while columns 3
    // and 5 rise above 0.
    EXPECT_LT(blue(4), 100);
    EXPECT_GT(blue(3), 0);
    EXPECT_GT(blue(5), 0);
}

TEST_F(MainForm, ThePhaseModeShowsItsGraphUntilTheModeIsLeft)
{
    AddCamera();
    Start();
    form->MenuItem_Phase->trigger();
    // The phase graph fills the right panel and the mode installs the frame hook.
    ASSERT_EQ(VideoImageForm->PanelRight->findChildren<TGraph3D*>().size(), 1);
    TGraph3D* graph = VideoImageForm->PanelRight->findChildren<TGraph3D*>().front();
    EXPECT_TRUE(graph->isVisible());
    EXPECT_EQ(graph->geometry(), VideoImageForm->PanelRight->rect());
    EXPECT_TRUE(VideoImageForm->OnFrame);
    graph->SetTheta(10);

    form->MenuItem_Phase->trigger();  // chosen again: a fresh graph
    ASSERT_EQ(VideoImageForm->PanelRight->findChildren<TGraph3D*>().size(), 1);
    // Theta was set to 10 on the old graph, so reading 60 shows that choosing the mode again built
    // a new graph rather than keeping the old one.
    EXPECT_EQ(VideoImageForm->PanelRight->findChildren<TGraph3D*>().front()->Theta(), 60);

    form->MenuItem_View->trigger();
    EXPECT_TRUE(VideoImageForm->PanelRight->findChildren<TGraph3D*>().isEmpty());
    EXPECT_FALSE(VideoImageForm->OnFrame);
}

TEST_F(MainForm, ToolButton3RunsATrackingStepOnlyInTheTrackingMode)
{
    UseTestBitmap();
    WriteIniString("General", "Mode", "SearchBrown");
    Start();
    auto* tracking = dynamic_cast<TSearchBrown*>(form->ModeObject());
    ASSERT_NE(tracking, nullptr);
    // The tracking mode starts with one point on the picture shown, and each ToolButton3 click
    // adds one, so two clicks give 3.
    EXPECT_EQ(tracking->Track.size(), 1u);
    EXPECT_EQ(tracking->ChartImage->parentWidget(), VideoImageForm->PanelRight);
    form->ToolButton3->click();
    form->ToolButton3->click();
    EXPECT_EQ(tracking->Track.size(), 3u);

    // Chosen again, the mode starts a new track on the picture shown now.
    form->MenuItem_Brown->trigger();
    tracking = dynamic_cast<TSearchBrown*>(form->ModeObject());
    ASSERT_NE(tracking, nullptr);
    EXPECT_EQ(tracking->Track.size(), 1u);
    EXPECT_EQ(VideoImageForm->PanelRight->findChildren<TImage*>().size(), 1);

    // In any other mode the button does nothing: a step would move the selection.
    for (QAction* item : {form->MenuItem_Klin, form->MenuItem_View, form->MenuItem_Phase}) {
        SCOPED_TRACE(item->text().toStdString());
        item->trigger();
        EXPECT_TRUE(VideoImageForm->PanelRight->findChildren<TImage*>().isEmpty());
        // The selection is cleared before each click, so any step that moved it would leave it
        // non-empty.
        VideoImageForm->SelectionRect = TRect{};
        form->ToolButton3->click();
        EXPECT_TRUE(VideoImageForm->SelectionRect.IsEmpty());
    }
}

// A settings file that nobody may write, root included, stays as it is, and
// the status bar says why the settings are not saved.
TEST_F(MainForm, SettingsThatCannotBeSavedAreToldInTheStatusBar)
{
    UseTestBitmap();
    Start();
    const std::string before = ReadIniString("Phase", "Phase", kMissing);
    // Owner read only makes the file unwritable. The Phase click must leave the file as it was and
    // report through the status bar, not through a message box.
    std::filesystem::permissions(IniFileName, std::filesystem::perms::owner_read);
    form->ToolButtonPhase->click();
    EXPECT_EQ(ReadIniString("Phase", "Phase", kMissing), before);
    EXPECT_TRUE(form->statusBar()->currentMessage().startsWith("Настройки не сохраняются: файл "))
        << form->statusBar()->currentMessage().toStdString();
    EXPECT_TRUE(messages.empty()) << messages.front();
    // Write access returns before TearDown, where closing the window writes the settings again.
    std::filesystem::permissions(IniFileName, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

}  // namespace

namespace {

// The overlay pixel a test marks to see whether a wipe or a step came by.
constexpr int32_t kMarkX = 2, kMarkY = 2;

// Marks the overlay pixel that a step or a wipe repaints.
void Mark()
{
    VideoImageForm->ImageControl->Canvas().SetPixel(kMarkX, kMarkY, clBlue);
}

bool Marked()
{
    return VideoImageForm->ImageControl->Canvas().Pixel(kMarkX, kMarkY) == clBlue;
}

// A full press, move and release with the left button, in image coordinates.
void Drag(int x1, int y1, int x2, int y2)
{
    VideoImageForm->ImageControlMouseDown(VideoImageForm->ImageControl, Qt::LeftButton, {}, x1, y1);
    VideoImageForm->ImageControlMouseMove(VideoImageForm->ImageControl, {}, x2, y2);
    VideoImageForm->ImageControlMouseUp(VideoImageForm->ImageControl, Qt::LeftButton, {}, x2, y2);
}

// A still picture delivers no frames: the hyperbola mode steps once when it
// starts and whenever the selection changes (a drag ends, Esc restores it).
TEST_F(MainForm, TheHyperbolaModeStepsOnAStillPictureWhenEnteredAndWhenTheSelectionChanges)
{
    UseTestBitmap();
    Start();
    form->MenuItem_KlinClick();
    EXPECT_FALSE(form->StatusMeasurement->text().isEmpty());
    // Each named change must make the mode step, which wipes the mark set just before it.
    const auto changes = std::to_array<std::pair<const char*, std::function<void()>>>({
        {"drag ends", [] { Drag(1, 1, 6, 5); }},
        {"Esc restores",
         [] {
             // A press at (0, 0) starts a drag, and Esc, key 27, then restores the earlier
             // selection, which counts as a change.
             VideoImageForm->ImageControlMouseDown(VideoImageForm->ImageControl, Qt::LeftButton, {}, 0, 0);
             char key = 27;
             VideoImageForm->FormKeyPress(VideoImageForm, key);
         }},
    });
    for (const auto& [name, change] : changes) {
        Mark();
        change();
        EXPECT_FALSE(Marked()) << name << ": no step";
    }
    // Moving the mouse without a drag is no change.
    Mark();
    // No button is held, so this move starts no drag and must leave the mark.
    VideoImageForm->ImageControlMouseMove(VideoImageForm->ImageControl, {}, 3, 3);
    EXPECT_TRUE(Marked());
}

// The phase mode, while it reconstructs, steps on a still picture as well.
TEST_F(MainForm, ThePhaseModeStepsOnAStillPictureWhenEntered)
{
    UseTestBitmap();
    WriteIniString("Phase", "Phase", "1");
    Start();
    form->MenuItem_Phase->trigger();
    EXPECT_FALSE(form->StatusMeasurement->text().isEmpty());
}

// Cameras and recordings keep stepping on their frames only; the tracking mode
// keeps its own button for still pictures.
TEST_F(MainForm, OnlyStillPicturesGetAStepOfTheirOwnAndOnlyInModesThatAskForIt)
{
    AddCamera();
    Start();
    form->MenuItem_KlinClick();
    // With a camera no step runs until a frame arrives, so the measurement text stays empty and a
    // finished drag does not wipe the mark.
    EXPECT_TRUE(form->StatusMeasurement->text().isEmpty()) << "a camera: the step waits for a frame";
    Mark();
    Drag(1, 1, 6, 5);
    EXPECT_TRUE(Marked());

    form.reset();
    UseTestBitmap();
    WriteIniString("General", "Mode", "SearchBrown");
    Start();
    auto* tracking = dynamic_cast<TSearchBrown*>(form->ModeObject());
    ASSERT_NE(tracking, nullptr);
    Drag(1, 1, 6, 5);
    // On a still picture a selection change steps the hyperbola mode, but it adds no point to a
    // track.
    EXPECT_EQ(tracking->Track.size(), 1u) << "a selection change is no tracking step";
}

// The marks of a mode go when the mode ends, and when the source changes; the
// same source connected again keeps them.
TEST_F(MainForm, TheOverlayIsWipedWhenAModeEndsAndWhenTheSourceChanges)
{
    UseTestBitmap();
    Start();
    // Every mode item wipes the overlay when chosen, View included, because choosing it ends the
    // mode before.
    for (QAction* item : {form->MenuItem_Brown, form->MenuItem_Klin, form->MenuItem_Phase, form->MenuItem_View}) {
        SCOPED_TRACE(item->text().toStdString());
        Mark();
        item->trigger();
        EXPECT_FALSE(Marked());
    }

    form->MenuItem_Brown->trigger();
    auto* tracking = dynamic_cast<TSearchBrown*>(form->ModeObject());
    form->ToolButton3->click();
    Mark();
    // OK with nothing changed reconnects the same source: the mark stays and the mode object is
    // the very same pointer.
    RunOptions([](TOptionsForm& d) { d.ButtonOk->click(); });
    EXPECT_TRUE(Marked()) << "the same source";
    EXPECT_EQ(form->ModeObject(), tracking);

    QImage other(10, 8, QImage::Format_RGB888);
    other.fill(Qt::darkGray);
    const QString path = dir.path() + "/other.png";
    ASSERT_TRUE(other.save(path));
    // A different test file is a new source. The dialog reports its size, and after OK the overlay
    // is wiped and the tracking mode starts again with a one-point track.
    RunOptions([&](TOptionsForm& d) {
        d.EditTestFile->setText(path);
        EXPECT_EQ(d.LabelTestFileFound->text(), "рисунок 10 x 8");
        d.ButtonOk->click();
    });
    EXPECT_FALSE(Marked()) << "a new source";
    tracking = dynamic_cast<TSearchBrown*>(form->ModeObject());
    ASSERT_NE(tracking, nullptr);
    EXPECT_EQ(tracking->Track.size(), 1u) << "the mode starts afresh on the new source";
    EXPECT_TRUE(messages.empty()) << messages.front();
}

TEST_F(MainForm, TheTrackingStepButtonHasAGlyphAndAHintAndWorksOnlyInTheTrackingMode)
{
    UseTestBitmap();
    Start();
    EXPECT_FALSE(form->ToolButton3->icon().isNull());
    EXPECT_FALSE(form->ToolButton3->icon().pixmap(16, 16).toImage().isNull());
    EXPECT_FALSE(form->ToolButton3->toolTip().isEmpty());
    for (QAction* item : {form->MenuItem_Brown, form->MenuItem_Klin, form->MenuItem_Phase, form->MenuItem_View}) {
        item->trigger();
        // The button is enabled only while the tracking mode is chosen.
        EXPECT_EQ(form->ToolButton3->isEnabled(), item == form->MenuItem_Brown) << item->text().toStdString();
    }
}

}  // namespace

namespace {

// The export's own dialog asks for a base name, says which files it writes
// and suggests a name; cancelled, it writes nothing.
TEST_F(MainForm, TheExportDialogAsksForABaseNameAndSaysWhichFilesItWrites)
{
    UseTestBitmap();
    WriteIniString("General", "Mode", "SearchBrown");
    Start();
    // One click makes the track two points long, which enables Export.
    form->ToolButton3->click();
    ASSERT_TRUE(form->MenuItem_Export->isEnabled());
    bool seen = false;
    QTimer::singleShot(0, [&] {
        // The file dialog is modal, so the zero-delay timer runs inside it and finds it as the
        // active modal widget.
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        seen = true;
        EXPECT_EQ(dialog->labelText(QFileDialog::FileName), "Основа имени:");
        EXPECT_TRUE(dialog->windowTitle().contains("-track.csv, -msd.csv, -msd.png"))
            << dialog->windowTitle().toStdString();
        ASSERT_FALSE(dialog->selectedFiles().isEmpty());
        // Only the first 20 characters of the suggestion are compared with the preselected file.
        EXPECT_TRUE(dialog->selectedFiles().first().startsWith(form->SuggestedExportBase().left(20)))
            << dialog->selectedFiles().first().toStdString();
        dialog->reject();
    });
    form->MenuItem_Export->trigger();
    EXPECT_TRUE(seen);
    // The name of the still picture is not used; the suggested base name begins with the "korvan-"
    // prefix.
    EXPECT_TRUE(QFileInfo(form->SuggestedExportBase()).fileName().startsWith("korvan-"));
    EXPECT_TRUE(messages.empty()) << messages.front();
}

}  // namespace

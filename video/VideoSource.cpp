// SPDX-License-Identifier: GPL-3.0-or-later
// The frame source of the image window: the capture driver or the test bitmap.
#include <array>
#include <cstring>
#include <vector>

#include <QAction>
#include <QMenu>

#include "platform/controls/MessageBox.h"
#include "platform/capture/recording/RecordingErrors.h"
#include "platform/capture/recording/RecordingFile.h"
#include "settings/ProgramFile.h"
#include "settings/SettingsKeys.h"
#include "video/BmpCheck.h"
#include "video/TestFileLookup.h"
#include "video/TestImageFile.h"
#include "video/VideoImageFrm.h"

namespace {

// ListDrivers asks only about driver indices 0 to 9, so a driver at index 10 or above never
// appears in the menu.
constexpr int kDriverIndices = 10;
// Buffer size for each driver name and version; the text length is taken with strnlen bounded by
// this size, so a description that fills the whole buffer still gives at most 81 characters.
constexpr int kDescriptionSize = 81;
constexpr char kNoDriversWarning[] =
    "No video for windows compatible capture \r\ndrivers installed. Switching to test mode.";
constexpr char kCannotConnectWarning[] = "Can't connect to capture driver...";

// Driver items are the actions the driver menu owns; the fixed items belong to
// the main window.
bool IsDriverItem(const QAction* action, const QMenu* menu)
{
    return action->parent() == menu;
}

// Milliseconds between preview frames. A stored rate below 1 frame per second
// (0, negative, not a number) would divide by zero or go negative: it counts as 1.
uint16_t PreviewIntervalMs(int32_t framesPerSec)
{
    // Integer division truncates: 5 frames per second gives 200 ms, 3 gives 333 ms, and 0 or -4
    // give 1000 ms.
    return uint16_t(1000 / std::max(framesPerSec, 1));
}

}  // namespace

void TVideoImageForm::ConnectSource(QMenu* menu)
{
    // Stored first because TestBranch, ListDrivers and ApplyCapture all work on this menu.
    DriverMenu = menu;
    if (ReadIniBool(kGeneralTestMode, false)) {
        TestBranch();
        return;
    }
    // The 1x1 child capture window is created once and reused by every later connect, test or
    // recording branch.
    if (CaptureWnd == 0)
        CaptureWnd = capCreateCaptureWindowA(nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 1, 1, this, 1);
    // A connected recording would keep the capture window on the file, so it is dropped before the
    // drivers take over.
    DisconnectRecording();

    if (!ListDrivers()) {
        ShowMessageBox(kNoDriversWarning, TMessageIcon::Warning);
        // Saving test mode makes the next ConnectSource take the test branch at once, without this
        // warning.
        WriteIniString(kGeneralTestMode, "1");
        TestBranch();
        return;
    }

    CAPDRIVERCAPS caps{};
    // When the caps cannot be read, driver 0 is tried; if that connect fails too, Preview,
    // Overlay, Source and Format are disabled, but the caps are read again and applied either way.
    if (!capDriverGetCaps(CaptureWnd, &caps, sizeof caps)) {
        if (!capDriverConnect(CaptureWnd, 0)) {
            for (QAction* item : {videoMenu_.Preview, videoMenu_.Overlay, videoMenu_.Source, videoMenu_.Format})
                item->setEnabled(false);
            ShowMessageBox(kCannotConnectWarning, TMessageIcon::Warning);
        }
        capDriverGetCaps(CaptureWnd, &caps, sizeof caps);
    }
    ApplyCapture(caps);
    SizeFromVideoFormat();
    ReportPlayback();
}

// The test file is a still picture, or a recording that plays like a camera;
// the installed samples stand in for a relative name the current folder lacks.
void TVideoImageForm::TestBranch()
{
    // With no stored name, "_test.bmp" is looked up in the current folder and then in the
    // program's data folders.
    const std::string fileName =
        FindTestFile(ReadIniString(kGeneralTestFile, "_test.bmp"), DataFoldersOf(RunningProgramPath()));
    if (IsRecording(fileName)) {
        RecordingBranch(fileName);
        return;
    }
    // For a still picture the order matters: camera frames stop first so none lands on the test
    // bitmap, then any recording is dropped, then the file is read. When ReadTestImage throws, the
    // menu and status below stay unchanged.
    StopCaptureForTestMode();
    DisconnectRecording();
    LoadTestImage(fileName);
    DriverMenu->menuAction()->setEnabled(false);
    ReportPlayback();
}

// A recording: Preview plays it at the preview rate, nothing else of the Video
// menu applies (no driver items, no overlay, no dialogs). A recording new to the
// window shows its first frame at once.
void TVideoImageForm::RecordingBranch(const std::string& fileName)
{
    if (CaptureWnd == 0)
        CaptureWnd = capCreateCaptureWindowA(nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 1, 1, this, 1);
    RemoveDriverItems();
    // The run is forgotten only for a different file, so the first frame of a new recording never
    // counts as a restart, while the same file played again can.
    if (recording_ != fileName)
        frameRun_.reset();
    recording_ = fileName;
    try {
        // A false return leaves menus and status unchanged; an exception still updates the status
        // before it propagates.
        if (!capDriverConnectFile(CaptureWnd, fileName, &CheckBmpData))
            return;
    } catch (...) {
        ReportPlayback();
        throw;
    }
    videoMenu_.Preview->setEnabled(true);
    CAPDRIVERCAPS caps{};
    capDriverGetCaps(CaptureWnd, &caps, sizeof caps);
    ApplyCapture(caps);
    SizeFromVideoFormat();
    TPlaybackPosition position;
    // Only at frame 0 with Preview off: the callback is set for this one grab and removed again,
    // so exactly one frame passes through FrameCallback.
    if (capGetPlaybackPosition(CaptureWnd, &position) && position.Frame == 0 && !videoMenu_.Preview->isChecked()) {
        capSetCallbackOnFrame(CaptureWnd, &FrameCallback);
        capGrabFrameNoStop(CaptureWnd);
        capSetCallbackOnFrame(CaptureWnd, nullptr);
    }
    ReportPlayback();
}

void TVideoImageForm::DisconnectRecording()
{
    frameRun_.reset();
    TPlaybackPosition position;
    // A playback position can be read only while a recording is connected, so it serves as the
    // test for disconnecting.
    if (capGetPlaybackPosition(CaptureWnd, &position))
        capDriverDisconnect(CaptureWnd);
}

void TVideoImageForm::SeekFrame(int32_t number)
{
    TPlaybackPosition position;
    if (videoMenu_.Preview->isChecked() || !capGetPlaybackPosition(CaptureWnd, &position))
        return;
    // Like the first-frame grab, the callback exists only around the seek; the seeked frame then
    // starts a new run in TakeRun.
    capSetCallbackOnFrame(CaptureWnd, &FrameCallback);
    capSeekFrame(CaptureWnd, number);
    capSetCallbackOnFrame(CaptureWnd, nullptr);
    ReportPlayback();
}

// A step forward continues the run (the frames follow each other); a step
// back is a seek.
void TVideoImageForm::StepFrame(int32_t delta)
{
    TPlaybackPosition position;
    if (videoMenu_.Preview->isChecked() || !capGetPlaybackPosition(CaptureWnd, &position))
        return;
    if (delta < 0) {
        // Stepping back from frame 1 seeks max(0, 1) = 1, showing the first frame again.
        SeekFrame(std::max(position.Frame + delta, 1));
        return;
    }
    capSetCallbackOnFrame(CaptureWnd, &FrameCallback);
    capGrabFrameNoStop(CaptureWnd);
    capSetCallbackOnFrame(CaptureWnd, nullptr);
    ReportPlayback();
}

bool TVideoImageForm::TakeRun()
{
    TPlaybackPosition position;
    if (!capGetPlaybackPosition(CaptureWnd, &position))
        return false;
    // With no run remembered the answer is false. Example: run 3 remembered and the position
    // reports run 4 gives true, and 4 is kept.
    const bool restarted = frameRun_ && *frameRun_ != position.Run;
    frameRun_ = position.Run;
    return restarted;
}

void TVideoImageForm::ReportPlayback()
{
    TPlaybackStatus status;
    TPlaybackPosition position;
    bool ended = false;
    if (capGetPlaybackPosition(CaptureWnd, &position)) {
        // The end counts only while Preview plays; unchecking Preview here means the next call
        // sees no end, so the skipped-frames notice appears once.
        ended = position.Ended && videoMenu_.Preview->isChecked();
        if (ended)
            videoMenu_.Preview->setChecked(false);
        status = {true, position.Frame, position.Count, position.Skipped, videoMenu_.Preview->isChecked()};
    } else if (TFrameLosses losses; capGetFrameLosses(CaptureWnd, &losses)) {
        status.Lost = losses.Lost;
        status.Dropped = losses.Dropped;
    }
    // OnPlayback hears only changes, not every frame.
    if (status != playback_) {
        playback_ = status;
        if (OnPlayback)
            OnPlayback(status);
    }
    // Last step: the modal box runs the event loop.
    if (ended && position.Skipped > 0)
        ShowMessageBox(SkippedFramesNotice(recording_, position.Skipped), TMessageIcon::Warning);
}

// Frames from a camera that still previews would be stored over the test
// bitmap: entering test mode stops them.
void TVideoImageForm::StopCaptureForTestMode()
{
    // CaptureWnd is 0 until first created, and then there is nothing to stop.
    if (!IsWindow(CaptureWnd))
        return;
    capPreview(CaptureWnd, false);
    capOverlay(CaptureWnd, false);
    capSetCallbackOnFrame(CaptureWnd, nullptr);
}

void TVideoImageForm::RemoveDriverItems()
{
    // actions() returns a copy, so deleting actions during the loop does not disturb the list
    // being walked.
    const QList<QAction*> items = DriverMenu->actions();
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        if (IsDriverItem(*it, DriverMenu))
            delete *it;
    }
}

bool TVideoImageForm::ListDrivers()
{
    RemoveDriverItems();
    int found = 0;
    for (int index = 0; index < kDriverIndices; ++index) {
        std::array<char, kDescriptionSize> name{};
        std::array<char, kDescriptionSize> version{};
        // Indices without a description are skipped, so the indices stored in item data need not
        // be consecutive.
        if (!capGetDriverDescriptionA(uint16_t(index), name.data(), kDescriptionSize, version.data(), kDescriptionSize))
            continue;
        ++found;
        auto* item = new QAction(DriverMenu);
        item->setText(QString::fromLocal8Bit(name.data(), int(strnlen(name.data(), name.size()))) + ", " +
                      QString::fromLocal8Bit(version.data(), int(strnlen(version.data(), version.size()))));
        item->setData(index);
        item->setCheckable(true);
        // A device the user may not open is shown, with the reason, but cannot be chosen.
        const std::string refusal = capGetDriverRefusal(uint16_t(index));
        item->setEnabled(refusal.empty());
        item->setToolTip(QString::fromStdString(refusal));
        // The click runs through GuardEvent and reconnects to the index stored in the item's data.
        connect(item, &QAction::triggered, this, [this, item] { GuardEvent([&] { DriverMenuItemClick(item); }); });
        DriverMenu->addAction(item);
    }
    return found > 0;
}

void TVideoImageForm::ApplyCapture(const CAPDRIVERCAPS& caps)
{
    for (QAction* item : DriverMenu->actions()) {
        if (IsDriverItem(item, DriverMenu))
            item->setChecked(uint32_t(item->data().toInt()) == caps.wDeviceIndex);
    }
    DriverMenu->menuAction()->setEnabled(true);
    videoMenu_.Source->setEnabled(caps.fHasDlgVideoSource != 0);
    videoMenu_.Format->setEnabled(caps.fHasDlgVideoFormat != 0);
    videoMenu_.Overlay->setEnabled(caps.fHasOverlay != 0);

    capPreviewRate(CaptureWnd, PreviewIntervalMs(ReadIniInt(kGeneralFramesPerSec, 5)));
    capPlayAtRecordedRate(CaptureWnd, ReadIniBool(kGeneralRecordedRate, true));
    capPreview(CaptureWnd, videoMenu_.Preview->isChecked());
    // Overlay runs only when the driver offers it and the item is checked.
    capOverlay(CaptureWnd, videoMenu_.Overlay->isEnabled() && videoMenu_.Overlay->isChecked());
    const bool framesWanted = videoMenu_.Preview->isChecked() || videoMenu_.Overlay->isChecked();
    // Without Preview or Overlay no callback is set, so no frames reach the pipeline.
    capSetCallbackOnFrame(CaptureWnd, framesWanted ? &FrameCallback : nullptr);
}

void TVideoImageForm::SizeFromVideoFormat()
{
    const uint32_t size = capGetVideoFormatSize(CaptureWnd);
    // A size of 0 leaves the bitmap and the layout as they were.
    if (size == 0)
        return;
    // The buffer holds at least a BITMAPINFOHEADER, so the memcpy below stays inside it even when
    // the reported format is shorter.
    std::vector<uint8_t> format(std::max<size_t>(size, sizeof(BITMAPINFOHEADER)));
    capGetVideoFormat(CaptureWnd, format.data(), uint16_t(std::min<uint32_t>(size, 0xFFFF)));
    BITMAPINFOHEADER header;
    std::memcpy(&header, format.data(), sizeof header);

    FrameBitmap().SetWidth(header.biWidth);
    FrameBitmap().SetHeight(header.biHeight);
    // The capture window shows at frame size only for overlay; otherwise it shrinks to 1x1.
    if (videoMenu_.Overlay->isChecked())
        SetWindowPos(CaptureWnd, 0, 0, header.biWidth, header.biHeight);
    else
        SetWindowPos(CaptureWnd, 0, 0, 1, 1);
    UpdateLayout();
}

void TVideoImageForm::LoadTestImage(const std::string& fileName)
{
    ReadTestImage(fileName, FrameBitmap());
    // The test bitmap did not come from a source, so no delivered frame stands behind it.
    Delivered.Clear();
    UpdateLayout();
}

void TVideoImageForm::DriverMenuItemClick(QAction* sender)
{
    capDriverConnect(CaptureWnd, sender->data().toInt());
    // ConnectSource rebuilds the driver items, check marks and frame size for the newly chosen
    // driver before the mode is called once.
    ConnectSource(DriverMenu);
    if (OnFrame)
        OnFrame(this, this);
}

intptr_t FrameCallback(HWND, VIDEOHDR* header)
{
    if (VideoImageForm == nullptr || header == nullptr)
        return 1;
    GuardEvent([&] {
        // Without an OnRestart hook a restarted run still goes through HandleFrame; TakeRun
        // records the run in both cases.
        if (VideoImageForm->TakeRun() && VideoImageForm->OnRestart) {
            VideoImageForm->StoreFrame(header);
            VideoImageForm->OnRestart();
        } else {
            VideoImageForm->HandleFrame(header);
        }
    });
    // The global is checked again because the frame handlers ran in between.
    if (VideoImageForm != nullptr)
        GuardEvent([&] { VideoImageForm->ReportPlayback(); });
    return 1;
}

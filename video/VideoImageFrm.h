// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QFrame>
#include <QWidget>

#include "platform/capture/VfwCapture.h"
#include "platform/controls/TImage.h"
#include "platform/controls/TPaintBox.h"
#include "platform/raster/TCanvas.h"
#include "platform/raster/TChangedArea.h"
#include "video/DeliveredFrame.h"
#include "video/PlaybackStatus.h"
#include "video/VideoMenu.h"

class QMenu;
class TVideoImageForm;

// The analysis mode's frame hook, called as OnFrame(Sender, Form) with the
// image window as both arguments. A mode sets it and clears it again.
using TFrameHook = std::function<void(QObject* Sender, TVideoImageForm* Form)>;
// Told whenever what the frame source shows of a recording changes.
using TPlaybackHook = std::function<void(const TPlaybackStatus& status)>;
// Told, instead of OnFrame, that the frame just stored does not follow the one
// before it (a recording played again from its first frame, or a seek): what a
// mode gathered over consecutive frames no longer holds.
using TRestartHook = std::function<void()>;

// The image window: the frame (ImageData), the transparent overlay on which the
// selection and the modes' marks are drawn (ImageControl), the intensity strip
// under them (PaintBoxBottom) and the panel beside them (PanelRight). It owns
// the capture window and feeds every captured frame through the frame pipeline.
// Its members are defined in three files, each named in its section heading.
class TVideoImageForm : public QWidget {
    Q_OBJECT
public:
    // VideoImageFrm.cpp
    TVideoImageForm(QWidget* parent, const TVideoMenuItems& videoMenu);
    ~TVideoImageForm() override;

    // Controls, in stacking order from the bottom.
    TPaintBox* PaintBoxBottom = nullptr;
    TImage* ImageData = nullptr;
    TImage* ImageControl = nullptr;
    QFrame* PanelRight = nullptr;

    // Frame source (VideoSource.cpp).
    void ConnectSource(QMenu* menu);
    void LoadTestImage(const std::string& fileName);
    void DriverMenuItemClick(QAction* sender);
    // Tells OnPlayback where the source stands; after the last frame of a
    // recording it turns Preview off.
    void ReportPlayback();
    TPlaybackStatus Playback() const { return playback_; }
    // While a recording is paused: shows its frame `number` (1 = the first),
    // as a new run (OnRestart), or the frame `delta` (1 or -1) from the one shown.
    void SeekFrame(int32_t number);
    void StepFrame(int32_t delta);

    // Whether the recording's frame about to be handed over begins a new run of
    // playback (TPlaybackPosition::Run); false for a camera. Remembers the run.
    bool TakeRun();

    // Frame pipeline and intensity strip (FramePipeline.cpp).
    // Smooths and stores the frame, then calls OnFrame.
    void HandleFrame(VIDEOHDR* header);
    // HandleFrame without the call.
    void StoreFrame(VIDEOHDR* header);
    void PaintBoxBottomPaint(TPaintBox* sender);

    // Layout, selection and keys (VideoImageFrm.cpp).
    void UpdateLayout();
    TRect CornersToRect(TPoint p1, TPoint p2) const;
    void GetWorkRect(TRect& rect) const;
    void ClearOverlay();
    void FormKeyPress(QObject* sender, char& key);

    // The frame bitmap, in image coordinates through its canvas.
    TBitmap& FrameBitmap() { return ImageData->Picture(); }
    // The frame last stored as the source delivered it, before smoothing.
    TDeliveredFrame Delivered;

    void ImageControlMouseDown(TImage* sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void ImageControlMouseMove(TImage* sender, Qt::KeyboardModifiers shift, int x, int y);
    void ImageControlMouseUp(TImage* sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);

    // The window's fields; the modes write SelectionRect and OnFrame.
    TRect SelectionRect;  // committed selection, image coordinates; empty = none
    TRect TrackingRect;  // rubber band while dragging
    TPoint DragOrigin;  // where the drag began
    bool Dragging = false;  // a drag is in progress
    std::vector<double> IntensityProfile;  // brightness per frame column, 0..255
    HWND CaptureWnd = 0;  // the capture window; 0 until first created
    TFrameHook OnFrame;  // the analysis mode's frame hook
    // The capture time of the frame last stored (microseconds from the
    // stream's first frame) and how many frames the pipeline has stored.
    uint64_t FrameTimeUs = 0;
    uint64_t FrameCount = 0;
    QMenu* DriverMenu = nullptr;  // the menu that lists the drivers
    TPlaybackHook OnPlayback;  // the main window's status bar
    std::function<void()> OnSelectionChanged;  // after a drag ends and after Esc restores the selection
    TRestartHook OnRestart;  // the main window starts the working mode afresh

protected:
    void keyPressEvent(QKeyEvent* event) override;  // VideoImageFrm.cpp

private:
    // VideoImageFrm.cpp
    void FormCreate();
    void CreateControls();
    void DrawOutline(const TRect& rect);
    void WrapControls();
    // VideoSource.cpp
    void TestBranch();
    void StopCaptureForTestMode();
    void RecordingBranch(const std::string& fileName);
    void DisconnectRecording();
    bool ListDrivers();
    void ApplyCapture(const CAPDRIVERCAPS& caps);
    void SizeFromVideoFormat();
    void RemoveDriverItems();
    // FramePipeline.cpp
    void UpdateIntensityProfile();

    TVideoMenuItems videoMenu_;
    // What ClearOverlay last filled and with which colour, and what was drawn
    // on the overlay since.
    bool overlayCleared_ = false;
    TRect clearedRect_;
    TColor clearedColor_;
    TChangedArea overlayDrawn_;
    std::vector<double> freshProfile_;  // the next profile, compared with the shown one
    TPlaybackStatus playback_;
    std::string recording_;  // the test file while it is a recording
    std::optional<uint32_t> frameRun_;  // the run of the recording's frame handed over last
};

// The one image window of the program; the frame callback reaches it here.
extern TVideoImageForm* VideoImageForm;

// The capture window's frame callback: hands the frame to VideoImageForm
// (VideoSource.cpp).
intptr_t FrameCallback(HWND window, VIDEOHDR* header);

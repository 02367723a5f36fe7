// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "platform/capture/CaptureWindowState.h"
#include "platform/capture/TCaptureDevice.h"
#include "platform/capture/TFrameThrottle.h"
#include "platform/capture/VfwCapture.h"
#include "platform/capture/recording/TFrameReader.h"
#include "platform/capture/recording/TRecorder.h"

#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <vector>

// The capture window: holds the connected device, streams while preview or
// overlay is on, hands the frames to the frame callback in the program's frame
// layout at the preview rate, and with overlay on shows them itself.
// A device that stops working ends the capture with one warning.
class TCaptureWindow final : public QWidget, private TFrameSink {
public:
    explicit TCaptureWindow(QWidget* parent);
    ~TCaptureWindow() override;

    HWND Handle() const { return handle_; }

    bool Connect(int32_t index);
    // Connects the recording `fileName`; a recording already connected under that
    // name is kept as it stands. Throws std::runtime_error with the message for
    // the user when it cannot be played (the window is left without a device).
    void ConnectRecording(const std::string& fileName, TPictureCheck check);
    // Hands the next frame of a recording to the frame callback at once.
    bool GrabFrame();
    // Hands frame `number` of a recording to the frame callback at once.
    bool SeekFrame(int32_t number);
    std::optional<TPlaybackPosition> Playback() const;
    bool Disconnect();
    std::optional<CAPDRIVERCAPS> Caps() const;
    std::optional<BITMAPINFOHEADER> Format() const;
    bool SetPreview(bool on);
    void SetPreviewRate(uint16_t milliseconds);
    // Whether recordings play at the times they were recorded (where the file
    // keeps them) rather than at the preview rate.
    void SetRecordedRate(bool on);
    bool SetOverlay(bool on);
    void SetFrameCallback(CAPVIDEOCALLBACK callback);
    bool ShowSourceDialog();
    bool ShowFormatDialog();
    TCaptureWindowState State() const;
    // The time between the frames handed to the callback, in seconds: the
    // device's frame interval, times the frames the preview rate drops between
    // two handed over. 0 when the device does not know its interval.
    double FrameInterval() const;

    // Records the frames the callback gets, as the device delivered them,
    // into `fileName` (TRecorder), replacing any recording under way. Throws
    // std::runtime_error with the message for the user when it cannot start.
    void StartRecording(const std::string& fileName);
    // Finishes the file; the final status, or nothing when none was recording.
    std::optional<TRecordStatus> StopRecording();
    std::optional<TRecordStatus> RecordingStatus() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool WantsFrame(const TFrameStamp& stamp) override;
    void TakeFrame(std::vector<uint8_t>& frame, TFrameSize size, const TFrameStamp& stamp,
                   const TDeepFrame& deep) override;
    void TakeLaidOutFrame(uint8_t* frame, TFrameSize size, const TDeepFrame& deep) override;
    void TakeRawFrame(const TRawFrame& raw, const TFrameStamp& stamp) override;
    // Records a BGR frame, rows `stride` bytes apart from the top one.
    void RecordBgr(const uint8_t* top, ptrdiff_t stride, TFrameSize size, int64_t timeUs);
    // Hands a frame in the frame layout, captured at `timeUs`, to the callback;
    // `owner`: the vector holding it, which the callback may take (or null).
    void Deliver(uint8_t* frame, uint32_t bytes, int64_t timeUs, const TDeepFrame& deep = {},
                 std::vector<uint8_t>* owner = nullptr);
    void DeviceFailed(const std::string& message) override;

    // Starts or stops the stream to match preview and overlay; false when the
    // device failed (the window may be gone then).
    bool ApplyStreaming();
    void DropDevice();
    // Puts a camera just connected in the format kept for it, when it still offers it.
    void ApplyKeptFormat();
    // Ends the capture and warns; the window may be gone after it.
    void Fail(const std::string& message);

    HWND handle_ = 0;
    std::unique_ptr<TCaptureDevice> device_;
    int32_t deviceIndex_ = 0;
    std::string recording_;  // the file name of a connected recording
    uint64_t connection_ = 0;  // counts connections, so a dialog knows its device
    bool preview_ = false;
    bool overlay_ = false;
    bool streaming_ = false;
    uint16_t previewRate_ = 0;
    bool recordedRate_ = false;
    CAPVIDEOCALLBACK callback_ = nullptr;
    TFrameThrottle throttle_;
    // Where the frame times of this stream count from (microseconds, on the
    // clock of the first frame's stamp); empty until the first frame.
    std::optional<int64_t> streamStartUs_;
    TFrameSize frameSize_;
    std::vector<uint8_t> frame_;  // with overlay on, the newest frame as the overlay shows it
    std::unique_ptr<TRecorder> recorder_;
    bool rawRecorded_ = false;  // the frame TakeFrame gets was recorded as delivered
    std::vector<uint8_t> recordRows_;  // a played frame top row first, for the recorder
};

// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/capture/TCaptureWindow.h"

#include "platform/capture/CaptureClock.h"
#include "platform/capture/CaptureDialogRunner.h"
#include "platform/capture/CaptureFormatMemory.h"
#include "platform/capture/CaptureWindowRegistry.h"
#include "platform/capture/FrameLayout.h"
#include "platform/capture/TCaptureDriverList.h"
#include "platform/capture/TFormatDialog.h"
#include "platform/capture/TSourceDialog.h"
#include "platform/capture/recording/RecordingFile.h"
#include "platform/capture/recording/TRecordingDevice.h"
#include "platform/controls/MessageBox.h"

#include <QImage>
#include <QPainter>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include <exception>

namespace {
constexpr uint32_t kHeaderDone = 0x1;
constexpr uint32_t kHeaderKeyFrame = 0x8;
}  // namespace

TCaptureWindow::TCaptureWindow(QWidget* parent) : QWidget(parent), handle_(RegisterCaptureWindow(this))
{
    // The window lies over the picture; mouse work on the picture goes through it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

TCaptureWindow::~TCaptureWindow()
{
    UnregisterCaptureWindow(handle_);
    DropDevice();
    StopRecording();
}

bool TCaptureWindow::Connect(int32_t index)
{
    DropDevice();
    std::unique_ptr<TCaptureDevice> device;
    try {
        device = CaptureDriverList().Open(index);
    } catch (const std::exception& refusal) {
        // Last step: the modal box runs the event loop, which may destroy this window.
        ShowMessageBox(refusal.what(), TMessageIcon::Warning);
        return false;
    }
    if (!device)
        return false;
    device_ = std::move(device);
    deviceIndex_ = index;
    ++connection_;
    ApplyKeptFormat();
    device_->SetFrameInterval(previewRate_);
    return true;
}

void TCaptureWindow::ApplyKeptFormat()
{
    const std::string camera = device_->Identity();
    const TCaptureFormatMemory& memory = CaptureFormatMemory();
    if (camera.empty() || !memory.Read)
        return;
    const std::optional<TKeptFormat> kept = ParseKeptFormat(memory.Read(camera));
    if (!kept || (device_->FrameSize() == kept->Size && device_->PixelFormat() == kept->PixelFormat))
        return;
    const std::vector<TCaptureFormat> offered = device_->Formats(kept->Size);
    // A camera that no longer offers it keeps its default.
    if (std::none_of(offered.begin(), offered.end(),
                     [&](const TCaptureFormat& format) { return format.PixelFormat == kept->PixelFormat; }))
        return;
    // The stream is off: a refusal leaves the format as it was, which is all
    // that can come of it.
    device_->SetFormat(kept->Size, kept->PixelFormat);
}

void TCaptureWindow::ConnectRecording(const std::string& fileName, TPictureCheck check)
{
    if (device_ && recording_ == fileName)
        return;
    DropDevice();
    device_ = std::make_unique<TRecordingDevice>(fileName, OpenRecording(fileName, check));
    recording_ = fileName;
    deviceIndex_ = 0;
    ++connection_;
    device_->SetFrameInterval(previewRate_);
    device_->SetRecordedRate(recordedRate_);
}

bool TCaptureWindow::GrabFrame()
{
    // Last step: the callback may destroy this window.
    return device_ && device_->Grab(*this);
}

bool TCaptureWindow::SeekFrame(int32_t number)
{
    // Last step: the callback may destroy this window.
    return device_ && device_->Seek(number, *this);
}

std::optional<TPlaybackPosition> TCaptureWindow::Playback() const
{
    return device_ ? device_->Playback() : std::nullopt;
}

bool TCaptureWindow::Disconnect()
{
    if (!device_)
        return false;
    DropDevice();
    return true;
}

void TCaptureWindow::DropDevice()
{
    if (device_)
        device_->Stop();
    device_.reset();
    recording_.clear();
    preview_ = false;
    overlay_ = false;
    streaming_ = false;
    update();
}

std::optional<CAPDRIVERCAPS> TCaptureWindow::Caps() const
{
    if (!device_)
        return std::nullopt;
    const TDeviceCaps caps = device_->Caps();
    CAPDRIVERCAPS result{};
    result.wDeviceIndex = uint32_t(deviceIndex_);
    result.fHasOverlay = caps.HasOverlay;
    result.fHasDlgVideoSource = caps.HasSourceDialog;
    result.fHasDlgVideoFormat = caps.HasFormatDialog;
    result.fCaptureInitialized = 1;
    return result;
}

std::optional<BITMAPINFOHEADER> TCaptureWindow::Format() const
{
    if (!device_)
        return std::nullopt;
    const TFrameSize size = device_->FrameSize();
    const uint32_t bytes = FrameBytes(size);
    if (bytes == 0)
        return std::nullopt;
    BITMAPINFOHEADER header{};
    header.biSize = sizeof(BITMAPINFOHEADER);
    header.biWidth = size.Width;
    header.biHeight = size.Height;
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biSizeImage = bytes;
    return header;
}

bool TCaptureWindow::SetPreview(bool on)
{
    if (!device_)
        return false;
    preview_ = on;
    return ApplyStreaming();
}

void TCaptureWindow::SetPreviewRate(uint16_t milliseconds)
{
    previewRate_ = milliseconds;
    // Last step: a device that fails here ends the capture, and the window may go.
    if (device_)
        device_->SetFrameInterval(milliseconds);
}

void TCaptureWindow::SetRecordedRate(bool on)
{
    recordedRate_ = on;
    if (device_)
        device_->SetRecordedRate(on);
}

bool TCaptureWindow::SetOverlay(bool on)
{
    if (!device_ || (on && !device_->Caps().HasOverlay))
        return false;
    overlay_ = on;
    update();
    return ApplyStreaming();
}

void TCaptureWindow::SetFrameCallback(CAPVIDEOCALLBACK callback)
{
    callback_ = callback;
}

bool TCaptureWindow::ApplyStreaming()
{
    const bool wanted = device_ && (preview_ || overlay_);
    if (wanted == streaming_)
        return true;
    if (!wanted) {
        device_->Stop();
        streaming_ = false;
        return true;
    }
    const std::string failure = device_->Start(*this);
    if (!failure.empty()) {
        Fail(failure);
        return false;
    }
    streaming_ = true;
    streamStartUs_.reset();
    throttle_.Reset();
    return true;
}

bool TCaptureWindow::WantsFrame(const TFrameStamp& stamp)
{
    if (!streamStartUs_)
        streamStartUs_ = stamp.TimeUs;
    if (!streaming_ || (!callback_ && !overlay_))
        return false;
    throttle_.SetRate(previewRate_, device_ ? device_->FrameIntervalSeconds() : 0);
    return throttle_.Take(stamp.TimeUs);
}

void TCaptureWindow::TakeFrame(std::vector<uint8_t>& owned, TFrameSize size, const TFrameStamp& stamp,
                               const TDeepFrame& deep)
{
    const uint32_t bytes = FrameBytes(size);
    if (bytes == 0 || owned.size() < bytes)
        return;
    uint8_t* frame = owned.data();
    std::vector<uint8_t>* owner = &owned;
    if (recorder_ && !std::exchange(rawRecorded_, false)) {
        // The frame layout keeps its rows bottom-up: the top row is the last.
        const ptrdiff_t stride = FrameStride(size.Width);
        RecordBgr(frame + stride * (size.Height - 1), -stride, size, stamp.TimeUs);
    }
    if (overlay_) {
        // The overlay paints later, from a frame of its own; the device's is
        // rewritten by its next frame.
        frame_.assign(frame, frame + bytes);
        frameSize_ = size;
        update();
        frame = frame_.data();
        owner = nullptr;
    }
    Deliver(frame, bytes, stamp.TimeUs, deep, owner);
}

void TCaptureWindow::TakeLaidOutFrame(uint8_t* frame, TFrameSize size, const TDeepFrame& deep)
{
    const uint32_t bytes = FrameBytes(size);
    if (bytes == 0)
        return;
    // A recording that handed over its last frame has stopped: preview is off
    // until it is asked for again, which starts from the first frame.
    const std::optional<TPlaybackPosition> position = device_ ? device_->Playback() : std::nullopt;
    if (position && position->Ended) {
        preview_ = false;
        streaming_ = false;
    }
    // A recording's frame carries the time the file keeps for it; where the
    // file keeps none, its number times the recording's interval (the preview
    // rate's for one that tells none, such as a TIFF stack), so that frames
    // skipped leave gaps in time and a replay gives the same times, however
    // fast the machine. A camera's frame takes the clock.
    double interval = device_ ? device_->FrameIntervalSeconds() : 0;
    if (position && !(interval > 0))
        interval = double(previewRate_) / 1000;
    const bool recorded = position && position->TimeUs >= 0;
    const bool numbered = !recorded && position && position->Frame > 0 && interval > 0;
    int64_t nowUs = CaptureNow() * 1000;
    if (recorded)
        nowUs = position->TimeUs;
    else if (numbered)
        nowUs = int64_t(std::llround(double(position->Frame - 1) * interval * 1e6));
    if (!streamStartUs_ || recorded || numbered)
        streamStartUs_ = recorded || numbered ? 0 : nowUs;
    if (recorder_) {
        // The frame layout keeps its rows bottom-up: the top row is the last.
        const ptrdiff_t stride = FrameStride(size.Width);
        RecordBgr(frame + stride * (size.Height - 1), -stride, size, nowUs);
    }
    Deliver(frame, bytes, nowUs, deep);
}

void TCaptureWindow::TakeRawFrame(const TRawFrame& raw, const TFrameStamp& stamp)
{
    rawRecorded_ = recorder_ && TRecorder::Supports(raw.FourCc);
    if (rawRecorded_)
        recorder_->Push(raw, stamp.TimeUs);
}

void TCaptureWindow::RecordBgr(const uint8_t* top, ptrdiff_t stride, TFrameSize size, int64_t timeUs)
{
    const size_t row = size_t(size.Width) * 3;
    const uint8_t* rows = top;
    if (stride != ptrdiff_t(row)) {
        recordRows_.resize(row * size_t(size.Height));
        for (int32_t y = 0; y < size.Height; ++y)
            std::memcpy(recordRows_.data() + row * size_t(y), top + stride * y, row);
        rows = recordRows_.data();
    }
    recorder_->Push({MakeFourCc('B', 'G', 'R', '3'), size, rows, row * size_t(size.Height), uint32_t(row)}, timeUs);
}

void TCaptureWindow::StartRecording(const std::string& fileName)
{
    StopRecording();
    recorder_ = std::make_unique<TRecorder>(fileName);
    rawRecorded_ = false;
}

std::optional<TRecordStatus> TCaptureWindow::StopRecording()
{
    if (!recorder_)
        return std::nullopt;
    const TRecordStatus status = recorder_->Stop();
    recorder_.reset();
    return status;
}

std::optional<TRecordStatus> TCaptureWindow::RecordingStatus() const
{
    return recorder_ ? std::optional(recorder_->Status()) : std::nullopt;
}

void TCaptureWindow::Deliver(uint8_t* frame, uint32_t bytes, int64_t timeUs, const TDeepFrame& deep,
                             std::vector<uint8_t>* owner)
{
    if (!callback_)
        return;
    VIDEOHDR header{};
    header.lpData = frame;
    header.dwBufferLength = bytes;
    header.dwBytesUsed = bytes;
    header.dwTimeCaptured = uint64_t(std::max<int64_t>(timeUs - streamStartUs_.value_or(timeUs), 0));
    header.dwFlags = kHeaderDone | kHeaderKeyFrame;
    header.lpDeepData = deep.Samples;
    header.dwDeepChannels = uint32_t(std::max(deep.Channels, 0));
    header.dwDeepBits = uint32_t(std::max(deep.Bits, 0));
    header.lpDataOwner = owner;
    // Last step: the callback may destroy this window.
    callback_(handle_, &header);
}

void TCaptureWindow::DeviceFailed(const std::string& message)
{
    Fail(message);
}

void TCaptureWindow::Fail(const std::string& message)
{
    DropDevice();
    // Last step: the modal box runs the event loop, which may destroy this window.
    ShowMessageBox(message, TMessageIcon::Warning);
}

bool TCaptureWindow::ShowSourceDialog()
{
    if (!device_ || !device_->Caps().HasSourceDialog)
        return false;
    // The dialog runs its own event loop: the device may fail and this window may
    // go while it is open, so it reaches the device only through a check.
    const QPointer<TCaptureWindow> self(this);
    const uint64_t connection = connection_;
    auto apply = [self, connection](uint32_t id, int32_t value) {
        if (self && self->device_ && self->connection_ == connection)
            return self->device_->SetControl(id, value);
        return TControlResult{};
    };
    const QPointer<TSourceDialog> dialog = new TSourceDialog(device_->Controls(), apply, this);
    RunCaptureDialog(*dialog);
    const std::string refusals = dialog ? dialog->UndoRefusals() : std::string();
    delete dialog.data();
    // Last step: the modal box runs the event loop, which may destroy this window.
    if (!refusals.empty())
        ShowMessageBox("Not every setting could be put back:\n" + refusals, TMessageIcon::Warning);
    return true;
}

bool TCaptureWindow::ShowFormatDialog()
{
    if (!device_ || !device_->Caps().HasFormatDialog)
        return false;
    const QPointer<TCaptureWindow> self(this);
    const uint64_t connection = connection_;
    auto formatsAt = [self, connection](TFrameSize size) {
        if (self && self->device_ && self->connection_ == connection)
            return self->device_->Formats(size);
        return std::vector<TCaptureFormat>();
    };
    const QPointer<TFormatDialog> dialog =
        new TFormatDialog(device_->FrameSizes(), device_->FrameSize(), device_->PixelFormat(), formatsAt, this);
    const int result = RunCaptureDialog(*dialog);
    if (!self || !dialog)
        return true;
    const TFrameSize choice = dialog->Choice();
    const uint32_t formatChoice = dialog->FormatChoice();
    delete dialog.data();
    if (result != QDialog::Accepted || !device_ || connection_ != connection)
        return true;
    const std::string failure =
        formatChoice != 0 ? device_->SetFormat(choice, formatChoice) : device_->SetFrameSize(choice);
    if (!failure.empty()) {
        Fail(failure);
        return true;
    }
    // What the camera took is kept, for the next time it is connected.
    const std::string camera = device_->Identity();
    const TCaptureFormatMemory& memory = CaptureFormatMemory();
    if (!camera.empty() && memory.Write && device_->PixelFormat() != 0)
        memory.Write(camera, KeptFormatText({device_->FrameSize(), device_->PixelFormat()}));
    return true;
}

TCaptureWindowState TCaptureWindow::State() const
{
    TCaptureWindowState state;
    state.Connected = device_ != nullptr;
    state.DriverIndex = deviceIndex_;
    state.Preview = preview_;
    state.Overlay = overlay_;
    state.Streaming = streaming_;
    state.PreviewRate = previewRate_;
    state.Callback = callback_;
    state.Geometry = geometry();
    state.Visible = !isHidden();
    state.DamagedFrames = device_ ? device_->DamagedFrames() : 0;
    state.LostFrames = device_ ? device_->LostFrames() : 0;
    state.DroppedFrames = device_ ? device_->DroppedFrames() : 0;
    return state;
}

double TCaptureWindow::FrameInterval() const
{
    const double produced = device_ ? device_->FrameIntervalSeconds() : 0;
    if (!(produced > 0))
        return 0;
    // A recording hands over every frame it holds, whatever the preview rate.
    if (device_->Playback())
        return produced;
    TFrameThrottle throttle;
    throttle.SetRate(previewRate_, produced);
    return throttle.Interval();
}

void TCaptureWindow::paintEvent(QPaintEvent*)
{
    if (!overlay_ || frame_.empty())
        return;
    const QImage image(frame_.data(), frameSize_.Width, frameSize_.Height, FrameStride(frameSize_.Width),
                       QImage::Format_BGR888);
    QPainter painter(this);
    // The frame is stored bottom-up.
    painter.translate(0, frameSize_.Height);
    painter.scale(1, -1);
    painter.drawImage(0, 0, image);
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/capture/VfwCapture.h"

#include "platform/capture/CaptureWindowRegistry.h"
#include "platform/capture/CaptureWindowState.h"
#include "platform/capture/TCaptureDriverList.h"
#include "platform/capture/TCaptureWindow.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {
// The highest driver index accepted; every driver entry point checks against it.
constexpr int32_t kLastDriverIndex = 9;

// Zero-terminated copy cut to the buffer.
void CopyText(const std::string& text, char* buffer, int size)
{
    // A null buffer or a size of 0 or less leaves nothing written.
    if (buffer == nullptr || size <= 0)
        return;
    // Leaves room for the terminator: with size 5, "camera" is copied as "came" followed by '\0'.
    const size_t length = std::min(text.size(), size_t(size) - 1);
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
}
}  // namespace

HWND capCreateCaptureWindowA(const char* windowName, uint32_t style, int x, int y, int width, int height,
                             QWidget* parent, int)
{
    // Asking for a child window without a parent is refused with handle 0.
    if ((style & WS_CHILD) != 0 && parent == nullptr)
        return 0;
    auto* window = new TCaptureWindow(parent);
    if (windowName != nullptr)
        window->setWindowTitle(QString::fromLocal8Bit(windowName));
    // Negative sizes are clamped to 0, as SetWindowPos also does.
    window->setGeometry(x, y, std::max(width, 0), std::max(height, 0));
    window->setVisible((style & WS_VISIBLE) != 0);
    // Later calls find the window again from this handle through FindCaptureWindow.
    return window->Handle();
}

bool capGetDriverDescriptionA(uint16_t index, char* name, int nameSize, char* version, int versionSize)
{
    // Indices above the limit are refused before the installed driver list is asked.
    if (index > kLastDriverIndex)
        return false;
    const std::optional<TDriverDescription> description = CaptureDriverList().Describe(index);
    if (!description)
        return false;
    // Name and version buffers are filled independently; a null one is skipped.
    CopyText(description->Name, name, nameSize);
    CopyText(description->Version, version, versionSize);
    return true;
}

std::string capGetDriverRefusal(uint16_t index)
{
    if (index > kLastDriverIndex)
        return {};
    const std::optional<TDriverDescription> description = CaptureDriverList().Describe(index);
    return description ? description->Refusal : std::string();
}

bool capDriverConnect(HWND handle, int32_t index)
{
    TCaptureWindow* window = FindCaptureWindow(handle);
    if (window == nullptr)
        return false;
    // An out-of-range index still disconnects any connected driver before failing.
    if (index < 0 || index > kLastDriverIndex) {
        window->Disconnect();
        return false;
    }
    return window->Connect(index);
}

bool capDriverDisconnect(HWND handle)
{
    TCaptureWindow* window = FindCaptureWindow(handle);
    return window != nullptr && window->Disconnect();
}

bool capDriverGetCaps(HWND handle, CAPDRIVERCAPS* caps, uint16_t size)
{
    TCaptureWindow* window = FindCaptureWindow(handle);
    // A null or zero-sized destination is refused before the window is asked.
    if (window == nullptr || caps == nullptr || size == 0)
        return false;
    const std::optional<CAPDRIVERCAPS> result = window->Caps();
    if (!result)
        return false;
    // Copies at most `size` bytes, so a smaller caller structure gets a prefix: size 20 covers
    // wDeviceIndex through fHasDlgVideoDisplay of the 44 bytes.
    std::memcpy(caps, &*result, std::min<size_t>(size, sizeof(CAPDRIVERCAPS)));
    return true;
}

bool capPreview(HWND handle, bool on)
{
    TCaptureWindow* window = FindCaptureWindow(handle);
    return window != nullptr && window->SetPreview(on);
}

bool capPreviewRate(HWND handle, uint16_t milliseconds)
{
    TCaptureWindow* window = FindCaptureWindow(handle);
    if (window == nullptr)
        return false;
    // Always succeeds for a live window; the rate is not validated here.
    window->SetPreviewRate(milliseconds);
    return true;
}

bool capPlayAtRecordedRate(HWND handle, bool on)
{
    TCaptureWindow* window = FindCaptureWindow(handle);
    if (window == nullptr)
        return false;
    window->SetRecordedRate(on);
    return true;
}

bool capOverlay(HWND handle, bool on)
{
    TCaptureWindow* window = FindCaptureWindow(handle);
    return window != nullptr && window->SetOverlay(on);
}

bool capSetCallbackOnFrame(HWND handle, CAPVIDEOCALLBACK callback)
{
    TCaptureWindow* window = FindCaptureWindow(handle);
    if (window == nullptr)
        return false;
    // A null callback is passed on as well; per the header that removes it.
    window->SetFrameCallback(callback);
    return true;
}

uint32_t capGetVideoFormatSize(HWND handle)
{
    TCaptureWindow* window = FindCaptureWindow(handle);
    // Reports the header alone, 40 bytes, whenever the window has a format.
    return window != nullptr && window->Format() ? sizeof(BITMAPINFOHEADER) : 0;
}

uint32_t capGetVideoFormat(HWND handle, void* buffer, uint16_t size)
{
    TCaptureWindow* window = FindCaptureWindow(handle);
    if (window == nullptr || buffer == nullptr)
        return 0;
    const std::optional<BITMAPINFOHEADER> format = window->Format();
    if (!format)
        return 0;
    // The count is clamped to the header: size 16 copies and returns 16, while size 100 copies 40.
    const uint32_t count = std::min<uint32_t>(size, sizeof(BITMAPINFOHEADER));
    std::memcpy(buffer, &*format, count);
    return count;
}

bool capDlgVideoSource(HWND handle)
{
    TCaptureWindow* window = FindCaptureWindow(handle);
    return window != nullptr && window->ShowSourceDialog();
}

bool capDlgVideoFormat(HWND handle)
{
    TCaptureWindow* window = FindCaptureWindow(handle);
    return window != nullptr && window->ShowFormatDialog();
}

bool capDriverConnectFile(HWND handle, const std::string& fileName, TPictureCheck check)
{
    TCaptureWindow* window = FindCaptureWindow(handle);
    if (window == nullptr)
        return false;
    // Errors from ConnectRecording propagate as exceptions; true only means the window was alive.
    window->ConnectRecording(fileName, check);
    return true;
}

bool capGrabFrameNoStop(HWND handle)
{
    TCaptureWindow* window = FindCaptureWindow(handle);
    return window != nullptr && window->GrabFrame();
}

bool capSeekFrame(HWND handle, int32_t number)
{
    TCaptureWindow* window = FindCaptureWindow(handle);
    return window != nullptr && window->SeekFrame(number);
}

bool capGetFrameLosses(HWND handle, TFrameLosses* losses)
{
    // CaptureWindowState yields a state only for a live window, so `window` is non-null by the
    // time Playback is called. A connected recording makes the call fail.
    const std::optional<TCaptureWindowState> state = CaptureWindowState(handle);
    TCaptureWindow* window = FindCaptureWindow(handle);
    if (!state || !state->Connected || losses == nullptr || window->Playback())
        return false;
    *losses = {state->LostFrames, state->DroppedFrames};
    return true;
}

bool capGetPlaybackPosition(HWND handle, TPlaybackPosition* position)
{
    TCaptureWindow* window = FindCaptureWindow(handle);
    if (window == nullptr || position == nullptr)
        return false;
    const std::optional<TPlaybackPosition> playback = window->Playback();
    if (!playback)
        return false;
    *position = *playback;
    return true;
}

bool capFileRecordStart(HWND handle, const std::string& fileName)
{
    TCaptureWindow* window = FindCaptureWindow(handle);
    if (window == nullptr)
        return false;
    window->StartRecording(fileName);
    return true;
}

bool capFileRecordStop(HWND handle, TRecordStatus* status)
{
    TCaptureWindow* window = FindCaptureWindow(handle);
    // A dead handle is treated like a window that was not recording.
    const std::optional<TRecordStatus> final = window != nullptr ? window->StopRecording() : std::nullopt;
    if (final && status != nullptr)
        *status = *final;
    return final.has_value();
}

bool capFileRecordStatus(HWND handle, TRecordStatus* status)
{
    TCaptureWindow* window = FindCaptureWindow(handle);
    // Same rule as stopping: a dead handle reads as nothing recording.
    const std::optional<TRecordStatus> now = window != nullptr ? window->RecordingStatus() : std::nullopt;
    if (now && status != nullptr)
        *status = *now;
    return now.has_value();
}

bool IsWindow(HWND handle)
{
    return FindCaptureWindow(handle) != nullptr;
}

bool SetWindowPos(HWND handle, int x, int y, int width, int height)
{
    TCaptureWindow* window = FindCaptureWindow(handle);
    if (window == nullptr)
        return false;
    // Changes position and size only, clamping negatives as at creation.
    window->setGeometry(x, y, std::max(width, 0), std::max(height, 0));
    return true;
}

bool DestroyWindow(HWND handle)
{
    TCaptureWindow* window = FindCaptureWindow(handle);
    if (window == nullptr)
        return false;
    // The window is deleted directly, whether or not it has a parent widget.
    delete window;
    return true;
}

double capGetFrameInterval(HWND handle)
{
    TCaptureWindow* window = FindCaptureWindow(handle);
    // A dead handle gives 0, the same as a driver that reports no interval.
    return window == nullptr ? 0 : window->FrameInterval();
}

std::optional<TCaptureWindowState> CaptureWindowState(HWND handle)
{
    TCaptureWindow* window = FindCaptureWindow(handle);
    if (window == nullptr)
        return std::nullopt;
    return window->State();
}

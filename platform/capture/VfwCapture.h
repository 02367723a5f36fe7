// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/capture/TCaptureDevice.h"
#include "platform/capture/recording/TFrameReader.h"
#include "platform/capture/recording/TRecorder.h"

class QWidget;

// The capture operations the image window uses, named after the classic capture
// library. A capture window is known by its handle; every operation on a handle
// that is not alive (never created, or destroyed) yields false or 0 and does nothing.
// Handles are never reused, so a stale handle stays dead.

using HWND = uint32_t;  // capture window handle; 0 = none

struct CAPDRIVERCAPS {
    uint32_t wDeviceIndex;
    int32_t fHasOverlay;
    int32_t fHasDlgVideoSource;
    int32_t fHasDlgVideoFormat;
    int32_t fHasDlgVideoDisplay;
    int32_t fCaptureInitialized;
    int32_t fDriverSuppliesPalettes;
    uint32_t hVideoIn;
    uint32_t hVideoOut;
    uint32_t hVideoExtIn;
    uint32_t hVideoExtOut;
};
static_assert(sizeof(CAPDRIVERCAPS) == 44);

struct BITMAPINFOHEADER {
    uint32_t biSize;
    int32_t biWidth;
    int32_t biHeight;  // positive: rows bottom-up
    uint16_t biPlanes;
    uint16_t biBitCount;
    uint32_t biCompression;
    uint32_t biSizeImage;
    int32_t biXPelsPerMeter;
    int32_t biYPelsPerMeter;
    uint32_t biClrUsed;
    uint32_t biClrImportant;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40);

// One frame handed to the frame callback: 24-bit BGR, rows bottom-up, each row
// padded with zero bytes to a multiple of 4.
struct VIDEOHDR {
    uint8_t* lpData;
    uint32_t dwBufferLength;
    uint32_t dwBytesUsed;
    // Microseconds since the stream's first frame was captured, on the device's
    // own clock where it keeps one.
    uint64_t dwTimeCaptured;
    uintptr_t dwUser;
    uint32_t dwFlags;
    uintptr_t dwReserved[4];
    // A deep format's frame at full depth beside the 8-bit one (null otherwise):
    // dwDeepChannels samples a pixel (1 grey, 3 red-green-blue), top row first, no
    // padding, dwDeepBits significant bits (the low ones) in each.
    const uint16_t* lpDeepData;
    uint32_t dwDeepChannels;
    uint32_t dwDeepBits;
    // The vector lpData points at the start of, when the callback may keep the
    // frame by swapping it for a vector of its own (see TFrameSink::TakeFrame);
    // null: the bytes are valid during the call only.
    std::vector<uint8_t>* lpDataOwner;
};

using CAPVIDEOCALLBACK = intptr_t (*)(HWND, VIDEOHDR*);

constexpr uint32_t WS_CHILD = 0x40000000;
constexpr uint32_t WS_VISIBLE = 0x10000000;

// A capture window: a child widget of `parent` at (x, y) of the given size.
// 0 when WS_CHILD is asked for without a parent.
HWND capCreateCaptureWindowA(const char* windowName, uint32_t style, int x, int y, int width, int height,
                             QWidget* parent, int id);
// Name and version of driver `index` (0 to 9), zero-terminated and cut to the
// buffer sizes; false for indices above 9 and drivers not present.
bool capGetDriverDescriptionA(uint16_t index, char* name, int nameSize, char* version, int versionSize);
// Why driver `index` is listed but cannot be connected (the user may not open the
// device), for the user; empty when it can be, or is not present.
std::string capGetDriverRefusal(uint16_t index);
// Connects driver `index`, replacing any connected one (which is disconnected
// even when the new one fails). Preview and overlay start off.
bool capDriverConnect(HWND window, int32_t index);
bool capDriverDisconnect(HWND window);
// False when no driver is connected.
bool capDriverGetCaps(HWND window, CAPDRIVERCAPS* caps, uint16_t size);
bool capPreview(HWND window, bool on);
// Frames are handed over at most once per `milliseconds`; sooner ones are dropped.
bool capPreviewRate(HWND window, uint16_t milliseconds);
// Recordings play at the times they were recorded (on) or at the preview rate.
bool capPlayAtRecordedRate(HWND window, bool on);
// The window shows the frames itself; false when the driver has no overlay.
bool capOverlay(HWND window, bool on);
// Frames go to `callback` on the user-interface thread while preview or overlay
// is on; nullptr removes it.
bool capSetCallbackOnFrame(HWND window, CAPVIDEOCALLBACK callback);
// Size of the format block (a BITMAPINFOHEADER), 0 when there is no format.
uint32_t capGetVideoFormatSize(HWND window);
// Copies up to `size` bytes of the format block; the count copied.
uint32_t capGetVideoFormat(HWND window, void* buffer, uint16_t size);
// The time between the frames handed to the frame callback, in seconds, as the
// connected driver reports it; 0 when it does not, or nothing is connected.
double capGetFrameInterval(HWND window);
bool capDlgVideoSource(HWND window);
bool capDlgVideoFormat(HWND window);

// Recordings: a video file, a multi-page TIFF file or a folder of numbered
// pictures, played like a camera at the preview rate, with no overlay and no
// dialogs. Connecting replaces any connected driver; the recording connected
// already under that name is kept where it stands. Throws std::runtime_error
// with the message for the user when it cannot be played; false when the window
// is not alive. `check` judges picture files before they are read (may be null).
bool capDriverConnectFile(HWND window, const std::string& fileName, TPictureCheck check);
// Hands the next frame of a connected recording to the frame callback at once,
// without starting preview; false when there is no recording or no frame left.
bool capGrabFrameNoStop(HWND window);
// Hands frame `number` (1 = the first) of a connected recording to the frame
// callback at once, as the start of a new run; playback goes on from it. False
// when there is no recording or the frame cannot be read.
bool capSeekFrame(HWND window, int32_t number);
// Where the connected recording stands; false when no recording is connected.
bool capGetPlaybackPosition(HWND window, TPlaybackPosition* position);

// The frames of the connected camera lost in its driver and dropped by the program
// since it was connected.
struct TFrameLosses {
    uint64_t Lost = 0;
    uint64_t Dropped = 0;
};
// False when nothing, or a recording, is connected.
bool capGetFrameLosses(HWND window, TFrameLosses* losses);

// Recording: the frames the capture window hands over from now on, as the
// device delivered them, go into the Matroska file `fileName` (TRecorder); a
// recording under way is finished first. Throws std::runtime_error with the
// message for the user when the file cannot be made; false when the window is
// not alive.
bool capFileRecordStart(HWND window, const std::string& fileName);
// Finishes the recording; its final status into `status` (may be null). False
// when nothing was recording.
bool capFileRecordStop(HWND window, TRecordStatus* status);
// Where the recording stands; false when nothing is recording.
bool capFileRecordStatus(HWND window, TRecordStatus* status);

bool IsWindow(HWND window);
// Position and size; no Z-order change.
bool SetWindowPos(HWND window, int x, int y, int width, int height);
bool DestroyWindow(HWND window);

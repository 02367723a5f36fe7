// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "platform/capture/CaptureClock.h"
#include "platform/capture/CaptureDialogRunner.h"
#include "platform/capture/TCaptureDriverList.h"
#include "platform/capture/VfwCapture.h"
#include "platform/controls/MessageBox.h"
#include "tests/EventPump.h"

#include <linux/videodev2.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

// What the frame callback received, copied out of the header.
struct ReceivedFrame {
    HWND Window = 0;
    std::vector<uint8_t> Bytes;
    uint32_t BufferLength = 0;
    uint64_t TimeCaptured = 0;  // microseconds
    std::vector<uint16_t> Deep;  // the samples at full depth, when the format is deep
    uint32_t DeepChannels = 0;
    uint32_t DeepBits = 0;
};

// Installs itself as the target of FrameRecorder::Callback for its lifetime.
class FrameRecorder {
public:
    FrameRecorder();
    ~FrameRecorder();

    static intptr_t Callback(HWND window, VIDEOHDR* header);

    std::vector<ReceivedFrame> Frames;
    // Runs after each frame is recorded (for callbacks that act on the window).
    std::function<void(HWND window)> AfterFrame;
};

// Collects the message boxes instead of showing them.
class MessageRecorder {
public:
    MessageRecorder();
    ~MessageRecorder();

    std::vector<std::string> Warnings;
    std::vector<std::string> Errors;
    // Runs after each message, as code run by a modal box's event loop would.
    std::function<void()> AfterMessage;

private:
    TMessageSink previous_;
};

// Installs a driver list, a clock standing at 0 and a dialog runner for its
// lifetime, and puts back what was there before.
class InstalledCapture {
public:
    InstalledCapture(std::unique_ptr<TCaptureDriverList> list, TDialogRunner runner);
    ~InstalledCapture();

    int64_t Now = 0;

private:
    std::unique_ptr<TCaptureDriverList> previousList_;
    TCaptureClock previousClock_;
    TDialogRunner previousRunner_;
};

// A V4L2 control as a driver describes it: step 1, its minimum as the default.
v4l2_queryctrl ControlQuery(uint32_t id, uint32_t type, const char* name, int32_t minimum, int32_t maximum,
                            uint32_t flags = 0);

// Lets queued events (socket notifiers, timers that are due) run.
void PumpEvents();

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "platform/capture/CaptureClock.h"
#include "platform/capture/CaptureDialogRunner.h"
#include "platform/capture/TCaptureDevice.h"
#include "platform/capture/TCaptureDriverList.h"

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

// A scriptable capture backend for tests: drivers with chosen names, formats,
// capabilities and failures, frames delivered on demand, and a log of what the
// capture window did with each device.

struct TFakeDriverSetup {
    bool Present = true;  // listed under its index; may be connected
    std::string Name = "Fake camera";
    std::string Version = "1.0";
    int32_t Width = 320;
    int32_t Height = 240;
    bool HasOverlay = false;
    bool HasSourceDialog = true;
    bool HasFormatDialog = true;
    bool ConnectFails = false;
    // Starting the stream fails: capture stops with one warning.
    bool StartFails = false;
    // What the format dialog offers; empty: the current size only.
    std::vector<TFrameSize> FrameSizes = {};
    // What the source dialog shows; the values the window sets are kept here.
    std::vector<TCaptureControl> Controls = {};
    // The time between its frames it tells, in seconds; 0: it does not tell.
    double FrameIntervalSeconds = 0;
};

// A frame captured by the fake camera, ready for the program, and its stamp;
// with the bytes the camera delivered before conversion, in the format FourCc
// (none: the camera delivers BGR24 only).
struct TFakeFrame {
    const std::vector<uint8_t>* BgrTopDown = nullptr;
    TFrameStamp Stamp = {};
    const std::vector<uint8_t>* Raw = nullptr;
    uint32_t FourCc = 0;
    uint32_t BytesPerLine = 0;
};

using TFakePixel = std::array<uint8_t, 3>;  // blue, green, red

class TFakeDevice;

class TFakeCaptureDriver {
public:
    explicit TFakeCaptureDriver(TFakeDriverSetup setup);

    // May be changed at any time; a connected device follows it.
    TFakeDriverSetup Setup;

    bool Connected() const { return device_ != nullptr; }
    bool Streaming() const;
    // Offers one frame, BGR24 rows top first (3 * Width * Height bytes, else
    // std::invalid_argument). True when the capture window took it: the device
    // streams, and preview rate and callback or overlay let it through.
    bool DeliverFrame(const std::vector<uint8_t>& bgrTopDown);
    bool DeliverFrame(const std::function<TFakePixel(int32_t x, int32_t y)>& pixel);
    // Offers frames that were ready at the same time, oldest first, as a streaming
    // driver does: gaps in their frame counts are counted as lost, and of those the
    // window wants only the newest is handed over (the others count as dropped by
    // the program). True when one was handed over.
    bool DeliverReady(const std::vector<TFakeFrame>& frames);
    // The camera is pulled out: no longer listed, and a connected device fails,
    // at once when it streams (one warning), else when it is next started.
    void Unplug();
    // What the capture window did with the device, in order: "connect", "start",
    // "stop", "disconnect", "source dialog", "format dialog", "control <id>=<value>",
    // "size <width>x<height>".
    const std::vector<std::string>& Log() const { return log_; }

private:
    friend class TFakeDevice;

    TFakeDevice* device_ = nullptr;
    std::vector<std::string> log_;
};

// Installs fake drivers (initially none), a capture clock standing at 0 that
// only AdvanceClock moves, and a dialog runner that cancels the driver dialogs;
// puts back what was installed before when it goes. A device still connected
// then keeps its driver.
class TFakeCapture {
public:
    TFakeCapture();
    ~TFakeCapture();
    TFakeCapture(const TFakeCapture&) = delete;
    TFakeCapture& operator=(const TFakeCapture&) = delete;

    // Adds or replaces the driver under `index`.
    TFakeCaptureDriver& AddDriver(int32_t index, TFakeDriverSetup setup = {});
    // nullptr when none was added under `index`.
    TFakeCaptureDriver* Driver(int32_t index);

    void AdvanceClock(int64_t milliseconds);
    // How the driver dialogs are answered: the runner gets the dialog (to change
    // its editors) and returns QDialog::Accepted or QDialog::Rejected.
    void SetDialogAnswer(TDialogRunner answer);

private:
    struct TState;
    std::shared_ptr<TState> state_;
    std::unique_ptr<TCaptureDriverList> previousList_;
    TCaptureClock previousClock_;
    TDialogRunner previousRunner_;
};

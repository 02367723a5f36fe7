// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "platform/capture/VfwCapture.h"

#include <QRect>

#include <cstdint>
#include <optional>

// What a capture window is doing, for tests of the code that drives it.
struct TCaptureWindowState {
    bool Connected = false;
    int32_t DriverIndex = 0;
    bool Preview = false;
    bool Overlay = false;
    bool Streaming = false;
    uint16_t PreviewRate = 0;
    CAPVIDEOCALLBACK Callback = nullptr;
    QRect Geometry;
    bool Visible = false;  // shown itself (WS_VISIBLE), whatever its parent
    uint64_t DamagedFrames = 0;  // of the connected device
    uint64_t LostFrames = 0;  // in the driver, of the connected device
    uint64_t DroppedFrames = 0;  // passed over by the program, of the connected device
};

std::optional<TCaptureWindowState> CaptureWindowState(HWND window);

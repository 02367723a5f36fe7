// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "platform/capture/TCaptureDevice.h"

#include <memory>
#include <optional>
#include <string>

struct TDriverDescription {
    std::string Name;
    std::string Version;
    // Why it cannot be connected, for the user; empty when it can.
    std::string Refusal = {};
};

// The capture drivers the program can choose from, by index.
class TCaptureDriverList {
public:
    virtual ~TCaptureDriverList() = default;
    // Empty when no driver is present under `index`.
    virtual std::optional<TDriverDescription> Describe(int32_t index) = 0;
    // nullptr when the driver cannot be connected. Throws std::runtime_error with
    // the reason, for the user, when the device is there but cannot be used.
    virtual std::unique_ptr<TCaptureDevice> Open(int32_t index) = 0;
};

// The installed list: the V4L2 drivers unless another list was installed.
TCaptureDriverList& CaptureDriverList();
// Installs `list` (nullptr puts the V4L2 drivers back) and returns the list it
// replaces, to be installed again later. Connected devices stay connected.
std::unique_ptr<TCaptureDriverList> SetCaptureDriverList(std::unique_ptr<TCaptureDriverList> list);

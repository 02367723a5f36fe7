// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "platform/capture/VfwCapture.h"

class TCaptureWindow;

// Handles of the living capture windows. Handles count up and are never reused.
HWND RegisterCaptureWindow(TCaptureWindow* window);
void UnregisterCaptureWindow(HWND handle);
// nullptr when `handle` is not alive.
TCaptureWindow* FindCaptureWindow(HWND handle);

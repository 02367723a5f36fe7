// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/capture/CaptureWindowRegistry.h"

#include <map>

namespace {
struct TRegistry {
    std::map<HWND, TCaptureWindow*> windows;
    HWND lastHandle = 0;
};

TRegistry& Registry()
{
    static TRegistry registry;
    return registry;
}
}  // namespace

HWND RegisterCaptureWindow(TCaptureWindow* window)
{
    TRegistry& registry = Registry();
    const HWND handle = ++registry.lastHandle;
    registry.windows[handle] = window;
    return handle;
}

void UnregisterCaptureWindow(HWND handle)
{
    Registry().windows.erase(handle);
}

TCaptureWindow* FindCaptureWindow(HWND handle)
{
    const auto& windows = Registry().windows;
    const auto found = windows.find(handle);
    return found == windows.end() ? nullptr : found->second;
}

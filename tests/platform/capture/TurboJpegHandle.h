// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <turbojpeg.h>

#include <memory>

// A TurboJPEG instance, destroyed with it.
struct TurboJpegRelease {
    void operator()(void* handle) const { tjDestroy(handle); }
};
using TurboJpegHandle = std::unique_ptr<void, TurboJpegRelease>;

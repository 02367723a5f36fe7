// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/capture/TCaptureDriverList.h"

#include "platform/capture/v4l2/TV4l2DriverList.h"

namespace {
std::unique_ptr<TCaptureDriverList>& Installed()
{
    static std::unique_ptr<TCaptureDriverList> list;
    return list;
}
}  // namespace

TCaptureDriverList& CaptureDriverList()
{
    if (!Installed())
        Installed() = std::make_unique<TV4l2DriverList>(SystemV4l2Io());
    return *Installed();
}

std::unique_ptr<TCaptureDriverList> SetCaptureDriverList(std::unique_ptr<TCaptureDriverList> list)
{
    std::unique_ptr<TCaptureDriverList> previous = std::move(Installed());
    Installed() = std::move(list);
    return previous;
}

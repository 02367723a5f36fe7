// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>

// What the user is told when a connected device stops working.
inline constexpr char kCaptureDeviceLost[] = "The capture device was disconnected. Capture has stopped.";
inline constexpr char kCaptureDeviceSilent[] = "The capture device stopped responding. Capture has stopped.";
inline constexpr char kCaptureDeviceError[] = "The capture device reported an error. Capture has stopped.";

// A device that captures only in a format the program cannot convert; `format` is
// the format's four letters ("H264").
inline std::string CaptureFormatRefused(const std::string& device, const std::string& format)
{
    return "The capture device \"" + device + "\" delivers " + format +
        " frames, which cannot be converted for display. Choose another capture device.";
}

// A device whose frames keep failing to convert.
inline std::string CaptureFramesUnconvertible(const std::string& device, const std::string& format)
{
    return "The capture device \"" + device + "\" delivers " + format +
        " frames that cannot be converted. Capture has stopped.";
}

// A device another program holds (it refuses formats and buffers with EBUSY).
inline std::string CaptureDeviceBusy(const std::string& device)
{
    return "Камера \"" + device +
        "\" занята другой программой. Закройте камеру в той программе "
        "и подключите её снова.";
}

// A node the user may not open.
inline std::string CaptureDeviceForbidden(const std::string& node)
{
    return "Нет доступа к камере " + node +
        ". Пользователь должен входить в группу video "
        "(sudo usermod -aG video $USER, затем войти в систему заново).";
}

// A device that keeps sending frames, all of them damaged.
inline constexpr char kCaptureFramesDamaged[] =
    "The capture device sends only damaged frames: the USB connection may not carry this "
    "much data (a shared hub, a long cable). Choose a smaller frame size or MJPEG, or "
    "connect the camera to another port. Capture has stopped.";

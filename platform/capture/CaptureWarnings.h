#pragma once
#include <string>

// What the user is told when a connected device stops working.
inline constexpr char kCaptureDeviceLost[] =
    "The capture device was disconnected. Capture has stopped.";
inline constexpr char kCaptureDeviceSilent[] =
    "The capture device stopped responding. Capture has stopped.";
inline constexpr char kCaptureDeviceError[] =
    "The capture device reported an error. Capture has stopped.";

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

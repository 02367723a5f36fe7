#pragma once

// What the user is told when a connected device stops working.
inline constexpr char kCaptureDeviceLost[] =
    "The capture device was disconnected. Capture has stopped.";
inline constexpr char kCaptureDeviceSilent[] =
    "The capture device stopped responding. Capture has stopped.";
inline constexpr char kCaptureDeviceError[] =
    "The capture device reported an error. Capture has stopped.";

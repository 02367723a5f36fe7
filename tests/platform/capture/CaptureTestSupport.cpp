// SPDX-License-Identifier: GPL-3.0-or-later
#include "CaptureTestSupport.h"

#include <QCoreApplication>

#include <cstring>

namespace {
// There is one pointer for the whole process, so only the most recently built recorder receives
// frames, and destroying any recorder clears it.
FrameRecorder* gRecorder = nullptr;
}

FrameRecorder::FrameRecorder()
{
    gRecorder = this;
}

FrameRecorder::~FrameRecorder()
{
    gRecorder = nullptr;
}

// Returns 0 when no recorder is installed and 1 once the frame is recorded.
intptr_t FrameRecorder::Callback(HWND window, VIDEOHDR* header)
{
    if (gRecorder == nullptr)
        return 0;
    ReceivedFrame frame;
    frame.Window = window;
    // Only dwBytesUsed bytes are copied; the buffer length is kept on its own.
    frame.Bytes.assign(header->lpData, header->lpData + header->dwBytesUsed);
    frame.BufferLength = header->dwBufferLength;
    frame.TimeCaptured = header->dwTimeCaptured;
    BITMAPINFOHEADER format{};
    if (header->lpDeepData != nullptr && capGetVideoFormat(window, &format, sizeof format) != 0) {
        // The count of deep samples is width * height * channels; for example, 640 * 480 * 3 gives
        // 921,600 samples.
        const size_t samples = size_t(format.biWidth) * size_t(format.biHeight) * header->dwDeepChannels;
        frame.Deep.assign(header->lpDeepData, header->lpDeepData + samples);
        frame.DeepChannels = header->dwDeepChannels;
        frame.DeepBits = header->dwDeepBits;
    }
    // The frame is stored before AfterFrame runs, so a hook that destroys the window or switches
    // the driver still leaves this frame recorded.
    gRecorder->Frames.push_back(std::move(frame));
    if (gRecorder->AfterFrame)
        gRecorder->AfterFrame(window);
    return 1;
}

MessageRecorder::MessageRecorder()
    : previous_(SetMessageSink([this](const std::string& text, TMessageIcon icon) {
          (icon == TMessageIcon::Warning ? Warnings : Errors).push_back(text);
          if (AfterMessage)
              AfterMessage();
      }))
{
}

MessageRecorder::~MessageRecorder()
{
    // Puts back the sink that was installed before this recorder.
    SetMessageSink(std::move(previous_));
}

InstalledCapture::InstalledCapture(std::unique_ptr<TCaptureDriverList> list, TDialogRunner runner)
    : previousList_(SetCaptureDriverList(std::move(list))), previousClock_(SetCaptureClock([this] { return Now; })),
      previousRunner_(SetCaptureDialogRunner(std::move(runner)))
{
}

InstalledCapture::~InstalledCapture()
{
    // Restores in the reverse order of installation.
    SetCaptureDialogRunner(std::move(previousRunner_));
    SetCaptureClock(std::move(previousClock_));
    SetCaptureDriverList(std::move(previousList_));
}

v4l2_queryctrl ControlQuery(uint32_t id, uint32_t type, const char* name, int32_t minimum, int32_t maximum,
                            uint32_t flags)
{
    v4l2_queryctrl query{};
    query.id = id;
    query.type = type;
    // Copying at most size - 1 bytes into the zero-initialised struct keeps the name terminated;
    // longer names are cut.
    std::strncpy(reinterpret_cast<char*>(query.name), name, sizeof query.name - 1);
    query.minimum = minimum;
    query.maximum = maximum;
    query.step = 1;
    query.default_value = minimum;
    query.flags = flags;
    return query;
}

void PumpEvents()
{
    // Three rounds let events posted by handlers in an earlier round also run.
    for (int round = 0; round < 3; ++round)
        QCoreApplication::processEvents();
}

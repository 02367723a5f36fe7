// SPDX-License-Identifier: GPL-3.0-or-later
#include "FuzzPlayback.h"

#include "platform/capture/recording/TRecordingDevice.h"

#include <stdexcept>

namespace {

// Takes frames and keeps nothing.
class TNullSink final : public TFrameSink {
public:
    bool WantsFrame(const TFrameStamp&) override { return true; }
    void TakeFrame(std::vector<uint8_t>&, TFrameSize, const TFrameStamp&, const TDeepFrame&) override {}
    void TakeLaidOutFrame(uint8_t*, TFrameSize, const TDeepFrame&) override { ++Frames; }
    void DeviceFailed(const std::string&) override {}

    int Frames = 0;
};

// Enough frames to pass the first ones of every stream, few enough to stay fast.
constexpr int kMostFrames = 24;

}  // namespace

void PlayRecording(const std::string& name, const std::function<std::unique_ptr<TFrameReader>()>& open)
{
    try {
        TRecordingDevice device(name, open());
        TNullSink sink;
        while (sink.Frames < kMostFrames && device.Grab(sink)) {}
        // Once more from the first frame.
        if (device.Start(sink).empty()) {
            device.Stop();
            device.Grab(sink);
        }
    } catch (const std::runtime_error&) {
    }
}

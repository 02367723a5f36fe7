// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "platform/capture/TCaptureDevice.h"
#include "platform/capture/recording/FrameConversion.h"
#include "platform/capture/recording/TFrameReader.h"

#include <QTimer>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

// A recording played as a camera would stream: one frame per frame interval
// (the preview rate), every frame once and in order, each handed to the sink in
// the frame layout. Playback stops on the last frame; starting again after it
// begins with the first. Reading runs one frame ahead, so the frame handed over
// last is known to be the last. A frame of another size ends playback with a
// message. No overlay, no source or format dialog.
class TRecordingDevice final : public TCaptureDevice {
public:
    // Reads the first frame; throws std::runtime_error with the message for the
    // user when there is none.
    TRecordingDevice(std::string name, std::unique_ptr<TFrameReader> reader);
    ~TRecordingDevice() override;

    TDeviceCaps Caps() const override { return {}; }
    TFrameSize FrameSize() const override { return reader_->Size(); }
    std::string Start(TFrameSink& sink) override;
    void Stop() override;
    std::vector<TCaptureControl> Controls() override { return {}; }
    TControlResult SetControl(uint32_t, int32_t) override { return {}; }
    std::vector<TFrameSize> FrameSizes() override { return {FrameSize()}; }
    std::string SetFrameSize(TFrameSize) override { return {}; }
    void SetFrameInterval(uint32_t milliseconds) override;
    // Recorded time: every frame is handed over, whatever the preview rate.
    double FrameIntervalSeconds() const override { return reader_->FrameIntervalSeconds(); }
    std::optional<TPlaybackPosition> Playback() const override;
    bool Grab(TFrameSink& sink) override;
    bool Seek(int32_t number, TFrameSink& sink) override;
    void SetRecordedRate(bool on) override { recordedRate_ = on; }

private:
    void ReadAhead();
    // The frame after the one handed over last, from the reader: false at the end.
    bool ReadNext();
    void Tick();
    // Hands the frame read ahead to `sink` and reads the one after it.
    void Advance(TFrameSink& sink);

    std::string name_;
    std::unique_ptr<TFrameReader> reader_;
    std::vector<uint8_t> shown_;  // the frame handed over last
    std::vector<uint8_t> ahead_;  // the frame to hand over next
    int32_t shownNumber_ = 0;
    int32_t aheadNumber_ = 0;  // 0: nothing left
    uint32_t run_ = 0;  // TPlaybackPosition::Run
    int64_t shownTimeUs_ = -1;
    int64_t aheadTimeUs_ = -1;
    // The frames' samples at full depth, for deep recordings.
    TDeepSamples shownDeep_;
    TDeepSamples aheadDeep_;
    bool recordedRate_ = false;
    std::chrono::milliseconds interval_{0};  // the frame interval set
    // Times the next tick: the recorded time to the frame ahead, or the interval set.
    void TimeNextFrame();
    std::string failure_;  // why reading ahead failed; reported on the next tick
    TFrameSink* sink_ = nullptr;
    // While a frame is with the sink, a nested event loop (a message box) must
    // not hand over the next one into the buffer still in use.
    bool delivering_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    QTimer timer_;
};

// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/capture/recording/TRecordingDevice.h"

#include "platform/capture/FrameLayout.h"
#include "platform/capture/recording/RecordingErrors.h"

#include <algorithm>
#include <stdexcept>

// Both buffers get the same byte count because Advance swaps them rather than copying. The first
// frame is read into ahead_, so the first Advance hands over frame 1.
TRecordingDevice::TRecordingDevice(std::string name, std::unique_ptr<TFrameReader> reader)
    : name_(std::move(name)), reader_(std::move(reader))
{
    const uint32_t bytes = FrameBytes(reader_->Size());
    if (bytes == 0)
        FailRecording(name_, "its frame size " + SizeText(reader_->Size()) + " cannot be shown");
    if (!FitsRecordingBudget(reader_->Size()))
        FailRecording(name_, TooLargeText(reader_->Size()));
    shown_.assign(bytes, 0);
    ahead_.assign(bytes, 0);
    // A reader that skipped damaged frames but returned none is told apart from one that is simply
    // empty.
    if (!ReadNext())
        FailRecording(name_, reader_->Skipped() > 0 ? "none of its frames can be read" : "it holds no frames");
    timer_.setTimerType(Qt::PreciseTimer);
    // The timer is a member, so it is destroyed with the device and the captured this cannot
    // outlive it.
    QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
}

TRecordingDevice::~TRecordingDevice()
{
    *alive_ = false;
}

std::string TRecordingDevice::Start(TFrameSink& sink)
{
    sink_ = &sink;
    // A second Start only replaces the sink; a running timer is left as it is.
    if (timer_.isActive())
        return {};
    // Nothing ahead and no failure means the last frame was shown, so playback starts over from
    // frame 1. With a failure pending, the timer starts and the first Tick reports it instead.
    if (aheadNumber_ == 0 && failure_.empty()) {
        try {
            reader_->Rewind();
            // Counting runs lets Playback readers tell a new pass from the previous one.
            ++run_;
            ReadNext();
        } catch (const std::exception& error) {
            return error.what();
        }
        if (aheadNumber_ == 0)
            return "Cannot play the recording \"" + name_ + "\": none of its frames can be read";
    }
    timer_.start();
    return {};
}

void TRecordingDevice::Stop()
{
    timer_.stop();
}

void TRecordingDevice::SetFrameInterval(uint32_t milliseconds)
{
    interval_ = std::chrono::milliseconds(milliseconds);
    timer_.setInterval(interval_);
}

void TRecordingDevice::TimeNextFrame()
{
    // Example: the shown frame is at 0 µs and the frame ahead at 33366 µs, so (33366 + 500) / 1000
    // gives 33 ms. Unknown times (-1), a backward step, or recorded rate off fall back to the
    // interval set.
    const int64_t gapUs = aheadTimeUs_ - shownTimeUs_;
    const bool recorded = recordedRate_ && shownTimeUs_ >= 0 && aheadTimeUs_ >= 0 && gapUs >= 0;
    const auto interval = recorded ? std::chrono::milliseconds((gapUs + 500) / 1000) : interval_;
    if (timer_.interval() != interval.count())
        timer_.setInterval(interval);
}

std::optional<TPlaybackPosition> TRecordingDevice::Playback() const
{
    TPlaybackPosition position;
    position.Frame = shownNumber_;
    // The reader's count may be 0 or smaller than the frames already seen; taking the larger keeps
    // Frame at or below Count.
    position.Count = std::max(reader_->Count(), shownNumber_);
    position.Skipped = reader_->Skipped();
    // Only a clean end counts as ended; a read failure also leaves nothing ahead but is not an
    // end.
    position.Ended = aheadNumber_ == 0 && failure_.empty();
    position.Run = run_;
    position.TimeUs = shownTimeUs_;
    return position;
}

bool TRecordingDevice::Grab(TFrameSink& sink)
{
    // Refused while a frame is still with the sink, so a nested event loop cannot overwrite the
    // buffer in use.
    if (aheadNumber_ == 0 || delivering_)
        return false;
    Advance(sink);
    return true;
}

bool TRecordingDevice::Seek(int32_t number, TFrameSink& sink)
{
    if (delivering_)
        return false;
    failure_.clear();
    try {
        // The clamp keeps the number within 1 to Count: 0 becomes 1, and 500 becomes 120 when
        // Count is 120. An unknown count (0) still allows 1.
        reader_->Seek(std::clamp(number, 1, std::max(reader_->Count(), 1)));
        ReadNext();
    } catch (const std::exception& error) {
        aheadNumber_ = 0;
        failure_ = error.what();
    }
    // Every seek starts a new run, including one that failed.
    ++run_;
    if (aheadNumber_ == 0) {
        timer_.stop();
        if (!failure_.empty()) {
            const std::string message = failure_;
            sink.DeviceFailed(message);
        }
        return false;
    }
    // The frame that was read ahead is now the target frame, and Advance hands it over.
    Advance(sink);
    return true;
}

void TRecordingDevice::Tick()
{
    // Ticks before the first Start, or during a delivery, do nothing.
    if (sink_ == nullptr || delivering_)
        return;
    if (!failure_.empty()) {
        timer_.stop();
        // A copy: the sink may destroy this device, and the text with it, while it uses it.
        const std::string message = failure_;
        sink_->DeviceFailed(message);
        return;
    }
    Advance(*sink_);
}

bool TRecordingDevice::ReadNext()
{
    aheadNumber_ = reader_->Next(ahead_.data());
    aheadTimeUs_ = reader_->TimeUs();
    // Deep samples are asked for only when a frame was read.
    const TDeepFrame deep = aheadNumber_ != 0 ? reader_->Deep() : TDeepFrame{};
    if (deep.Samples != nullptr && deep.Channels > 0) {
        const TFrameSize size = reader_->Size();
        aheadDeep_.Samples.assign(deep.Samples,
                                  deep.Samples + size_t(size.Width) * size_t(size.Height) * size_t(deep.Channels));
        aheadDeep_.Channels = deep.Channels;
    } else {
        aheadDeep_.Clear();
    }
    return aheadNumber_ != 0;
}

void TRecordingDevice::ReadAhead()
{
    try {
        // Unlike ReadNext, a throwing read is caught and stored here, so the current frame is
        // still handed over. The failure is reported on the next Tick.
        ReadNext();
    } catch (const std::exception& error) {
        aheadNumber_ = 0;
        failure_ = error.what();
    }
}

void TRecordingDevice::Advance(TFrameSink& sink)
{
    // After the swap, the next read fills the buffer the sink received last time, not the one
    // being handed over now.
    shown_.swap(ahead_);
    std::swap(shownDeep_, aheadDeep_);
    shownNumber_ = aheadNumber_;
    shownTimeUs_ = aheadTimeUs_;
    ReadAhead();
    TimeNextFrame();
    // The timer stops before delivery, so a sink that asks for Playback already sees the end.
    if (aheadNumber_ == 0 && failure_.empty())
        timer_.stop();
    delivering_ = true;
    const std::shared_ptr<bool> alive = alive_;
    sink.TakeLaidOutFrame(shown_.data(), reader_->Size(), shownDeep_.View());
    // The sink may have destroyed this device.
    if (*alive)
        delivering_ = false;
}

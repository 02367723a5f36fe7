// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/capture/recording/TRecorder.h"

#include "platform/capture/recording/TMatroskaWriter.h"

#include <cstring>
#include <stdexcept>

namespace {
// Buffers of written frames kept for the next ones.
constexpr size_t kSpareBuffers = 4;
}  // namespace

TRecorder::TRecorder(const std::string& fileName) : TRecorder(fileName, TOptions{}) {}

TRecorder::TRecorder(const std::string& fileName, TOptions options)
    : options_(options), writer_(std::make_unique<TMatroskaWriter>(fileName, options.EncoderThreads))
{
    // The thread starts in the body, after the writer exists; if the writer's constructor throws,
    // no thread is started.
    thread_ = std::thread([this] { Run(); });
}

TRecorder::~TRecorder()
{
    Stop();
}

bool TRecorder::Supports(uint32_t fourCc)
{
    return TMatroskaWriter::Supports(fourCc);
}

bool TRecorder::Push(const TRawFrame& frame, int64_t timeUs)
{
    std::vector<uint8_t> bytes;
    {
        const std::lock_guard lock(mutex_);
        // Seconds count from the first pushed frame, even one that is then dropped or arrives
        // after a stop.
        if (!anyFrame_) {
            anyFrame_ = true;
            started_ = std::chrono::steady_clock::now();
        }
        if (stopping_ || failed_)
            return false;
        // Either limit drops the frame. With the defaults, that is 32 frames already queued, or a
        // frame that would push the queued bytes past 512 MiB.
        if (queue_.size() >= options_.QueueFrames || queuedBytes_ + frame.Bytes > options_.QueueBytes) {
            ++status_.Dropped;
            return false;
        }
        // A spare buffer keeps its capacity, so the resize below usually allocates nothing.
        if (!spare_.empty()) {
            bytes = std::move(spare_.back());
            spare_.pop_back();
        }
    }
    // The copy is made outside the lock, so that the writer is never held up by it.
    bytes.resize(frame.Bytes);
    if (frame.Bytes > 0)
        std::memcpy(bytes.data(), frame.Data, frame.Bytes);
    TRawFrame copy = frame;
    // WriteOne points Data at the queued copy's own bytes.
    copy.Data = nullptr;
    {
        const std::lock_guard lock(mutex_);
        queuedBytes_ += frame.Bytes;
        queue_.push_back({copy, std::move(bytes), timeUs});
    }
    wake_.notify_one();
    return true;
}

void TRecorder::Run()
{
    auto flushed = std::chrono::steady_clock::now();
    bool unflushed = false;
    // Flushes only if something was written since the last flush, but resets the timer either way.
    const auto flush = [&] {
        if (unflushed && !failed_) {
            try {
                writer_->Flush();
            } catch (const std::exception& error) {
                SetError(error.what());
            }
        }
        unflushed = false;
        flushed = std::chrono::steady_clock::now();
    };
    std::unique_lock lock(mutex_);
    for (;;) {
        // Wakes when a frame arrives or a stop is requested, or after FlushEvery with nothing new.
        wake_.wait_for(lock, options_.FlushEvery, [&] { return stopping_ || !queue_.empty(); });
        // A stop with frames still queued keeps looping, so the queue is written before Finish.
        if (queue_.empty()) {
            if (stopping_)
                break;
            lock.unlock();
            flush();  // nothing came for a while: what was written reaches the file
            lock.lock();
            continue;
        }
        TQueued frame = std::move(queue_.front());
        queue_.pop_front();
        queuedBytes_ -= frame.Bytes.size();
        // After a failure, frames are still taken off the queue but only discarded.
        const bool failed = failed_;
        lock.unlock();
        if (!failed) {
            WriteOne(frame);
            unflushed = true;
        }
        // While frames keep coming, the file is flushed at most once every FlushEvery.
        if (std::chrono::steady_clock::now() - flushed >= options_.FlushEvery)
            flush();
        lock.lock();
        // At most kSpareBuffers buffers are kept; any others are freed with the frame.
        if (spare_.size() < kSpareBuffers)
            spare_.push_back(std::move(frame.Bytes));
    }
    lock.unlock();
    if (!failed_) {
        try {
            writer_->Finish();
        } catch (const std::exception& error) {
            SetError(error.what());
        }
    }
    lock.lock();
    status_.Bytes = writer_->Bytes();
}

void TRecorder::WriteOne(TQueued& queued)
{
    queued.Frame.Data = queued.Bytes.data();
    try {
        // A frame that Write refuses as too short is counted as dropped.
        const bool written = writer_->Write(queued.Frame, queued.TimeUs);
        const std::lock_guard lock(mutex_);
        status_.Written += written ? 1 : 0;
        status_.Dropped += written ? 0 : 1;
        status_.Bytes = writer_->Bytes();
    } catch (const std::exception& error) {
        SetError(error.what());
    }
}

void TRecorder::SetError(const std::string& error)
{
    const std::lock_guard lock(mutex_);
    // Only the first error is kept, so the status gives the original cause.
    if (!failed_)
        status_.Error = error;
    failed_ = true;
    status_.Bytes = writer_->Bytes();
}

TRecordStatus TRecorder::Stop()
{
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    // After the first Stop the thread is no longer joinable, so later calls only return the
    // status.
    if (thread_.joinable())
        thread_.join();
    return Status();
}

TRecordStatus TRecorder::Status() const
{
    const std::lock_guard lock(mutex_);
    TRecordStatus status = status_;
    if (anyFrame_)
        status.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
    return status;
}

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "platform/capture/TCaptureDevice.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class TMatroskaWriter;

// What a recording has done so far: frames written and dropped (the queue was
// full: the disk did not keep up), the file's size, the time since the first
// frame, and why it stopped when a write failed (empty while it works).
struct TRecordStatus {
    int64_t Written = 0;
    int64_t Dropped = 0;
    int64_t Bytes = 0;
    double Seconds = 0;
    std::string Error = {};
};

// Records frames into a Matroska file (TMatroskaWriter) on a thread of its own:
// the caller's thread only copies each frame into a bounded queue. A frame
// that finds the queue full is counted as dropped, never lost unseen. A write
// that fails stops the recording: later frames are ignored, the status tells
// why, and the file keeps the frames written before.
class TRecorder {
public:
    struct TOptions {
        size_t QueueFrames = 32;
        size_t QueueBytes = size_t(512) << 20;
        int EncoderThreads = 0;  // 0: one per core
        // Longest the file may lag behind the frames queued (a killed program
        // loses no more).
        std::chrono::milliseconds FlushEvery{500};
    };

    // Creates the file; throws std::runtime_error with the message for the user
    // when it cannot.
    explicit TRecorder(const std::string& fileName);
    TRecorder(const std::string& fileName, TOptions options);
    // Stop(), ignoring its failure.
    ~TRecorder();
    TRecorder(const TRecorder&) = delete;
    TRecorder& operator=(const TRecorder&) = delete;

    // Whether frames of this format are recorded as delivered (otherwise the
    // caller hands over its BGR conversion).
    static bool Supports(uint32_t fourCc);

    // Queues a copy of the frame captured at `timeUs` (microseconds, any
    // steady clock); false when it was dropped or the recording has stopped.
    bool Push(const TRawFrame& frame, int64_t timeUs);
    // Writes what is queued, finishes the file and ends the thread. Returns
    // the final status (Error set when a write failed at any time).
    TRecordStatus Stop();
    TRecordStatus Status() const;

private:
    struct TQueued {
        TRawFrame Frame;
        std::vector<uint8_t> Bytes;
        int64_t TimeUs;
    };

    void Run();
    void WriteOne(TQueued& frame);
    void SetError(const std::string& error);

    TOptions options_;
    std::unique_ptr<TMatroskaWriter> writer_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<TQueued> queue_;
    std::vector<std::vector<uint8_t>> spare_;  // buffers of written frames, reused
    size_t queuedBytes_ = 0;
    bool stopping_ = false;
    bool failed_ = false;
    TRecordStatus status_;
    std::chrono::steady_clock::time_point started_;
    bool anyFrame_ = false;
    std::thread thread_;
};

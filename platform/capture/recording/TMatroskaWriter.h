// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "platform/capture/TCaptureDevice.h"
#include "platform/capture/recording/FfmpegHandles.h"
#include "platform/capture/recording/TStagedFile.h"

#include <cstdint>
#include <string>

// Writes camera frames into a Matroska file, losslessly: compressed frames
// (MJPEG) as the camera delivered them, byte for byte, uncompressed ones (YUYV,
// UYVY, grey, 16-bit grey, BGR, RGB) encoded with FFV1 (version 3, every frame
// a key frame, in slices that the encoder's and the decoder's threads share
// out). Each frame's capture time is its presentation time, in milliseconds
// from the first frame written; frames never written leave gaps in the times.
// The muxer closes a cluster at least every half second, and Flush hands what
// it and the file (TStagedFile) hold to the file, so that a file cut short
// still plays up to its last whole cluster.
class TMatroskaWriter {
public:
    // Creates the file, or empties the one of that name. Throws
    // std::runtime_error with the message for the user when it cannot.
    // `threads`: the encoder's threads, 0 for one per core.
    explicit TMatroskaWriter(std::string fileName, int threads = 0);
    // Finishes the file when Finish was not called, and keeps quiet about failures.
    ~TMatroskaWriter();
    TMatroskaWriter(const TMatroskaWriter&) = delete;
    TMatroskaWriter& operator=(const TMatroskaWriter&) = delete;

    // Whether frames of this V4L2 format can be recorded.
    static bool Supports(uint32_t fourCc);

    // Writes one frame captured at `timeUs` (microseconds on any clock). The
    // first frame fixes the format and size; a frame of another throws, as does
    // a failed write (with the system's reason). A frame shorter than its
    // format says is not written: false.
    bool Write(const TRawFrame& frame, int64_t timeUs);
    // Hands what the muxer holds to the file. Throws when the write fails.
    void Flush();
    // Writes the index and the duration and closes the file. Throws when the
    // write fails; the frames written before stay playable.
    void Finish();
    // The size of the file with every byte the muxer has handed over.
    int64_t Bytes() const { return bytes_; }
    int64_t FramesWritten() const { return frames_; }

private:
    static int WritePacket(void* opaque, uint8_t* buffer, int size);
    static int64_t Seek(void* opaque, int64_t offset, int whence);
    void Begin(const TRawFrame& frame);
    void OpenEncoder(const TRawFrame& frame);
    void Encode(const TRawFrame& frame, int64_t pts);
    void WriteEncoded();
    void Pass(const TRawFrame& frame, int64_t pts);
    void Sync();
    [[noreturn]] void Fail(int error);

    std::string fileName_;
    int threads_ = 0;
    TStagedFile file_;
    int64_t position_ = 0;
    int64_t bytes_ = 0;
    int systemError_ = 0;  // errno of the write that failed
    TAvIo io_;
    TAvOutput format_;
    TAvCodec encoder_;
    TAvFrame picture_;
    // The encoder's input pictures: one a frame, back in the pool once the
    // encoder lets go of it, so that no frame waits for fresh memory or a copy.
    TAvBufferPool pictures_;
    TAvPacket packet_;
    uint32_t fourCc_ = 0;
    TFrameSize size_;
    bool begun_ = false;
    bool finished_ = false;
    int64_t firstUs_ = 0;
    int64_t lastPts_ = 0;
    int64_t frames_ = 0;
};

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "platform/capture/recording/FrameConversion.h"
#include "platform/capture/recording/TFrameReader.h"

#include <atomic>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TVideoInput;

// A video read through libavformat and libavcodec (AVI, MP4, MKV, MOV, ...;
// MJPEG, H.264, FFV1, raw, ...). Frames are converted by libswscale into the
// frame layout; 16-bit grey and RGB frames are reduced by the recording's fixed
// rule instead. The frame size is the first decoded frame's; no frame above
// the recording budget (RecordingErrors.h) is decoded. The decoder runs on
// libavcodec's threads (frame and slice threads where the codec has them), one
// frame ahead on a worker thread: the caller's thread only converts.
class TVideoReader final : public TFrameReader {
public:
    // Throws with the message for the user when the file is no video or its
    // codec cannot be decoded. `threads`: the decoder's, 0 for one per core.
    explicit TVideoReader(std::string fileName, int threads = 0);
    // A video in memory; `name` stands for it in messages.
    TVideoReader(std::string name, std::shared_ptr<const std::vector<uint8_t>> bytes);
    ~TVideoReader() override;

    TFrameSize Size() const override { return size_; }
    int32_t Count() const override { return count_; }
    int32_t Next(uint8_t* frame) override;
    uint64_t Skipped() const override { return skipped_; }
    double FrameIntervalSeconds() const override { return interval_; }
    // Back to the first packet by a seek where the container allows it and
    // the seek lands exactly there; by opening the file again otherwise.
    void Rewind() override;
    // To the nearest key frame at or before frame `number` and decoding on from
    // there, exact to the frame: frame `number` is the one of that rank in
    // presentation time. Where the packets carry no times, or the container
    // cannot seek there, from the start as the default does.
    void Seek(int32_t number) override;
    int64_t TimeUs() const override { return timeUs_; }
    TDeepFrame Deep() const override { return deep_.View(); }

private:
    struct TState;

    void Start();
    void Open();
    // Rewind by a seek; false when it did not land on the file's first packet.
    bool SeekToStart();
    // Reads every packet of the stream once, for their count and times.
    void IndexPackets();
    // Seek by the packets' times; false when it did not land on the frame.
    bool SeekByTime(int32_t number);
    // Waits for the frame decoded ahead, and drops it.
    void DropAhead();
    std::unique_ptr<TVideoInput> NewInput() const;
    // The next decoded frame into the state's frame; false at the end of the file.
    bool Decode();
    void Convert(uint8_t* frame);

    std::string fileName_;
    std::shared_ptr<const std::vector<uint8_t>> bytes_;  // null: the file is read
    std::unique_ptr<TState> state_;
    TFrameSize size_;
    int32_t count_ = 0;
    double interval_ = 0;
    int threads_ = 0;
    // Frames of the file passed, read or skipped, and those skipped: counted by
    // the worker too.
    std::atomic<int32_t> number_ = 0;
    std::atomic<uint64_t> skipped_ = 0;
    std::optional<int32_t> shift_;
    TDeepSamples deep_;  // the deep frame Next gave last
    bool decodedAhead_ = false;  // the state's frame, decoded at the start, waits for Next
    std::optional<int64_t> firstPacketPos_;  // where the stream's first packet lies in the file
    bool indexed_ = false;
    // The presentation times of the stream's packets (its time base), in
    // presentation order; empty when a packet carries no time.
    std::vector<int64_t> times_;
    int64_t timeUs_ = -1;
    std::future<bool> ahead_;  // the worker decoding the next frame
};

// Whether the file is named like a video (.avi, .mkv, .mov, .mp4, ...): such a
// file counts as one, so that its damage is reported as a recording's.
bool HasVideoName(const std::string& fileName);
// Whether libavformat takes the file for a video (a container it knows with a
// video stream, by content or by name); still-picture formats are not videos.
bool LooksLikeVideo(const std::string& fileName);

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "platform/capture/recording/FfmpegHandles.h"

#include <memory>
#include <string>
#include <vector>

// The container of a video opened by libavformat over bytes this program
// hands it: a regular file, or a block of memory. No protocol is involved, so
// a name with a colon ("take-12:30.mkv", "pipe:0.mkv") is only a name, and the
// container may open no other file or stream on its own.
class TVideoInput {
public:
    // The regular file `fileName`. Throws with the message for the user when it
    // is no regular file or holds no container libavformat knows.
    explicit TVideoInput(const std::string& fileName);
    // `bytes`; `name` stands for them in messages and suggests the container.
    TVideoInput(const std::string& name, std::shared_ptr<const std::vector<uint8_t>> bytes);
    ~TVideoInput();
    TVideoInput(const TVideoInput&) = delete;
    TVideoInput& operator=(const TVideoInput&) = delete;

    AVFormatContext* Format() const { return format_.get(); }
    // Reads the streams' parameters; decoders opened for it allocate no
    // picture above `maxPixels`. Throws with the message when they cannot be read.
    void FindStreams(int64_t maxPixels);

private:
    static int Read(void* opaque, uint8_t* buffer, int size);
    static int64_t Seek(void* opaque, int64_t offset, int whence);
    void Open();
    int64_t Size() const;

    std::string name_;
    int fd_ = -1;
    std::shared_ptr<const std::vector<uint8_t>> bytes_;
    int64_t position_ = 0;
    TAvIo io_;
    TAvInput format_;  // closed before the I/O it reads through
};

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "platform/capture/v4l2/TV4l2Io.h"

#include <linux/videodev2.h>

#include <cstdint>
#include <vector>

// Memory-mapped streaming on one node: the buffers, queued to the driver,
// dequeued when filled and queued again. Every call gives 0 or the error number.
class TV4l2Stream {
public:
    explicit TV4l2Stream(const TV4l2Node& node);
    ~TV4l2Stream();
    TV4l2Stream(const TV4l2Stream&) = delete;
    TV4l2Stream& operator=(const TV4l2Stream&) = delete;

    // Maps `count` buffers of at least `frameBytes` each, queues them all and
    // starts the stream; on failure nothing is left running.
    int Start(uint32_t count, uint32_t frameBytes);
    // Stops the stream and gives the buffers back, and with them the device for
    // other programs to use; safe in any state.
    void Stop();
    bool Running() const { return running_; }
    uint32_t BufferCount() const { return uint32_t(buffers_.size()); }

    int Dequeue(v4l2_buffer& buffer);
    int Queue(uint32_t index);
    // The filled part of a dequeued buffer.
    const uint8_t* Data(const v4l2_buffer& buffer) const;
    uint32_t UsedBytes(const v4l2_buffer& buffer) const;

private:
    struct TMapping {
        void* address;
        size_t length;
    };

    void Unmap();

    const TV4l2Node& node_;
    std::vector<TMapping> buffers_;
    bool running_ = false;
};

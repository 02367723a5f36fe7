// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/capture/v4l2/TV4l2Stream.h"

#include <sys/mman.h>

#include <algorithm>
#include <cerrno>
#include <climits>

namespace {
v4l2_buffer MmapBuffer(uint32_t index)
{
    v4l2_buffer buffer{};
    buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    buffer.memory = V4L2_MEMORY_MMAP;
    buffer.index = index;
    return buffer;
}

int RequestBuffers(const TV4l2Node& node, uint32_t& count)
{
    v4l2_requestbuffers request{};
    request.count = count;
    request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    request.memory = V4L2_MEMORY_MMAP;
    const int error = node.Ioctl(VIDIOC_REQBUFS, &request);
    count = request.count;
    return error;
}
}  // namespace

TV4l2Stream::TV4l2Stream(const TV4l2Node& node) : node_(node) {}

TV4l2Stream::~TV4l2Stream()
{
    Stop();
}

int TV4l2Stream::Start(uint32_t count, uint32_t frameBytes)
{
    Stop();
    if (int error = RequestBuffers(node_, count))
        return error;
    // Drivers may grant more buffers than asked for, but never need more than a few.
    if (count == 0 || count > 32) {
        Stop();
        return ENOMEM;
    }
    buffers_.reserve(count);
    for (uint32_t index = 0; index < count; ++index) {
        v4l2_buffer buffer = MmapBuffer(index);
        int error = node_.Ioctl(VIDIOC_QUERYBUF, &buffer);
        if (error == 0 && buffer.length < frameBytes)
            error = EINVAL;
        void* address = MAP_FAILED;
        if (error == 0) {
            address =
                node_.Io().Mmap(buffer.length, PROT_READ | PROT_WRITE, MAP_SHARED, node_.Fd(), off_t(buffer.m.offset));
            if (address == MAP_FAILED)
                error = errno != 0 ? errno : ENOMEM;
        }
        if (error != 0) {
            Stop();
            return error;
        }
        buffers_.push_back({address, buffer.length});
    }
    for (uint32_t index = 0; index < count; ++index)
        if (int error = Queue(index)) {
            Stop();
            return error;
        }
    int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (int error = node_.Ioctl(VIDIOC_STREAMON, &type)) {
        Stop();
        return error;
    }
    running_ = true;
    return 0;
}

void TV4l2Stream::Stop()
{
    if (running_) {
        int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        node_.Ioctl(VIDIOC_STREAMOFF, &type);
        running_ = false;
    }
    Unmap();
    // Also when none were requested: setting the format claims the device as well,
    // and asking for no buffers gives it up.
    uint32_t none = 0;
    RequestBuffers(node_, none);
}

void TV4l2Stream::Unmap()
{
    for (const TMapping& mapping : buffers_)
        node_.Io().Munmap(mapping.address, mapping.length);
    buffers_.clear();
}

int TV4l2Stream::Dequeue(v4l2_buffer& buffer)
{
    buffer = MmapBuffer(0);
    if (int error = node_.Ioctl(VIDIOC_DQBUF, &buffer))
        return error;
    return buffer.index < buffers_.size() ? 0 : EINVAL;
}

int TV4l2Stream::Queue(uint32_t index)
{
    v4l2_buffer buffer = MmapBuffer(index);
    return node_.Ioctl(VIDIOC_QBUF, &buffer);
}

const uint8_t* TV4l2Stream::Data(const v4l2_buffer& buffer) const
{
    return static_cast<const uint8_t*>(buffers_[buffer.index].address);
}

uint32_t TV4l2Stream::UsedBytes(const v4l2_buffer& buffer) const
{
    const size_t length = buffers_[buffer.index].length;
    return uint32_t(std::min<size_t>({buffer.bytesused, length, size_t(INT_MAX)}));
}

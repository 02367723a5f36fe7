#include "FakeV4l2Io.h"

#include <sys/eventfd.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {
int Failure(int error)
{
    errno = error;
    return -1;
}

template <size_t N>
void CopyText(uint8_t (&field)[N], const std::string& text)
{
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), std::min(text.size(), N));
}

constexpr off_t kBufferOffsetStep = 1 << 20;

TFrameSize Closest(const std::vector<TFrameSize>& sizes, uint32_t width, uint32_t height)
{
    TFrameSize best = sizes.front();
    int64_t bestDistance = INT64_MAX;
    for (const TFrameSize& size : sizes) {
        const int64_t dx = int64_t(size.Width) - width;
        const int64_t dy = int64_t(size.Height) - height;
        if (dx * dx + dy * dy < bestDistance) {
            bestDistance = dx * dx + dy * dy;
            best = size;
        }
    }
    return best;
}

void FillPixFormat(v4l2_format& format, TFrameSize size)
{
    format.fmt.pix.width = uint32_t(size.Width);
    format.fmt.pix.height = uint32_t(size.Height);
    format.fmt.pix.pixelformat = V4L2_PIX_FMT_YUYV;
    format.fmt.pix.field = V4L2_FIELD_NONE;
    format.fmt.pix.bytesperline = uint32_t(size.Width) * 2;
    format.fmt.pix.sizeimage = uint32_t(size.Width) * uint32_t(size.Height) * 2;
    format.fmt.pix.colorspace = V4L2_COLORSPACE_SRGB;
}
}  // namespace

bool FakeV4l2Node::FillBuffer(const std::vector<uint8_t>& yuyv, uint32_t flags)
{
    if (Waiting.empty())
        return false;
    Buffer& buffer = Buffers[Waiting.front()];
    const size_t count = std::min(yuyv.size(), buffer.Memory.size());
    std::copy_n(yuyv.begin(), count, buffer.Memory.begin());
    buffer.BytesUsed = uint32_t(count);
    buffer.Flags = flags;
    Done.push_back(Waiting.front());
    Waiting.pop_front();
    UpdateReadable();
    return true;
}

void FakeV4l2Node::Vanish()
{
    Vanished = true;
    SignalReadable();
}

void FakeV4l2Node::Replug()
{
    Vanished = false;
    Streaming = false;
    Buffers.clear();
    Waiting.clear();
    Done.clear();
}

void FakeV4l2Node::SignalReadable()
{
    for (int fd : Fds) {
        uint64_t counter = 0;
        [[maybe_unused]] ssize_t drained = read(fd, &counter, sizeof counter);
        const uint64_t one = 1;
        [[maybe_unused]] ssize_t written = write(fd, &one, sizeof one);
    }
}

void FakeV4l2Node::UpdateReadable()
{
    if (!Done.empty() || Vanished) {
        SignalReadable();
        return;
    }
    for (int fd : Fds) {
        uint64_t counter = 0;
        [[maybe_unused]] ssize_t drained = read(fd, &counter, sizeof counter);
    }
}

FakeV4l2Io::~FakeV4l2Io()
{
    for (const auto& [fd, node] : open_)
        close(fd);
}

FakeV4l2Node& FakeV4l2Io::AddNode(const std::string& path, FakeV4l2Node node)
{
    auto& slot = nodes_[path];
    slot = std::make_unique<FakeV4l2Node>(std::move(node));
    return *slot;
}

FakeV4l2Node* FakeV4l2Io::NodeOf(int fd)
{
    const auto found = open_.find(fd);
    return found == open_.end() ? nullptr : found->second;
}

int FakeV4l2Io::Open(const std::string& path, int)
{
    const auto found = nodes_.find(path);
    if (found == nodes_.end())
        return Failure(ENOENT);
    if (found->second->Vanished)
        return Failure(ENODEV);
    const int fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (fd < 0)
        return -1;
    open_[fd] = found->second.get();
    found->second->Fds.push_back(fd);
    return fd;
}

int FakeV4l2Io::Close(int fd)
{
    FakeV4l2Node* node = NodeOf(fd);
    if (node == nullptr)
        return Failure(EBADF);
    std::erase(node->Fds, fd);
    open_.erase(fd);
    close(fd);
    return 0;
}

int FakeV4l2Io::Ioctl(int fd, unsigned long request, void* argument)
{
    FakeV4l2Node* node = NodeOf(fd);
    if (node == nullptr)
        return Failure(EBADF);
    if (node->Vanished)
        return Failure(ENODEV);
    switch (request) {
    case VIDIOC_QUERYCAP: {
        auto& capability = *static_cast<v4l2_capability*>(argument);
        capability = {};
        CopyText(capability.driver, node->Driver);
        CopyText(capability.card, node->Card);
        CopyText(capability.bus_info, "platform:fake");
        capability.version = node->Version;
        capability.capabilities = node->Capabilities;
        capability.device_caps = node->DeviceCaps;
        return 0;
    }
    case VIDIOC_ENUM_FMT: {
        auto& format = *static_cast<v4l2_fmtdesc*>(argument);
        if (format.type != V4L2_BUF_TYPE_VIDEO_CAPTURE || format.index != 0)
            return Failure(EINVAL);
        format.flags = 0;
        format.pixelformat = V4L2_PIX_FMT_YUYV;
        CopyText(format.description, "YUYV 4:2:2");
        return 0;
    }
    case VIDIOC_ENUM_FRAMESIZES: {
        auto& size = *static_cast<v4l2_frmsizeenum*>(argument);
        if (size.pixel_format != V4L2_PIX_FMT_YUYV)
            return Failure(EINVAL);
        if (node->SizeRange) {
            if (size.index != 0)
                return Failure(EINVAL);
            size.type = V4L2_FRMSIZE_TYPE_STEPWISE;
            size.stepwise = *node->SizeRange;
            return 0;
        }
        if (size.index >= node->Sizes.size())
            return Failure(EINVAL);
        size.type = V4L2_FRMSIZE_TYPE_DISCRETE;
        size.discrete.width = uint32_t(node->Sizes[size.index].Width);
        size.discrete.height = uint32_t(node->Sizes[size.index].Height);
        return 0;
    }
    case VIDIOC_G_FMT: {
        auto& format = *static_cast<v4l2_format*>(argument);
        if (format.type != V4L2_BUF_TYPE_VIDEO_CAPTURE)
            return Failure(EINVAL);
        FillPixFormat(format, node->Current);
        return 0;
    }
    case VIDIOC_TRY_FMT:
    case VIDIOC_S_FMT: {
        auto& format = *static_cast<v4l2_format*>(argument);
        if (format.type != V4L2_BUF_TYPE_VIDEO_CAPTURE)
            return Failure(EINVAL);
        const TFrameSize size = Closest(node->Sizes, format.fmt.pix.width, format.fmt.pix.height);
        if (request == VIDIOC_S_FMT) {
            if (!node->Buffers.empty())
                return Failure(EBUSY);
            node->Current = size;
            ++node->SetFormats;
        }
        FillPixFormat(format, size);
        return 0;
    }
    case VIDIOC_REQBUFS: {
        auto& request = *static_cast<v4l2_requestbuffers*>(argument);
        if (request.memory != V4L2_MEMORY_MMAP || node->Streaming)
            return Failure(EINVAL);
        node->Buffers.assign(request.count, {});
        for (auto& buffer : node->Buffers)
            buffer.Memory.assign(node->SizeImage(), 0);
        node->Waiting.clear();
        node->Done.clear();
        return 0;
    }
    case VIDIOC_QUERYBUF:
    case VIDIOC_QBUF:
    case VIDIOC_DQBUF: {
        auto& buffer = *static_cast<v4l2_buffer*>(argument);
        if (request == VIDIOC_DQBUF) {
            if (node->DequeueError != 0)
                return Failure(node->DequeueError);
            if (node->Done.empty())
                return Failure(EAGAIN);
            buffer.index = node->Done.front();
            node->Done.pop_front();
            node->UpdateReadable();
        }
        if (buffer.index >= node->Buffers.size())
            return Failure(EINVAL);
        const FakeV4l2Node::Buffer& stored = node->Buffers[buffer.index];
        if (request == VIDIOC_QBUF) {
            const auto queued = [&](const std::deque<uint32_t>& list) {
                return std::find(list.begin(), list.end(), buffer.index) != list.end();
            };
            if (queued(node->Waiting) || queued(node->Done))
                return Failure(EINVAL);
            node->Waiting.push_back(buffer.index);
            ++node->Queued[buffer.index];
        }
        buffer.length = uint32_t(stored.Memory.size());
        buffer.m.offset = uint32_t(buffer.index * kBufferOffsetStep);
        buffer.bytesused = request == VIDIOC_DQBUF ? stored.BytesUsed : 0;
        buffer.flags = request == VIDIOC_DQBUF ? stored.Flags : 0;
        return 0;
    }
    case VIDIOC_STREAMON:
        if (node->StreamOnError != 0)
            return Failure(node->StreamOnError);
        node->Streaming = true;
        ++node->StreamOns;
        return 0;
    case VIDIOC_STREAMOFF:
        node->Streaming = false;
        node->Waiting.clear();
        node->Done.clear();
        node->UpdateReadable();
        return 0;
    case VIDIOC_QUERYCTRL: {
        auto& query = *static_cast<v4l2_queryctrl*>(argument);
        const bool next = (query.id & V4L2_CTRL_FLAG_NEXT_CTRL) != 0;
        const uint32_t id = query.id & ~V4L2_CTRL_FLAG_NEXT_CTRL;
        const v4l2_queryctrl* found = nullptr;
        for (const v4l2_queryctrl& control : node->Controls)
            if (next ? control.id > id && (found == nullptr || control.id < found->id)
                     : control.id == id)
                found = &control;
        if (found == nullptr)
            return Failure(EINVAL);
        query = *found;
        return 0;
    }
    case VIDIOC_QUERYMENU: {
        auto& item = *static_cast<v4l2_querymenu*>(argument);
        const auto names = node->MenuNames.find(item.id);
        if (names == node->MenuNames.end() || item.index >= names->second.size() ||
            names->second[item.index].empty())
            return Failure(EINVAL);
        const std::string& name = names->second[item.index];
        std::memset(item.name, 0, sizeof item.name);
        std::memcpy(item.name, name.data(), std::min(name.size(), sizeof item.name));
        return 0;
    }
    case VIDIOC_G_CTRL:
    case VIDIOC_S_CTRL: {
        auto& control = *static_cast<v4l2_control*>(argument);
        const auto value = node->Values.find(control.id);
        if (value == node->Values.end())
            return Failure(EINVAL);
        if (request == VIDIOC_G_CTRL) {
            control.value = value->second;
            return 0;
        }
        const auto query = std::find_if(node->Controls.begin(), node->Controls.end(),
                                        [&](const v4l2_queryctrl& q) { return q.id == control.id; });
        if (control.value < query->minimum || control.value > query->maximum)
            return Failure(ERANGE);
        value->second = control.value;
        node->SetControls.push_back(control.id);
        return 0;
    }
    default:
        return Failure(ENOTTY);
    }
}

void* FakeV4l2Io::Mmap(size_t length, int, int, int fd, off_t offset)
{
    FakeV4l2Node* node = NodeOf(fd);
    const size_t index = size_t(offset / kBufferOffsetStep);
    if (node == nullptr || index >= node->Buffers.size() ||
        length > node->Buffers[index].Memory.size()) {
        errno = EINVAL;
        return MAP_FAILED;
    }
    return node->Buffers[index].Memory.data();
}

int FakeV4l2Io::Munmap(void*, size_t)
{
    ++unmapped_;
    return 0;
}

int FakeV4l2Io::Poll(pollfd* fds, nfds_t count, int)
{
    int ready = 0;
    for (nfds_t i = 0; i < count; ++i) {
        FakeV4l2Node* node = NodeOf(fds[i].fd);
        fds[i].revents = node == nullptr ? POLLNVAL
                         : node->Vanished ? POLLERR
                         : node->Done.empty() ? 0
                                              : POLLIN;
        ready += fds[i].revents != 0;
    }
    return ready;
}

std::vector<uint8_t> GreyYuyv(const std::vector<uint8_t>& luma)
{
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < luma.size(); ++i) {
        bytes.push_back(luma[i]);
        bytes.push_back(128);
    }
    return bytes;
}

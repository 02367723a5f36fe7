// SPDX-License-Identifier: GPL-3.0-or-later
#include "FakeV4l2Io.h"

#include <QBuffer>
#include <QImageWriter>

#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

#include <sys/eventfd.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

namespace {
// Reports failure the way the system calls it stands in for do: errno carries the code and the
// return value is -1, so callers can treat this object like the real ioctl, open and close.
int Failure(int error)
{
    errno = error;
    return -1;
}

// Zero-fills the whole field and then copies at most N bytes, so text shorter than N ends in zeros
// (a four-character fourcc in a 32-byte description leaves 28), while text of N bytes or more
// fills the field with no terminating zero.
template <size_t N>
void CopyText(uint8_t (&field)[N], const std::string& text)
{
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), std::min(text.size(), N));
}

// Each buffer's mmap offset is its index times this step, and Mmap divides the offset by it to
// find the buffer again: buffer 2 reports offset 2097152, which maps back to index 2.
constexpr off_t kBufferOffsetStep = 1 << 20;

bool IsCompressed(uint32_t pixelFormat)
{
    return pixelFormat == V4L2_PIX_FMT_MJPEG || pixelFormat == V4L2_PIX_FMT_JPEG || pixelFormat == V4L2_PIX_FMT_H264;
}

// Takes the lowest byte first, so the four characters come out in the order v4l2_fourcc packed
// them.
std::string FourCc(uint32_t pixelFormat)
{
    std::string text;
    for (int shift = 0; shift < 32; shift += 8)
        text.push_back(char((pixelFormat >> shift) & 0xFF));
    return text;
}

// Picks the listed size with the smallest squared distance to the request; the strict comparison
// keeps the earlier size on a tie, and `sizes` must not be empty. Asking 1000 x 600 among 640 x
// 480 and 1280 x 720 gives 144000 against 92800, so 1280 x 720.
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

}  // namespace

// Y10P packs 4 pixels into 5 bytes and Y12P 2 into 3, both rounded up to whole groups; Y10BPACK
// packs 10 bits per pixel rounded up to a byte. For width 6: GREY 6, Y10P 10, Y12P 9, Y10BPACK 8,
// and 12 for anything else.
uint32_t PackedRowBytes(uint32_t pixelFormat, uint32_t width)
{
    switch (pixelFormat) {
    case V4L2_PIX_FMT_GREY:
    case V4L2_PIX_FMT_SBGGR8:
    case V4L2_PIX_FMT_SGBRG8:
    case V4L2_PIX_FMT_SGRBG8:
    case V4L2_PIX_FMT_SRGGB8: return width;
    case V4L2_PIX_FMT_Y10P: return (width + 3) / 4 * 5;
    case V4L2_PIX_FMT_Y12P: return (width + 1) / 2 * 3;
    case V4L2_PIX_FMT_Y10BPACK: return (width * 10 + 7) / 8;
    default:  // YUYV and 16-bit samples
        return width * 2;
    }
}

namespace {
// What the driver answers for `pixelFormat` at `size`, as real drivers fill it in.
void FillPixFormat(v4l2_format& format, uint32_t pixelFormat, TFrameSize size, uint32_t rowPadding)
{
    // Compressed formats get no bytes per line and a sizeimage of four bytes a pixel plus 64 KiB
    // (1294336 at 640 x 480). Uncompressed ones pad each line by rowPadding and size the image as
    // line times height: YUYV 6 x 3 with padding 4 gives 16 bytes a line and 48 in all.
    const uint32_t width = uint32_t(size.Width);
    const uint32_t height = uint32_t(size.Height);
    format.fmt.pix.width = width;
    format.fmt.pix.height = height;
    format.fmt.pix.pixelformat = pixelFormat;
    format.fmt.pix.field = V4L2_FIELD_NONE;
    format.fmt.pix.colorspace = V4L2_COLORSPACE_SRGB;
    if (IsCompressed(pixelFormat)) {
        format.fmt.pix.bytesperline = 0;
        format.fmt.pix.sizeimage = width * height * 4 + 65536;  // the largest frame
        return;
    }
    format.fmt.pix.bytesperline = PackedRowBytes(pixelFormat, width) + rowPadding;
    format.fmt.pix.sizeimage = format.fmt.pix.bytesperline * height;
}

// A zero denominator yields 0 seconds instead of dividing by zero.
double Seconds(v4l2_fract interval)
{
    return interval.denominator == 0 ? 0 : double(interval.numerator) / interval.denominator;
}
}  // namespace

// Formats without an entry in SizesOf share the node-wide Sizes list.
const std::vector<TFrameSize>& FakeV4l2Node::SizesFor(uint32_t pixelFormat) const
{
    const auto found = SizesOf.find(pixelFormat);
    return found == SizesOf.end() ? Sizes : found->second;
}

// Looked up by format and exact width and height; anything not in IntervalsAt falls back to
// Intervals.
const std::vector<v4l2_fract>& FakeV4l2Node::IntervalsFor(uint32_t pixelFormat, TFrameSize size) const
{
    const auto found = IntervalsAt.find({pixelFormat, size.Width, size.Height});
    return found == IntervalsAt.end() ? Intervals : found->second;
}

bool FakeV4l2Node::Offers(uint32_t pixelFormat) const
{
    return std::find(PixelFormats.begin(), PixelFormats.end(), pixelFormat) != PixelFormats.end();
}

// A manual control is inactive only when its automatic partner has a stored value and that value
// differs from ManualValue; an automatic control missing from Values leaves the manual one active.
bool FakeV4l2Node::InactiveNow(uint32_t id) const
{
    for (const AutoPair& pair : AutoPairs)
        if (pair.Manual == id && Values.count(pair.Auto) != 0 && Values.at(pair.Auto) != pair.ManualValue)
            return true;
    return false;
}

// Computed exactly as G_FMT reports it, so the buffers REQBUFS allocates are as long as the
// sizeimage the application was told.
uint32_t FakeV4l2Node::SizeImage() const
{
    v4l2_format format{};
    FillPixFormat(format, CurrentFormat(), Current, RowPadding);
    return format.fmt.pix.sizeimage + SizeImagePadding;
}

// Takes the oldest queued buffer, truncates `bytes` to its length and records how many were
// copied. The flags always carry the monotonic timestamp bit, the time is ClockUs unchanged and
// Sequence counts on by one. Moving the index to Done and calling UpdateReadable makes every open
// eventfd readable.
bool FakeV4l2Node::FillBuffer(const std::vector<uint8_t>& bytes, uint32_t flags)
{
    if (Waiting.empty())
        return false;
    Buffer& buffer = Buffers[Waiting.front()];
    const size_t count = std::min(bytes.size(), buffer.Memory.size());
    std::copy_n(bytes.begin(), count, buffer.Memory.begin());
    buffer.BytesUsed = uint32_t(count);
    buffer.Flags = flags | V4L2_BUF_FLAG_TIMESTAMP_MONOTONIC;
    buffer.TimeUs = ClockUs;
    buffer.Sequence = Sequence++;
    Done.push_back(Waiting.front());
    Waiting.pop_front();
    UpdateReadable();
    return true;
}

// ClockUs keeps this value, so later FillBuffer calls stamp frames with the same time until it is
// moved again.
bool FakeV4l2Node::FillBufferAt(int64_t timeUs, const std::vector<uint8_t>& bytes)
{
    ClockUs = timeUs;
    return FillBuffer(bytes);
}

// The signal wakes a waiting notifier, which then sees POLLERR from Poll and EIO from DQBUF.
void FakeV4l2Node::BeginUnplug()
{
    Unplugging = true;
    SignalReadable();
}

void FakeV4l2Node::Vanish()
{
    Vanished = true;
    SignalReadable();
}

// Mapped is reset along with the buffers, so a later REQBUFS of zero is not refused as busy. Open
// handles, Owner, the format and the observation counters stay as they were.
void FakeV4l2Node::Replug()
{
    Vanished = false;
    Unplugging = false;
    Streaming = false;
    Buffers.clear();
    Waiting.clear();
    Done.clear();
    Mapped = 0;
}

// Drains the counter before writing one, so it stays at 1 however often this runs. The descriptors
// are non-blocking, so the read on an empty counter fails at once instead of waiting.
void FakeV4l2Node::SignalReadable()
{
    for (int fd : Fds) {
        uint64_t counter = 0;
        [[maybe_unused]] ssize_t drained = read(fd, &counter, sizeof counter);
        const uint64_t one = 1;
        [[maybe_unused]] ssize_t written = write(fd, &one, sizeof one);
    }
}

// Emulates a level-triggered device: the eventfds stay readable while a filled buffer waits or the
// device has failed, and are drained otherwise so the notifier stops firing.
void FakeV4l2Node::UpdateReadable()
{
    if (!Done.empty() || Vanished || Unplugging) {
        SignalReadable();
        return;
    }
    for (int fd : Fds) {
        uint64_t counter = 0;
        [[maybe_unused]] ssize_t drained = read(fd, &counter, sizeof counter);
    }
}

// Closes the eventfds of handles still open.
FakeV4l2Io::~FakeV4l2Io()
{
    for (const auto& [fd, node] : open_)
        close(fd);
}

// A second node at the same path replaces the first; the returned reference stays put because the
// node lives behind a unique_ptr.
FakeV4l2Node& FakeV4l2Io::AddNode(const std::string& path, FakeV4l2Node node)
{
    auto& slot = nodes_[path];
    slot = std::make_unique<FakeV4l2Node>(std::move(node));
    return *slot;
}

// Null for a descriptor this object did not open or has already closed.
FakeV4l2Node* FakeV4l2Io::NodeOf(int fd)
{
    const auto found = open_.find(fd);
    return found == open_.end() ? nullptr : found->second;
}

// Vanished nodes are left out, and the map's path order is reversed.
std::vector<std::string> FakeV4l2Io::VideoNodes()
{
    std::vector<std::string> paths;
    // Backwards, so the reader cannot rely on the order.
    for (auto it = nodes_.rbegin(); it != nodes_.rend(); ++it)
        if (!it->second->Vanished)
            paths.push_back(it->first);
    return paths;
}

// The flags are ignored. A missing or vanished node fails with ENOENT before the scripted
// OpenError is tried.
int FakeV4l2Io::Open(const std::string& path, int)
{
    const auto found = nodes_.find(path);
    if (found == nodes_.end() || found->second->Vanished)
        return Failure(ENOENT);
    if (found->second->OpenError != 0)
        return Failure(found->second->OpenError);
    // An eventfd stands in for the device descriptor so the capture code can poll it and hang a
    // socket notifier on it; if creating it fails, errno is the one eventfd set.
    const int fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (fd < 0)
        return -1;
    open_[fd] = found->second.get();
    found->second->Fds.push_back(fd);
    return fd;
}

// Closing the owner frees ownership for other handles; the node's buffers and queues are left as
// they are.
int FakeV4l2Io::Close(int fd)
{
    FakeV4l2Node* node = NodeOf(fd);
    if (node == nullptr)
        return Failure(EBADF);
    std::erase(node->Fds, fd);
    if (node->Owner == fd)
        node->Owner = -1;
    open_.erase(fd);
    close(fd);
    return 0;
}

namespace {
int Formats(FakeV4l2Node& node, unsigned long request, void* argument)
{
    switch (request) {
    case VIDIOC_ENUM_FMT: {
        auto& format = *static_cast<v4l2_fmtdesc*>(argument);
        // An index past the end fails with EINVAL, which is how callers learn the list has ended.
        if (format.type != V4L2_BUF_TYPE_VIDEO_CAPTURE || format.index >= node.PixelFormats.size())
            return Failure(EINVAL);
        format.pixelformat = node.PixelFormats[format.index];
        format.flags = IsCompressed(format.pixelformat) ? V4L2_FMT_FLAG_COMPRESSED : 0;
        CopyText(format.description, FourCc(format.pixelformat));
        return 0;
    }
    case VIDIOC_ENUM_FRAMESIZES: {
        auto& size = *static_cast<v4l2_frmsizeenum*>(argument);
        if (!node.Offers(size.pixel_format))
            return Failure(EINVAL);
        // With a range set, only index 0 answers, with a single stepwise entry.
        if (node.SizeRange) {
            if (size.index != 0)
                return Failure(EINVAL);
            size.type = V4L2_FRMSIZE_TYPE_STEPWISE;
            size.stepwise = *node.SizeRange;
            return 0;
        }
        const std::vector<TFrameSize>& sizes = node.SizesFor(size.pixel_format);
        if (size.index >= sizes.size())
            return Failure(EINVAL);
        size.type = V4L2_FRMSIZE_TYPE_DISCRETE;
        size.discrete.width = uint32_t(sizes[size.index].Width);
        size.discrete.height = uint32_t(sizes[size.index].Height);
        return 0;
    }
    case VIDIOC_ENUM_FRAMEINTERVALS: {
        auto& interval = *static_cast<v4l2_frmivalenum*>(argument);
        // The size must be one of the format's discrete sizes even when SizeRange is set; the
        // interval list is only read after the checks pass.
        const std::vector<TFrameSize>& sizes = node.SizesFor(interval.pixel_format);
        const TFrameSize size{int32_t(interval.width), int32_t(interval.height)};
        const std::vector<v4l2_fract>& intervals = node.IntervalsFor(interval.pixel_format, size);
        if (!node.Offers(interval.pixel_format) || std::find(sizes.begin(), sizes.end(), size) == sizes.end() ||
            interval.index >= intervals.size())
            return Failure(EINVAL);
        interval.type = V4L2_FRMIVAL_TYPE_DISCRETE;
        interval.discrete = intervals[interval.index];
        return 0;
    }
    case VIDIOC_G_FMT: {
        auto& format = *static_cast<v4l2_format*>(argument);
        if (format.type != V4L2_BUF_TYPE_VIDEO_CAPTURE)
            return Failure(EINVAL);
        FillPixFormat(format, node.CurrentFormat(), node.Current, node.RowPadding);
        format.fmt.pix.sizeimage += node.SizeImagePadding;
        return 0;
    }
    case VIDIOC_TRY_FMT:
    case VIDIOC_S_FMT: {
        auto& format = *static_cast<v4l2_format*>(argument);
        if (format.type != V4L2_BUF_TYPE_VIDEO_CAPTURE)
            return Failure(EINVAL);
        // An unknown format gets the first offered, as drivers do.
        const uint32_t pixelFormat =
            node.Offers(format.fmt.pix.pixelformat) ? format.fmt.pix.pixelformat : node.PixelFormats.front();
        const TFrameSize size = Closest(node.SizesFor(pixelFormat), format.fmt.pix.width, format.fmt.pix.height);
        if (request == VIDIOC_S_FMT) {
            // S_FMT is refused while buffers are allocated.
            if (!node.Buffers.empty())
                return Failure(EBUSY);
            node.Format = pixelFormat;
            node.Current = size;
            ++node.SetFormats;
            // A format without the interval it had falls back to its first, as drivers do.
            const std::vector<v4l2_fract>& intervals = node.IntervalsFor(pixelFormat, size);
            // In UsbWebcam, switching YUYV at 1/30 to 1920 x 1080 finds only 1/5 offered there, so
            // Interval becomes 1/5.
            if (!intervals.empty() && std::none_of(intervals.begin(), intervals.end(), [&](v4l2_fract i) {
                    return i.numerator == node.Interval.numerator && i.denominator == node.Interval.denominator;
                }))
                node.Interval = intervals.front();
        } else {
            ++node.TryFormats;
        }
        FillPixFormat(format, pixelFormat, size, node.RowPadding);
        format.fmt.pix.sizeimage += node.SizeImagePadding;
        return 0;
    }
    case VIDIOC_G_PARM:
    case VIDIOC_S_PARM: {
        auto& parm = *static_cast<v4l2_streamparm*>(argument);
        const std::vector<v4l2_fract>& intervals = node.IntervalsFor(node.CurrentFormat(), node.Current);
        // Without intervals the node behaves as if it had no frame rate control, failing both
        // G_PARM and S_PARM with ENOTTY.
        if (intervals.empty() || parm.type != V4L2_BUF_TYPE_VIDEO_CAPTURE)
            return Failure(ENOTTY);
        if (request == VIDIOC_S_PARM) {
            if (node.Streaming)
                return Failure(EBUSY);
            // The nearest interval offered.
            const double wanted = Seconds(parm.parm.capture.timeperframe);
            node.Interval = *std::min_element(intervals.begin(), intervals.end(), [wanted](v4l2_fract a, v4l2_fract b) {
                return std::abs(Seconds(a) - wanted) < std::abs(Seconds(b) - wanted);
            });
            ++node.SetParms;
        }
        // The capture block is zeroed first, so every field but capability and timeperframe comes
        // back zero.
        parm.parm.capture = {};
        parm.parm.capture.capability = V4L2_CAP_TIMEPERFRAME;
        parm.parm.capture.timeperframe = node.Interval;
        return 0;
    }
    }
    return Failure(ENOTTY);
}

int Streaming(FakeV4l2Node& node, unsigned long request, void* argument)
{
    switch (request) {
    case VIDIOC_REQBUFS: {
        auto& buffers = *static_cast<v4l2_requestbuffers*>(argument);
        if (buffers.memory != V4L2_MEMORY_MMAP)
            return Failure(EINVAL);
        // Freeing buffers (count 0) is refused while any buffer is still mapped.
        if (node.Streaming || (buffers.count == 0 && node.Mapped > 0))
            return Failure(EBUSY);
        // GrantedBuffers overrides a nonzero count, and the granted count is written back for the
        // caller to read.
        if (buffers.count > 0 && node.GrantedBuffers > 0)
            buffers.count = node.GrantedBuffers;
        // Each buffer is sized from the current format at this moment, and any queued or filled
        // state is dropped.
        node.Buffers.assign(buffers.count, {});
        for (auto& buffer : node.Buffers)
            buffer.Memory.assign(node.SizeImage(), 0);
        node.Waiting.clear();
        node.Done.clear();
        return 0;
    }
    case VIDIOC_QUERYBUF:
    case VIDIOC_QBUF:
    case VIDIOC_DQBUF: {
        auto& buffer = *static_cast<v4l2_buffer*>(argument);
        // After an unplug QBUF and DQBUF fail with EIO while QUERYBUF still works; only failed
        // dequeues are counted.
        if (node.Unplugging && request != VIDIOC_QUERYBUF) {
            node.EioDequeues += request == VIDIOC_DQBUF;
            return Failure(EIO);
        }
        // DQBUF ignores the caller's index and hands out the oldest done buffer; a scripted
        // DequeueError wins over an empty queue.
        if (request == VIDIOC_DQBUF) {
            if (node.DequeueError != 0)
                return Failure(node.DequeueError);
            if (node.Done.empty())
                return Failure(EAGAIN);
            buffer.index = node.Done.front();
            node.Done.pop_front();
            node.UpdateReadable();
        }
        if (buffer.index >= node.Buffers.size())
            return Failure(EINVAL);
        const FakeV4l2Node::Buffer& stored = node.Buffers[buffer.index];
        if (request == VIDIOC_QBUF) {
            const auto queued = [&](const std::deque<uint32_t>& list) {
                return std::find(list.begin(), list.end(), buffer.index) != list.end();
            };
            // A buffer already waiting or done cannot be queued again.
            if (queued(node.Waiting) || queued(node.Done))
                return Failure(EINVAL);
            node.Waiting.push_back(buffer.index);
            ++node.Queued[buffer.index];
        }
        // Shared by all three requests: the offset is the one Mmap expects back.
        buffer.length = uint32_t(stored.Memory.size());
        buffer.m.offset = uint32_t(buffer.index * kBufferOffsetStep);
        // Bytes used and flags are only reported by DQBUF; QUERYBUF and QBUF return zero.
        buffer.bytesused = request == VIDIOC_DQBUF ? stored.BytesUsed : 0;
        buffer.flags = request == VIDIOC_DQBUF ? stored.Flags : 0;
        if (request == VIDIOC_DQBUF) {
            // The microsecond stamp splits into seconds and microseconds: 1500000 gives 1 s and
            // 500000 us.
            buffer.timestamp.tv_sec = time_t(stored.TimeUs / 1000000);
            buffer.timestamp.tv_usec = suseconds_t(stored.TimeUs % 1000000);
            buffer.sequence = stored.Sequence;
        }
        return 0;
    }
    case VIDIOC_STREAMON:
        // STREAMON does not check that buffers exist or are queued.
        if (node.StreamOnError != 0)
            return Failure(node.StreamOnError);
        node.Streaming = true;
        ++node.StreamOns;
        return 0;
    // Returns every buffer to the application: both queues are emptied and the eventfds drained.
    case VIDIOC_STREAMOFF:
        node.Streaming = false;
        node.Waiting.clear();
        node.Done.clear();
        node.UpdateReadable();
        return 0;
    }
    return Failure(ENOTTY);
}

int Controls(FakeV4l2Node& node, unsigned long request, void* argument)
{
    switch (request) {
    case VIDIOC_QUERYCTRL: {
        auto& query = *static_cast<v4l2_queryctrl*>(argument);
        // With the next flag, the smallest id above the given one is found by a scan, so Controls
        // need not be sorted: ids 5, 9 and 7 asked after 5 give 7. Without it the id must match
        // exactly.
        const bool next = (query.id & V4L2_CTRL_FLAG_NEXT_CTRL) != 0;
        const uint32_t id = query.id & ~V4L2_CTRL_FLAG_NEXT_CTRL;
        const v4l2_queryctrl* found = nullptr;
        for (const v4l2_queryctrl& control : node.Controls)
            if (next ? control.id > id && (found == nullptr || control.id < found->id) : control.id == id)
                found = &control;
        if (found == nullptr)
            return Failure(EINVAL);
        query = *found;
        // The inactive flag is computed from current values each time rather than stored with the
        // control.
        if (node.InactiveNow(query.id))
            query.flags |= V4L2_CTRL_FLAG_INACTIVE;
        return 0;
    }
    case VIDIOC_QUERYMENU: {
        auto& item = *static_cast<v4l2_querymenu*>(argument);
        const auto names = node.MenuNames.find(item.id);
        // An empty name marks a menu index the control skips, and fails like an index past the
        // end.
        if (names == node.MenuNames.end() || item.index >= names->second.size() || names->second[item.index].empty())
            return Failure(EINVAL);
        const std::string& name = names->second[item.index];
        std::memset(item.name, 0, sizeof item.name);
        std::memcpy(item.name, name.data(), std::min(name.size(), sizeof item.name));
        return 0;
    }
    case VIDIOC_G_CTRL:
    case VIDIOC_S_CTRL: {
        auto& control = *static_cast<v4l2_control*>(argument);
        // A control must have an entry in Values to be read or written.
        const auto value = node.Values.find(control.id);
        if (value == node.Values.end())
            return Failure(EINVAL);
        if (request == VIDIOC_G_CTRL) {
            control.value = value->second;
            return 0;
        }
        const auto query = std::find_if(node.Controls.begin(), node.Controls.end(),
                                        [&](const v4l2_queryctrl& q) { return q.id == control.id; });
        // Read-only and inactive controls fail with EACCES before the range is checked.
        if ((query->flags & V4L2_CTRL_FLAG_READ_ONLY) != 0 || node.InactiveNow(control.id))
            return Failure(EACCES);
        if (control.value < query->minimum || control.value > query->maximum)
            return Failure(ERANGE);
        value->second = control.value;
        // Every successful set is appended in order, repeats included.
        node.SetControls.push_back(control.id);
        // Setting an automatic control to anything but ManualValue overwrites its manual partner
        // with AutoValue, and InactiveNow then reports the manual one inactive.
        for (const FakeV4l2Node::AutoPair& pair : node.AutoPairs)
            if (pair.Auto == control.id && control.value != pair.ManualValue)
                node.Values[pair.Manual] = pair.AutoValue;
        return 0;
    }
    }
    return Failure(ENOTTY);
}
}  // namespace

namespace {
// Setting the format or asking for buffers makes a handle the owner, until it asks
// for no buffers or closes; other handles get EBUSY for these calls meanwhile.
bool ClaimOwner(FakeV4l2Node& node, int fd, unsigned long request, void* argument)
{
    // Only these four requests claim; queries, queueing and STREAMOFF never check ownership. The
    // claim is made before the request runs, so it holds even if the request then fails.
    const bool claims =
        request == VIDIOC_S_FMT || request == VIDIOC_S_PARM || request == VIDIOC_REQBUFS || request == VIDIOC_STREAMON;
    if (!claims)
        return true;
    if (node.Owner != -1 && node.Owner != fd)
        return false;
    const bool releases = request == VIDIOC_REQBUFS && static_cast<v4l2_requestbuffers*>(argument)->count == 0;
    node.Owner = releases ? -1 : fd;
    return true;
}
}  // namespace

// Checks run in this order: unknown descriptor (EBADF), vanished node (ENODEV), ownership (EBUSY),
// then the request itself.
int FakeV4l2Io::Ioctl(int fd, unsigned long request, void* argument)
{
    FakeV4l2Node* node = NodeOf(fd);
    if (node == nullptr)
        return Failure(EBADF);
    if (node->Vanished)
        return Failure(ENODEV);
    if (!ClaimOwner(*node, fd, request, argument))
        return Failure(EBUSY);
    switch (request) {
    case VIDIOC_QUERYCAP: {
        auto& capability = *static_cast<v4l2_capability*>(argument);
        capability = {};
        CopyText(capability.driver, node->Driver);
        CopyText(capability.card, node->Card);
        // Every node reports the same bus information.
        CopyText(capability.bus_info, "platform:fake");
        capability.version = node->Version;
        capability.capabilities = node->Capabilities;
        capability.device_caps = node->DeviceCaps;
        return 0;
    }
    case VIDIOC_ENUM_FMT:
    case VIDIOC_ENUM_FRAMESIZES:
    case VIDIOC_ENUM_FRAMEINTERVALS:
    case VIDIOC_G_FMT:
    case VIDIOC_TRY_FMT:
    case VIDIOC_S_FMT:
    case VIDIOC_G_PARM:
    case VIDIOC_S_PARM: return Formats(*node, request, argument);
    case VIDIOC_REQBUFS:
    case VIDIOC_QUERYBUF:
    case VIDIOC_QBUF:
    case VIDIOC_DQBUF:
    case VIDIOC_STREAMON:
    case VIDIOC_STREAMOFF: return Streaming(*node, request, argument);
    case VIDIOC_QUERYCTRL:
    case VIDIOC_QUERYMENU:
    case VIDIOC_G_CTRL:
    case VIDIOC_S_CTRL: return Controls(*node, request, argument);
    default: return Failure(ENOTTY);
    }
}

// The mapping is the buffer vector's own storage, so bytes FillBuffer copies in are seen through
// it directly. A shorter length than the buffer is accepted, and each call counts once in Mapped.
void* FakeV4l2Io::Mmap(size_t length, int, int, int fd, off_t offset)
{
    FakeV4l2Node* node = NodeOf(fd);
    const size_t index = size_t(offset / kBufferOffsetStep);
    if (node == nullptr || node->Vanished || index >= node->Buffers.size() ||
        length > node->Buffers[index].Memory.size()) {
        errno = EINVAL;
        return MAP_FAILED;
    }
    ++node->Mapped;
    void* address = node->Buffers[index].Memory.data();
    mappings_[address] = node;
    return address;
}

// Always succeeds and counts every call in unmapped_, known address or not; Mapped never drops
// below zero.
int FakeV4l2Io::Munmap(void* address, size_t)
{
    ++unmapped_;
    const auto found = mappings_.find(address);
    if (found != mappings_.end()) {
        found->second->Mapped = std::max(found->second->Mapped - 1, 0);
        mappings_.erase(found);
    }
    return 0;
}

// Never blocks and ignores the timeout; readiness comes from node state, not from the eventfds.
// Unknown descriptors get POLLNVAL, failed nodes POLLERR, nodes with a done buffer POLLIN, and the
// result counts the entries with any event.
int FakeV4l2Io::Poll(pollfd* fds, nfds_t count, int)
{
    int ready = 0;
    for (nfds_t i = 0; i < count; ++i) {
        FakeV4l2Node* node = NodeOf(fds[i].fd);
        fds[i].revents = node == nullptr         ? POLLNVAL
            : node->Vanished || node->Unplugging ? POLLERR
            : node->Done.empty()                 ? 0
                                                 : POLLIN;
        ready += fds[i].revents != 0;
    }
    return ready;
}

// Sizes is shared by both formats because SizesOf stays empty; the starting 1/30 is one of the
// intervals at the default 640 x 480 YUYV.
FakeV4l2Node UsbWebcam()
{
    FakeV4l2Node node;
    node.Card = "HD Webcam";
    node.Driver = "uvcvideo";
    constexpr TFrameSize kSizes[] = {{640, 480}, {1280, 720}, {1920, 1080}};
    node.Sizes.assign(std::begin(kSizes), std::end(kSizes));
    node.Current = kSizes[0];
    node.PixelFormats = {V4L2_PIX_FMT_YUYV, V4L2_PIX_FMT_MJPEG};
    // Frames a second, fastest first, as such cameras list them.
    const std::vector<uint32_t> yuyvRates[] = {{30, 25, 20, 15, 10, 5}, {10, 5}, {5}};
    const std::vector<uint32_t> mjpegRates = {30, 25, 20, 15, 10, 5};
    const auto intervals = [](const std::vector<uint32_t>& rates) {
        std::vector<v4l2_fract> list;
        for (const uint32_t rate : rates)
            list.push_back({1, rate});
        return list;
    };
    for (size_t i = 0; i < std::size(kSizes); ++i) {
        node.IntervalsAt[{V4L2_PIX_FMT_YUYV, kSizes[i].Width, kSizes[i].Height}] = intervals(yuyvRates[i]);
        node.IntervalsAt[{V4L2_PIX_FMT_MJPEG, kSizes[i].Width, kSizes[i].Height}] = intervals(mjpegRates);
    }
    node.Interval = {1, 30};
    return node;
}

// Each luma byte is followed by chroma 128, two bytes a pixel in Y U Y V order. After every
// `width` pixels `rowPadding` bytes are added; width 0 adds none. Six values at width 3 with
// padding 2 give two rows of 8 bytes.
std::vector<uint8_t> GreyYuyv(const std::vector<uint8_t>& luma, int width, uint32_t rowPadding)
{
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < luma.size(); ++i) {
        bytes.push_back(luma[i]);
        bytes.push_back(128);
        if (width > 0 && (i + 1) % size_t(width) == 0)
            bytes.insert(bytes.end(), rowPadding, 0xEE);
    }
    return bytes;
}

// Encodes into a QByteArray through a QBuffer; a failed write returns an empty vector.
std::vector<uint8_t> JpegBytes(const QImage& image, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpg");
    writer.setQuality(quality);
    if (!writer.write(image))
        return {};
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// libjpeg allocates the in-memory output itself; it is copied into the vector and then released
// with free before the compressor is destroyed.
std::vector<uint8_t> LibjpegBytes(const uint8_t* pixels, int32_t width, int32_t height, int channels,
                                  const TJpegSettings& settings)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = channels;
    info.in_color_space = channels == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, settings.Quality, TRUE);
    // Only the first component, luma, gets the sampling from the settings; the chroma components
    // keep the factors jpeg_set_defaults gave them.
    if (channels != 1) {
        info.comp_info[0].h_samp_factor = settings.HSampling;
        info.comp_info[0].v_samp_factor = settings.VSampling;
    }
    info.restart_interval = unsigned(settings.RestartMcus);
    info.restart_in_rows = settings.RestartRows;
    if (settings.Progressive)
        jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    const size_t rowBytes = size_t(width) * size_t(channels);
    while (info.next_scanline < info.image_height) {
        // libjpeg takes non-const rows but only reads them; each row starts width times channels
        // bytes after the previous one.
        JSAMPROW row = const_cast<JSAMPROW>(pixels + size_t(info.next_scanline) * rowBytes);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    std::vector<uint8_t> file(out, out + size);
    std::free(out);
    jpeg_destroy_compress(&info);
    return file;
}

// The boundary is Height / 2 rounded down: with height 5, rows 0 and 1 are `top` and rows 2 to 4
// `bottom`. All three channels get the same value, and memset covers only width times 3 bytes of
// each scan line.
QImage TwoToneImage(TFrameSize size, uint8_t top, uint8_t bottom)
{
    QImage image(size.Width, size.Height, QImage::Format_RGB888);
    for (int y = 0; y < size.Height; ++y) {
        const uint8_t grey = y < size.Height / 2 ? top : bottom;
        std::memset(image.scanLine(y), grey, size_t(size.Width) * 3);
    }
    return image;
}

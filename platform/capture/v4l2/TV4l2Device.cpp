#include "platform/capture/v4l2/TV4l2Device.h"

#include "platform/capture/CaptureWarnings.h"
#include "platform/capture/FrameLayout.h"
#include "platform/capture/v4l2/V4l2Query.h"
#include "platform/controls/MessageBox.h"

#include <QPointer>

#include <cerrno>
#include <climits>
#include <exception>

namespace {
// Errors after which the device is simply not there any more.
bool MeansUnplugged(int error)
{
    return error == ENODEV || error == ENXIO || error == ENOENT;
}

// Errors with which a device turns down a format and keeps the old one.
bool MeansRefused(int error)
{
    return error == EINVAL || error == EBUSY || error == ERANGE;
}

const char* MessageFor(int error)
{
    return MeansUnplugged(error) ? kCaptureDeviceLost : kCaptureDeviceError;
}
}  // namespace

TV4l2Device::TV4l2Device(std::unique_ptr<TV4l2Node> node,
                         std::unique_ptr<TV4l2Converter> converter, const TV4l2Options& options)
    : node_(std::move(node))
    , converter_(std::move(converter))
    , stream_(*node_)
    , options_(options)
    , notifier_(node_->Fd(), QSocketNotifier::Read)
{
    notifier_.setEnabled(false);
    connect(&notifier_, &QSocketNotifier::activated, this,
            [this] { GuardEvent([this] { HandleReadable(); }); });
    watchdog_.setSingleShot(true);
    watchdog_.setInterval(options_.FrameTimeoutMs);
    connect(&watchdog_, &QTimer::timeout, this,
            [this] { GuardEvent([this] { Fail(kCaptureDeviceSilent); }); });
}

TV4l2Device::~TV4l2Device()
{
    Stop();
}

std::unique_ptr<TV4l2Device> TV4l2Device::Open(std::shared_ptr<TV4l2Io> io,
                                               const std::string& path,
                                               const TV4l2Options& options)
{
    std::unique_ptr<TV4l2Node> node = TV4l2Node::Open(std::move(io), path);
    if (!node || !QueryCaptureNode(*node))
        return nullptr;
    std::unique_ptr<TV4l2Converter> converter = TV4l2Converter::Create(*node);
    if (!converter)
        return nullptr;
    std::unique_ptr<TV4l2Device> device(
        new TV4l2Device(std::move(node), std::move(converter), options));
    if (device->ReadFormat() != 0)
        return nullptr;
    // Keep the device's format when the converter takes it as it is.
    const TFrameSize size = device->FrameSize();
    const std::optional<v4l2_format> best = device->converter_->SourceFormatFor(size);
    if (!best)
        return nullptr;
    if (best->fmt.pix.pixelformat != device->format_.fmt.pix.pixelformat ||
        best->fmt.pix.width != device->format_.fmt.pix.width ||
        best->fmt.pix.height != device->format_.fmt.pix.height) {
        if (device->ApplyFormat(size) != 0)
            return nullptr;
    }
    device->caps_.HasSourceDialog = !ReadControls(*device->node_).empty();
    device->caps_.HasFormatDialog = !ReadFrameSizes(*device->node_).empty();
    return device;
}

TFrameSize TV4l2Device::FrameSize() const
{
    return {int32_t(format_.fmt.pix.width), int32_t(format_.fmt.pix.height)};
}

int TV4l2Device::ApplyFormat(TFrameSize size)
{
    std::optional<v4l2_format> source = converter_->SourceFormatFor(size);
    if (!source)
        return EINVAL;
    if (int error = node_->Ioctl(VIDIOC_S_FMT, &*source))
        return error;
    return ReadFormat();
}

int TV4l2Device::ReadFormat()
{
    v4l2_format format{};
    format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (int error = node_->Ioctl(VIDIOC_G_FMT, &format))
        return error;
    const uint32_t width = format.fmt.pix.width;
    const uint32_t height = format.fmt.pix.height;
    if (width > INT_MAX || height > INT_MAX || FrameBytes({int32_t(width), int32_t(height)}) == 0)
        return EINVAL;
    format_ = format;
    compressed_ = IsCompressedFormat(*node_, format.fmt.pix.pixelformat);
    bgr_.assign(size_t(width) * height * 3, 0);
    return 0;
}

std::string TV4l2Device::Start(TFrameSink& sink)
{
    sink_ = &sink;
    return stream_.Running() ? std::string() : StartStream();
}

std::string TV4l2Device::StartStream()
{
    if (int error = stream_.Start(options_.BufferCount, format_.fmt.pix.sizeimage))
        return MessageFor(error);
    ++streamStarts_;
    notifier_.setEnabled(true);
    watchdog_.start();
    return {};
}

void TV4l2Device::Stop()
{
    notifier_.setEnabled(false);
    watchdog_.stop();
    stream_.Stop();
}

std::vector<TCaptureControl> TV4l2Device::Controls()
{
    return ReadControls(*node_);
}

void TV4l2Device::SetControl(uint32_t id, int32_t value)
{
    v4l2_control control{};
    control.id = id;
    control.value = value;
    // A value the driver turns down leaves the control as it was; a lost device
    // shows itself in the stream.
    node_->Ioctl(VIDIOC_S_CTRL, &control);
}

std::vector<TFrameSize> TV4l2Device::FrameSizes()
{
    return ReadFrameSizes(*node_);
}

std::string TV4l2Device::SetFrameSize(TFrameSize size)
{
    const bool streaming = stream_.Running();
    Stop();
    const int error = ApplyFormat(size);
    if (error != 0 && !MeansRefused(error))
        return MessageFor(error);
    return streaming ? StartStream() : std::string();
}

bool TV4l2Device::Readable() const
{
    pollfd descriptor{node_->Fd(), POLLIN, 0};
    return node_->Io().Poll(&descriptor, 1, 0) > 0 && descriptor.revents != 0;
}

bool TV4l2Device::Complete(const v4l2_buffer& buffer) const
{
    if ((buffer.flags & V4L2_BUF_FLAG_ERROR) != 0)
        return false;
    const uint32_t used = stream_.UsedBytes(buffer);
    // An uncompressed frame shorter than the format is cut off.
    return used > 0 && (compressed_ || used >= format_.fmt.pix.sizeimage);
}

void TV4l2Device::HandleReadable()
{
    if (!stream_.Running())
        return;
    // Take the newest ready frame; give older and bad ones straight back.
    std::optional<v4l2_buffer> newest;
    for (uint32_t taken = 0; taken <= stream_.BufferCount() && Readable(); ++taken) {
        v4l2_buffer buffer;
        const int error = stream_.Dequeue(buffer);
        if (error == EAGAIN)
            break;
        if (error != 0)
            return Fail(error);
        if (!Complete(buffer)) {
            if (int requeue = stream_.Queue(buffer.index))
                return Fail(requeue);
            continue;
        }
        if (newest)
            if (int requeue = stream_.Queue(newest->index))
                return Fail(requeue);
        newest = buffer;
    }
    if (!newest)
        return;
    watchdog_.start();

    const QPointer<TV4l2Device> self(this);
    const uint64_t run = streamStarts_;
    std::exception_ptr error;
    if (sink_->WantsFrame() &&
        converter_->Convert(format_, stream_.Data(*newest), stream_.UsedBytes(*newest), bgr_)) {
        try {
            sink_->TakeFrame(bgr_.data(), FrameSize());
        } catch (...) {
            error = std::current_exception();
        }
    }
    // The sink may have stopped, restarted or destroyed this device meanwhile.
    if (self && run == streamStarts_ && stream_.Running())
        if (int requeue = stream_.Queue(newest->index))
            Fail(requeue);
    if (error)
        std::rethrow_exception(error);
}

void TV4l2Device::Fail(int error)
{
    Fail(MessageFor(error));
}

void TV4l2Device::Fail(const char* message)
{
    Stop();
    sink_->DeviceFailed(message);
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/capture/v4l2/TV4l2Device.h"

#include "platform/capture/CaptureClock.h"
#include "platform/capture/CaptureWarnings.h"
#include "platform/capture/FrameLayout.h"
#include "platform/capture/v4l2/CompressedFrame.h"
#include "platform/capture/v4l2/FrameInterval.h"
#include "platform/capture/v4l2/V4l2Query.h"
#include "platform/capture/recording/FrameConversion.h"
#include "platform/controls/MessageBox.h"

#include <QPointer>

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <exception>
#include <stdexcept>

namespace {
// Errors after which the device is simply not there any more.
bool MeansUnplugged(int error)
{
    // These codes from an ioctl or an open count as the device having gone. MessageFor,
    // StreamFailed and NodeGone then report it as lost rather than as faulty.
    return error == ENODEV || error == ENXIO || error == ENOENT;
}

// Errors with which a device turns down a format and keeps the old one.
bool MeansRefused(int error)
{
    // ChangeFormat takes these as a format the device turned down while keeping its old one. It
    // then checks and restarts in that old format instead of reporting a fault.
    return error == EINVAL || error == EBUSY || error == ERANGE;
}

const char* MessageFor(int error)
{
    return MeansUnplugged(error) ? kCaptureDeviceLost : kCaptureDeviceError;
}

// A pixel format's four characters, as drivers and tools name it ("MJPG", "H264").
std::string FourCc(uint32_t pixelFormat)
{
    // The lowest byte comes first, and non-printing bytes show as '?'. Trailing spaces are
    // dropped, so the bytes 'Y', '8', ' ', ' ' give "Y8".
    std::string text;
    for (int shift = 0; shift < 32; shift += 8) {
        const char letter = char((pixelFormat >> shift) & 0xFF);
        text.push_back(letter >= ' ' && letter <= '~' ? letter : '?');
    }
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

template <size_t N>
std::string CapabilityText(const uint8_t (&field)[N])
{
    // Capability fields are fixed arrays that need not end in a NUL, so strnlen stops at N.
    const char* text = reinterpret_cast<const char*>(field);
    return std::string(text, strnlen(text, N));
}

std::string ControlName(const v4l2_queryctrl& query)
{
    const char* name = reinterpret_cast<const char*>(query.name);
    return std::string(name, strnlen(name, sizeof query.name));
}

std::string Quoted(const std::string& text)
{
    std::string quoted;
    quoted.reserve(text.size() + 2);
    quoted.append(1, '"').append(text).append(1, '"');
    return quoted;
}

std::string RefusalReason(int error)
{
    switch (error) {
    case EACCES: return "the device does not allow it now (an automatic setting may be on)";
    case EBUSY: return "the device is busy";
    case EINVAL:
    case ERANGE: return "the device does not accept this value";
    case EIO: return "the device reported an error";
    default:
        return MeansUnplugged(error) ? "the device was disconnected"
                                     : "the device refused it (error " + std::to_string(error) + ")";
    }
}

bool SameInterval(v4l2_fract a, v4l2_fract b)
{
    // Compares the fractions by cross-multiplying in 64 bits, where two 32-bit factors cannot
    // overflow. 1/30 and 2/60 count as the same.
    return uint64_t(a.numerator) * b.denominator == uint64_t(b.numerator) * a.denominator;
}

// Units of the absolute exposure control: 100 microseconds.
constexpr double kExposureUnitMs = 0.1;

// Microseconds of a driver's timestamp; empty when it is not on the monotonic
// clock or out of range.
std::optional<int64_t> MonotonicUs(const v4l2_buffer& buffer)
{
    // Keeping tv_sec at or below this keeps tv_sec * 1000000 + tv_usec within int64_t.
    constexpr int64_t kMostSeconds = INT64_MAX / 1000000 - 1;
    const timeval& time = buffer.timestamp;
    if ((buffer.flags & V4L2_BUF_FLAG_TIMESTAMP_MASK) != V4L2_BUF_FLAG_TIMESTAMP_MONOTONIC || time.tv_sec < 0 ||
        time.tv_sec > kMostSeconds || time.tv_usec < 0 || time.tv_usec >= 1000000)
        return std::nullopt;
    const int64_t us = int64_t(time.tv_sec) * 1000000 + time.tv_usec;
    // A stamp of zero counts as no stamp, and Stamp falls back to the capture clock.
    return us > 0 ? std::optional<int64_t>(us) : std::nullopt;
}

// The bytes a frame of an uncompressed format fills: its lines, and for the planar
// YUV formats their smaller colour planes. Drivers may report a larger buffer size.
uint64_t OwnFrameBytes(const v4l2_pix_format& pix)
{
    // For YUV420 at 640 x 480 with stride 640, the lines come to 307200 bytes and the frame to
    // 460800, capped at sizeimage. When the stride or height is zero, sizeimage is taken as it
    // stands.
    const uint64_t lines = uint64_t(pix.bytesperline) * pix.height;
    if (lines == 0)
        return pix.sizeimage;
    switch (pix.pixelformat) {
    case V4L2_PIX_FMT_YUV420:
    case V4L2_PIX_FMT_YVU420:
    case V4L2_PIX_FMT_NV12:
    case V4L2_PIX_FMT_NV21: return std::min<uint64_t>(lines * 3 / 2, pix.sizeimage);
    case V4L2_PIX_FMT_YUV422P:
    case V4L2_PIX_FMT_NV16:
    case V4L2_PIX_FMT_NV61: return std::min<uint64_t>(lines * 2, pix.sizeimage);
    default: return std::min<uint64_t>(lines, pix.sizeimage);
    }
}
}  // namespace

TV4l2Device::TV4l2Device(std::unique_ptr<TV4l2Node> node, std::unique_ptr<TV4l2Converter> converter,
                         const TV4l2Options& options, std::string path, std::string card)
    : node_(std::move(node)), converter_(std::move(converter)), stream_(*node_), options_(options),
      path_(std::move(path)), card_(std::move(card)), notifier_(node_->Fd(), QSocketNotifier::Read)
{
    // Off until StartStream has buffers queued, and Stop turns it off again, so HandleReadable
    // runs only on a running stream.
    notifier_.setEnabled(false);
    connect(&notifier_, &QSocketNotifier::activated, this, [this] { GuardEvent([this] { HandleReadable(); }); });
    watchdog_.setSingleShot(true);
    watchdog_.setInterval(options_.FrameTimeoutMs);
    connect(&watchdog_, &QTimer::timeout, this, [this] {
        // Fires when no intact frame came within the limit. If the latest frames were damaged, the
        // message says so rather than calling the device silent.
        GuardEvent([this] { Fail(damagedInARow_ > 0 ? kCaptureFramesDamaged : kCaptureDeviceSilent); });
    });
    unplugCheck_.setSingleShot(true);
    connect(&unplugCheck_, &QTimer::timeout, this,
            [this] { GuardEvent([this] { Fail(NodeGone() ? kCaptureDeviceLost : kCaptureDeviceError); }); });
}

TV4l2Device::~TV4l2Device()
{
    // Stop releases the buffers and timers before the members holding them are destroyed.
    Stop();
}

std::unique_ptr<TV4l2Device> TV4l2Device::Open(std::shared_ptr<TV4l2Io> io, const std::string& path,
                                               const TV4l2Options& options)
{
    std::unique_ptr<TV4l2Node> node = TV4l2Node::Open(std::move(io), path);
    if (!node)
        return nullptr;
    const std::optional<v4l2_capability> capability = QueryCaptureNode(*node);
    if (!capability)
        return nullptr;
    std::unique_ptr<TV4l2Converter> converter = TV4l2Converter::Create(*node);
    if (!converter)
        return nullptr;
    std::unique_ptr<TV4l2Device> device(
        new TV4l2Device(std::move(node), std::move(converter), options, path, DescribeNode(*capability).Name));
    const std::string bus = CapabilityText(capability->bus_info);
    // Adding the bus to the name tells apart two cameras of the same model.
    device->identity_ = bus.empty() ? device->card_ : device->card_ + " @ " + bus;
    // ReadFormat fills format_, deep_ and frame_, which DefaultFormat and FormatRefusal read
    // below, so it must run first.
    if (device->ReadFormat() != 0)
        return nullptr;
    // Keep the device's format when it is the one the default takes, or a deep
    // one the program unpacks.
    const TFrameSize size = device->FrameSize();
    const std::optional<v4l2_format> best = device->DefaultFormat(size);
    if (!best)
        return nullptr;
    // The format is set only when the default differs in pixel format or size, so a device already
    // in a fitting format is left alone.
    if (best->fmt.pix.pixelformat != device->format_.fmt.pix.pixelformat ||
        best->fmt.pix.width != device->format_.fmt.pix.width ||
        best->fmt.pix.height != device->format_.fmt.pix.height) {
        const int error = device->ApplyFormat(size);
        // A busy device is reported to the caller by an exception carrying its message; any other
        // failure just gives no device.
        if (error == EBUSY)
            throw std::runtime_error(CaptureDeviceBusy(device->card_));
        if (error != 0)
            return nullptr;
    }
    // A device left in a format that neither libv4lconvert nor the deep unpacking handles is
    // refused, with its FourCC named.
    if (const std::string refusal = device->FormatRefusal(); !refusal.empty())
        throw std::runtime_error(refusal);
    // Each dialog is offered only when the device has controls, or frame sizes, to show in it.
    device->caps_.HasSourceDialog = !ReadControls(*device->node_).empty();
    device->caps_.HasFormatDialog = !ReadFrameSizes(*device->node_).empty();
    return device;
}

std::string TV4l2Device::FormatRefusal() const
{
    const uint32_t pixelFormat = format_.fmt.pix.pixelformat;
    // Deep formats are unpacked by the program itself, so they need no converter support.
    if (deep_ || TV4l2Converter::Converts(pixelFormat))
        return {};
    return CaptureFormatRefused(card_, FourCc(pixelFormat));
}

TFrameSize TV4l2Device::FrameSize() const
{
    return {int32_t(format_.fmt.pix.width), int32_t(format_.fmt.pix.height)};
}

std::optional<v4l2_format> TV4l2Device::DefaultFormat(TFrameSize size)
{
    // A deep format is kept as it is with only the size changed. The zero stride and image size
    // let the driver fill them in on VIDIOC_S_FMT.
    if (deep_) {
        v4l2_format source = format_;
        source.fmt.pix.width = uint32_t(size.Width);
        source.fmt.pix.height = uint32_t(size.Height);
        source.fmt.pix.bytesperline = 0;
        source.fmt.pix.sizeimage = 0;
        return source;
    }
    std::optional<v4l2_format> source = converter_->SourceFormatFor(size);
    if (!source)
        return std::nullopt;
    // Clamped so that the cast cannot give a negative size.
    const TFrameSize at{int32_t(std::min<uint32_t>(source->fmt.pix.width, INT32_MAX)),
                        int32_t(std::min<uint32_t>(source->fmt.pix.height, INT32_MAX))};
    const std::vector<TCaptureFormat> formats = Formats(at);
    const auto picked = std::find_if(formats.begin(), formats.end(), [&](const TCaptureFormat& format) {
        return format.PixelFormat == source->fmt.pix.pixelformat;
    });
    const double pickedFps = picked != formats.end() ? picked->FastestFps : 0;
    // Formats come fastest first. When a format at that size is faster than libv4lconvert's pick
    // (or the pick is not listed, counting as 0 fps), the fastest replaces it, with stride and
    // size cleared. A YUYV pick at 10 fps thus gives way to MJPEG at 30.
    if (!formats.empty() && formats.front().FastestFps > pickedFps) {
        source->fmt.pix.pixelformat = formats.front().PixelFormat;
        source->fmt.pix.bytesperline = 0;
        source->fmt.pix.sizeimage = 0;
    }
    return source;
}

std::vector<TCaptureFormat> TV4l2Device::Formats(TFrameSize size)
{
    std::vector<TCaptureFormat> formats;
    for (const TPixelFormatRate& rate : ReadFormatRates(*node_, size))
        formats.push_back({rate.PixelFormat, FourCc(rate.PixelFormat), rate.FastestFps});
    // A stable sort keeps the device's own order among equal rates, so front() is the same pick
    // every time.
    std::stable_sort(formats.begin(), formats.end(),
                     [](const TCaptureFormat& a, const TCaptureFormat& b) { return a.FastestFps > b.FastestFps; });
    return formats;
}

int TV4l2Device::ApplyFormat(TFrameSize size, std::optional<uint32_t> pixelFormat)
{
    std::optional<v4l2_format> source;
    if (pixelFormat) {
        source.emplace();
        source->type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        source->fmt.pix.pixelformat = *pixelFormat;
        source->fmt.pix.width = uint32_t(size.Width);
        source->fmt.pix.height = uint32_t(size.Height);
        source->fmt.pix.field = V4L2_FIELD_NONE;
    } else {
        source = DefaultFormat(size);
    }
    if (!source)
        return EINVAL;
    // The driver may adjust what it is sent. ReadFormat then reads back what it actually set.
    const int error = node_->Ioctl(VIDIOC_S_FMT, &*source);
    // Setting the format makes this handle the device's owner until its buffers are
    // released: without a stream, release them at once so other programs may use it.
    if (!stream_.Running())
        stream_.Stop();
    // When S_FMT fails, format_ keeps the previous format because ReadFormat is not called.
    return error != 0 ? error : ReadFormat();
}

int TV4l2Device::ReadFormat()
{
    v4l2_format format{};
    format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (int error = node_->Ioctl(VIDIOC_G_FMT, &format))
        return error;
    const uint32_t width = format.fmt.pix.width;
    const uint32_t height = format.fmt.pix.height;
    // Sizes too large for int, or with no frame bytes, are refused before format_ changes. format_
    // therefore always holds a size that frame_ can be made for.
    if (width > INT_MAX || height > INT_MAX || FrameBytes({int32_t(width), int32_t(height)}) == 0)
        return EINVAL;
    format_ = format;
    compressed_ = IsCompressedFormat(*node_, format.fmt.pix.pixelformat);
    jpeg_ = IsJpegFormat(format.fmt.pix.pixelformat);
    deep_ = DeepFormat(format.fmt.pix.pixelformat);
    // Cleared so that Convert works out the deep shift again from the next frame.
    deepShift_.reset();
    frame_.assign(FrameBytes({int32_t(width), int32_t(height)}), 0);
    return 0;
}

std::string TV4l2Device::Start(TFrameSink& sink)
{
    sink_ = &sink;
    // When the stream is already running, this only swaps in the new sink.
    return stream_.Running() ? std::string() : StartStream();
}

std::optional<v4l2_fract> TV4l2Device::WantedInterval() const
{
    v4l2_streamparm parm{};
    parm.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    // Without V4L2_CAP_TIMEPERFRAME the driver cannot set an interval, so none is wanted.
    if (node_->Ioctl(VIDIOC_G_PARM, &parm) != 0 || (parm.parm.capture.capability & V4L2_CAP_TIMEPERFRAME) == 0)
        return std::nullopt;
    return ChooseFrameInterval(ReadFrameIntervals(*node_, format_.fmt.pix), wantedMs_);
}

void TV4l2Device::ApplyFrameInterval()
{
    // Cleared first so that a failed G_PARM leaves no stale interval behind. It then holds the
    // driver's current interval, or the one granted by S_PARM.
    granted_.reset();
    v4l2_streamparm parm{};
    parm.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (node_->Ioctl(VIDIOC_G_PARM, &parm) != 0)
        return;
    // A zero denominator means the driver gave no interval.
    if (parm.parm.capture.timeperframe.denominator != 0)
        granted_ = parm.parm.capture.timeperframe;
    const std::optional<v4l2_fract> wanted = WantedInterval();
    if (!wanted)
        return;
    parm.parm.capture.timeperframe = *wanted;
    // The driver answers with the interval it granted.
    if (node_->Ioctl(VIDIOC_S_PARM, &parm) == 0 && parm.parm.capture.timeperframe.denominator != 0)
        granted_ = parm.parm.capture.timeperframe;
}

double TV4l2Device::FrameIntervalSeconds() const
{
    // Zero when no interval is known.
    return granted_ ? IntervalMs(*granted_) / 1000 : 0;
}

void TV4l2Device::SetFrameInterval(uint32_t milliseconds)
{
    wantedMs_ = milliseconds;
    if (!stream_.Running())
        return;
    // The interval can be set only while the stream is off.
    const std::optional<v4l2_fract> wanted = WantedInterval();
    // Restarts only when the wanted interval differs from the granted one. 2/60 against a granted
    // 1/30 counts as no change.
    if (!wanted || (granted_ && SameInterval(*wanted, *granted_)))
        return;
    // Stopping first lets ApplyFrameInterval in StartStream set the interval while the stream is
    // off.
    Stop();
    if (const std::string failure = StartStream(); !failure.empty())
        Fail(failure);
}

std::string TV4l2Device::StartStream()
{
    ApplyFrameInterval();
    if (int error = stream_.Start(options_.BufferCount, format_.fmt.pix.sizeimage))
        return error == EBUSY ? CaptureDeviceBusy(card_) : MessageFor(error);
    // Deliver compares this count to tell whether the sink restarted the stream while it held a
    // frame.
    ++streamStarts_;
    failedConversions_ = 0;
    damagedInARow_ = 0;
    // Cleared so that the first frame of a new run counts no lost frames against the old run's
    // sequence.
    lastSequence_.reset();
    notifier_.setEnabled(true);
    // Sizes the timeout first; start() then runs the timer with it.
    ArmWatchdog();
    watchdog_.start();
    return {};
}

void TV4l2Device::ArmWatchdog()
{
    // A frame takes the longer of its interval and its exposure; a long exposure
    // is no silence.
    double frameMs = granted_ ? IntervalMs(*granted_) : 0;
    // The absolute exposure counts 100 us units. A driver with only the plain
    // exposure control leaves its unit to the driver (lines, microseconds): it is
    // read in the same units, which for those is longer, so the allowance errs on
    // the long side.
    for (const uint32_t id : {uint32_t(V4L2_CID_EXPOSURE_ABSOLUTE), uint32_t(V4L2_CID_EXPOSURE)}) {
        v4l2_control exposure{};
        exposure.id = id;
        if (node_->Ioctl(VIDIOC_G_CTRL, &exposure) == 0) {
            // An absolute exposure of 2000 gives 200 ms. At 30 fps that outweighs the 33 ms
            // interval, so the limit becomes FrameTimeoutMs + 400.
            frameMs = std::max(frameMs, exposure.value * kExposureUnitMs);
            break;
        }
    }
    // Twice the frame time on top of the base timeout, capped to fit QTimer's int.
    const double limit = options_.FrameTimeoutMs + 2 * frameMs;
    watchdog_.setInterval(int(std::min(limit, double(INT_MAX))));
    // The new interval is put into effect only on a running timer; a stopped one stays stopped.
    if (watchdog_.isActive())
        watchdog_.start();
}

void TV4l2Device::Stop()
{
    // The notifier and timers go off before the stream, so no handler runs against released
    // buffers.
    notifier_.setEnabled(false);
    watchdog_.stop();
    unplugCheck_.stop();
    stream_.Stop();
}

std::vector<TCaptureControl> TV4l2Device::Controls()
{
    return ReadControls(*node_);
}

TControlResult TV4l2Device::SetControl(uint32_t id, int32_t value)
{
    TControlResult result;
    // Queried before the set, so that a refusal can name the control.
    const std::optional<v4l2_queryctrl> query = QueryControl(*node_, id);
    v4l2_control control{};
    control.id = id;
    control.value = value;
    if (int error = node_->Ioctl(VIDIOC_S_CTRL, &control))
        result.Refusal = Quoted(query ? ControlName(*query) : std::string("The setting")) +
            " was not changed: " + RefusalReason(error) + ".";
    // What the device holds now: it may have rounded the value, and a change of a
    // control flagged to update others (an automatic mode) moves them too.
    if (query && (query->flags & V4L2_CTRL_FLAG_UPDATE) != 0)
        result.Controls = ReadControls(*node_);
    else if (std::optional<TCaptureControl> readBack = ReadControl(*node_, id))
        result.Controls = {std::move(*readBack)};
    // An exposure change alters how long a frame may take, so the watchdog limit is worked out
    // again.
    ArmWatchdog();
    return result;
}

std::vector<TFrameSize> TV4l2Device::FrameSizes()
{
    return ReadFrameSizes(*node_);
}

std::string TV4l2Device::SetFrameSize(TFrameSize size)
{
    return ChangeFormat(size, std::nullopt);
}

std::string TV4l2Device::SetFormat(TFrameSize size, uint32_t pixelFormat)
{
    return ChangeFormat(size, pixelFormat);
}

std::string TV4l2Device::ChangeFormat(TFrameSize size, std::optional<uint32_t> pixelFormat)
{
    const bool streaming = stream_.Running();
    Stop();
    const int error = ApplyFormat(size, pixelFormat);
    if (error == EBUSY)
        return CaptureDeviceBusy(card_);
    // A refused format leaves the old one in place. The code goes on to check that format and
    // restart the stream in it.
    if (error != 0 && !MeansRefused(error))
        return MessageFor(error);
    if (const std::string refusal = FormatRefusal(); !refusal.empty())
        return refusal;
    return streaming ? StartStream() : std::string();
}

bool TV4l2Device::Readable() const
{
    pollfd descriptor{node_->Fd(), POLLIN, 0};
    // A zero timeout only checks whether a frame is waiting and never blocks.
    return node_->Io().Poll(&descriptor, 1, 0) > 0 && descriptor.revents != 0;
}

bool TV4l2Device::Complete(const v4l2_buffer& buffer) const
{
    if ((buffer.flags & V4L2_BUF_FLAG_ERROR) != 0)
        return false;
    const uint32_t used = stream_.UsedBytes(buffer);
    if (used == 0)
        return false;
    // For JPEG the frame's own bytes decide, through EndsWithJpegEnd. Other compressed frames pass
    // whatever their length.
    if (jpeg_)
        return EndsWithJpegEnd(stream_.Data(buffer), used);
    // An uncompressed frame shorter than the format's own size is cut off.
    return compressed_ || used >= OwnFrameBytes(format_.fmt.pix);
}

TFrameStamp TV4l2Device::Stamp(const v4l2_buffer& buffer)
{
    // A gap in the driver's frame count: frames it captured with no buffer free.
    if (lastSequence_) {
        // The unsigned difference survives wraparound: from 0xFFFFFFFF to 1 is a step of 2, one
        // frame lost. Steps of 0 or 1, or 2^31 and up (taken as going backwards), add nothing.
        const uint32_t step = buffer.sequence - *lastSequence_;
        if (step > 1 && step < 0x80000000u)
            lostFrames_ += step - 1;
    }
    lastSequence_ = buffer.sequence;
    // Uses the driver's monotonic microseconds, or else the capture clock times 1000.
    return {MonotonicUs(buffer).value_or(CaptureNow() * 1000), buffer.sequence};
}

void TV4l2Device::HandleReadable()
{
    if (!stream_.Running())
        return;
    // Of the ready frames the sink wants, take the newest; give the others back.
    std::optional<v4l2_buffer> newest;
    TFrameStamp newestStamp;
    bool intactSeen = false;
    // At most one more dequeue than there are buffers, so a device that keeps delivering cannot
    // hold the loop.
    for (uint32_t taken = 0; taken <= stream_.BufferCount() && Readable(); ++taken) {
        v4l2_buffer buffer;
        const int error = stream_.Dequeue(buffer);
        // No buffer was ready after all, which is not a failure.
        if (error == EAGAIN)
            break;
        if (error != 0)
            return StreamFailed(error);
        const TFrameStamp stamp = Stamp(buffer);
        const bool intact = Complete(buffer);
        damagedFrames_ += !intact;
        damagedInARow_ = intact ? 0 : damagedInARow_ + 1;
        intactSeen = intactSeen || intact;
        // Damaged or unwanted frames go back to the driver at once.
        if (!intact || !sink_->WantsFrame(stamp)) {
            if (int requeue = stream_.Queue(buffer.index))
                return StreamFailed(requeue);
            continue;
        }
        if (newest) {
            // The older wanted frame is given back and counted as dropped, so only the newest
            // reaches the sink.
            ++droppedFrames_;
            if (int requeue = stream_.Queue(newest->index))
                return StreamFailed(requeue);
        }
        newest = buffer;
        newestStamp = stamp;
    }
    // Only intact frames restart the watchdog, so a run of damaged frames still times out as
    // damaged.
    if (intactSeen)
        watchdog_.start();
    if (newest)
        Deliver(*newest, newestStamp);
}

void TV4l2Device::Deliver(const v4l2_buffer& buffer, const TFrameStamp& stamp)
{
    // The QPointer goes null if a sink callback destroys the device; `run` catches a stop and
    // restart.
    const QPointer<TV4l2Device> self(this);
    const uint64_t run = streamStarts_;
    std::exception_ptr error;
    try {
        const v4l2_pix_format& pix = format_.fmt.pix;
        sink_->TakeRawFrame(
            {pix.pixelformat, FrameSize(), stream_.Data(buffer), stream_.UsedBytes(buffer), pix.bytesperline}, stamp);
    } catch (...) {
        // An exception from the sink is held so that the buffer is still requeued below; it is
        // then thrown again.
        error = std::current_exception();
    }
    // Conversion is skipped when TakeRawFrame threw.
    if (!error && Convert(buffer)) {
        failedConversions_ = 0;
        TDeepFrame deep;
        if (deep_)
            deep = {deepSamples_.data(), deep_->Channels, deep_->Bits};
        try {
            sink_->TakeFrame(frame_, FrameSize(), stamp, deep);
        } catch (...) {
            error = std::current_exception();
        }
    } else if (!error && ++failedConversions_ >= options_.FailedConversionsToStop) {
        return Fail(CaptureFramesUnconvertible(card_, FourCc(format_.fmt.pix.pixelformat)));
    }
    // The sink may have stopped, restarted or destroyed this device meanwhile.
    if (self && run == streamStarts_ && stream_.Running())
        if (int requeue = stream_.Queue(buffer.index))
            StreamFailed(requeue);
    if (error)
        std::rethrow_exception(error);
}

bool TV4l2Device::Convert(const v4l2_buffer& buffer)
{
    // The sink may have kept the last frame's vector and left another.
    const uint32_t bytes = FrameBytes(FrameSize());
    // For example, a sink that kept the last 640 x 480 frame's vector leaves one of another size,
    // which is made whole again here.
    if (frame_.size() != bytes)
        frame_.assign(bytes, 0);
    const uint8_t* data = stream_.Data(buffer);
    const uint32_t used = stream_.UsedBytes(buffer);
    if (!deep_)
        return converter_->ConvertToFrame(format_, data, used, frame_.data());
    if (!UnpackDeepFrame(format_.fmt.pix, data, used, deepSamples_))
        return false;
    // The rule 16-bit recordings are shown by: the smallest shift that brings the
    // largest sample to 8 bits, taken from the format's depth, or for 16-bit grey
    // of unknown depth from the stream's first frame.
    if (!deepShift_) {
        // Below 16 bits the largest value is full scale, so 10 bits give 1023. 16-bit grey takes
        // the largest sample of this frame.
        const uint16_t largest = deep_->Bits < 16 ? uint16_t((1u << deep_->Bits) - 1)
                                                  : *std::max_element(deepSamples_.begin(), deepSamples_.end());
        // Kept until ReadFormat clears it, so every frame of the stream is shifted alike.
        deepShift_ = ShiftFor16Bit(largest);
    }
    return DeepToFrame(deepSamples_, deep_->Channels, *deepShift_, FrameSize(), frame_.data());
}

void TV4l2Device::StreamFailed(int error)
{
    // Lost when the error code says so, or when the node already looks gone.
    if (MeansUnplugged(error) || NodeGone())
        return Fail(kCaptureDeviceLost);
    // Maybe the camera is being pulled out and its node is still there: look again
    // a little later before calling it faulty.
    Stop();
    // The unplugCheck_ handler decides later between lost and faulty by calling NodeGone again.
    unplugCheck_.start(options_.UnplugCheckMs);
}

bool TV4l2Device::NodeGone() const
{
    v4l2_capability capability{};
    // An ioctl on the open handle is tried first, then a fresh open of the path; either failing
    // with an unplug code counts as gone.
    if (MeansUnplugged(node_->Ioctl(VIDIOC_QUERYCAP, &capability)))
        return true;
    const int fd = node_->Io().Open(path_, O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return MeansUnplugged(errno);
    // The probing handle is needed only for the open, so it is closed at once.
    node_->Io().Close(fd);
    return false;
}

void TV4l2Device::Fail(const std::string& message)
{
    // Stopped before the sink hears of it, so the device is already quiet when DeviceFailed runs.
    Stop();
    sink_->DeviceFailed(message);
}

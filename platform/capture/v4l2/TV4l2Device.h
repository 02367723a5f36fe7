// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "platform/capture/TCaptureDevice.h"
#include "platform/capture/v4l2/DeepFormats.h"
#include "platform/capture/v4l2/TV4l2Converter.h"
#include "platform/capture/v4l2/TV4l2Io.h"
#include "platform/capture/v4l2/TV4l2Stream.h"

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <linux/videodev2.h>

#include <memory>
#include <optional>
#include <string>

struct TV4l2Options {
    // No frame for this long while streaming, beyond twice the frame time (the
    // longer of the frame interval and the exposure): the device stopped responding.
    int FrameTimeoutMs = 5000;
    uint32_t BufferCount = 4;
    // A USB camera being pulled out fails its calls with EIO a while before its node
    // goes: after such a failure the node is looked at again this much later to
    // tell an unplugged camera from a faulty one.
    int UnplugCheckMs = 500;
    // This many frames in a row that do not convert end the capture with a warning.
    int FailedConversionsToStop = 10;
};

// One connected V4L2 capture node. Frames are announced by the node's file
// descriptor on the user-interface thread; only the newest ready frame is taken,
// converted to BGR24 (formats deeper than 8 bits by the program itself, keeping
// their samples at full depth beside) and handed to the sink, older ones go straight back to the
// driver. Each frame carries the driver's capture time and frame count; gaps in
// the count are counted as lost. A frame the device marks as bad, or that is cut
// off, is queued again and counted; EAGAIN delivers nothing; any other failure, or
// a long silence (or only damaged frames that long), stops the stream and reports
// the device failed, telling an unplugged camera from a faulty one. A device
// another program holds is named in the message. Where the driver lets it, the camera captures at the rate
// the sink wants.
class TV4l2Device final : public QObject, public TCaptureDevice {
public:
    // Empty when the node does not exist or cannot capture video. Throws
    // std::runtime_error naming the device and its format when the format it
    // captures in cannot be converted.
    static std::unique_ptr<TV4l2Device> Open(std::shared_ptr<TV4l2Io> io, const std::string& path,
                                             const TV4l2Options& options);
    ~TV4l2Device() override;

    TDeviceCaps Caps() const override { return caps_; }
    TFrameSize FrameSize() const override;
    std::string Start(TFrameSink& sink) override;
    void Stop() override;
    std::vector<TCaptureControl> Controls() override;
    TControlResult SetControl(uint32_t id, int32_t value) override;
    std::vector<TFrameSize> FrameSizes() override;
    std::string SetFrameSize(TFrameSize size) override;
    std::vector<TCaptureFormat> Formats(TFrameSize size) override;
    uint32_t PixelFormat() const override { return format_.fmt.pix.pixelformat; }
    std::string SetFormat(TFrameSize size, uint32_t pixelFormat) override;
    std::string Identity() const override { return identity_; }
    void SetFrameInterval(uint32_t milliseconds) override;
    uint64_t DamagedFrames() const override { return damagedFrames_; }
    uint64_t LostFrames() const override { return lostFrames_; }
    uint64_t DroppedFrames() const override { return droppedFrames_; }
    double FrameIntervalSeconds() const override;

private:
    TV4l2Device(std::unique_ptr<TV4l2Node> node, std::unique_ptr<TV4l2Converter> converter, const TV4l2Options& options,
                std::string path, std::string card);

    // The format to capture in at about `size` when the user chose none: of
    // those libv4lconvert converts best, or, when another format offers a
    // faster frame rate at that size, that one. libv4lconvert weighs sizes and
    // USB bandwidth but not frame rates, and a webcam that sends 30 MJPEG frames
    // a second may send 5 YUYV ones. A deep format stays: only the size changes.
    std::optional<v4l2_format> DefaultFormat(TFrameSize size);
    // Puts the device in `pixelFormat` at `size`, or without one in the
    // default format; 0 or the error number.
    int ApplyFormat(TFrameSize size, std::optional<uint32_t> pixelFormat = std::nullopt);
    // Stops, applies the format and streams again as before; the message for the user or empty.
    std::string ChangeFormat(TFrameSize size, std::optional<uint32_t> pixelFormat);
    // Takes the device's current format; 0 or the error number.
    int ReadFormat();
    // What the user is told when the current format does not convert; empty when it does.
    std::string FormatRefusal() const;
    // The interval to ask the driver for; empty when it cannot set one.
    std::optional<v4l2_fract> WantedInterval() const;
    // Asks for the wanted interval (the stream is off) and keeps what was granted.
    void ApplyFrameInterval();
    std::string StartStream();
    void ArmWatchdog();
    void HandleReadable();
    bool Readable() const;
    bool Complete(const v4l2_buffer& buffer) const;
    // The capture time and frame count of a dequeued buffer; counts the frames the
    // driver lost since the last one.
    TFrameStamp Stamp(const v4l2_buffer& buffer);
    void Deliver(const v4l2_buffer& buffer, const TFrameStamp& stamp);
    // Converts a frame of the current format to frame_ (and deepSamples_); false
    // when it does not convert.
    bool Convert(const v4l2_buffer& buffer);
    // A streaming call failed: the device is lost or faulty; which may show only later.
    void StreamFailed(int error);
    bool NodeGone() const;
    // Stops and tells the sink; the sink may destroy the device, so callers return at once.
    void Fail(const std::string& message);

    std::unique_ptr<TV4l2Node> node_;
    std::unique_ptr<TV4l2Converter> converter_;
    TV4l2Stream stream_;
    TV4l2Options options_;
    std::string path_;
    std::string card_;
    std::string identity_;
    TDeviceCaps caps_;
    v4l2_format format_{};
    bool compressed_ = false;
    bool jpeg_ = false;
    std::optional<TDeepFormat> deep_;  // the current format, when the program unpacks it
    std::vector<uint16_t> deepSamples_;  // the unpacked frame, reused
    std::optional<int32_t> deepShift_;  // the rule to 8 bits, fixed by the first frame of the format
    std::vector<uint8_t> frame_;  // the converted frame in the frame layout, reused
    TFrameSink* sink_ = nullptr;
    uint64_t streamStarts_ = 0;
    uint32_t wantedMs_ = 0;
    std::optional<v4l2_fract> granted_;  // the frame interval the driver granted
    int failedConversions_ = 0;  // in a row
    uint64_t damagedFrames_ = 0;
    uint64_t damagedInARow_ = 0;  // since the last intact frame
    uint64_t lostFrames_ = 0;
    uint64_t droppedFrames_ = 0;
    std::optional<uint32_t> lastSequence_;  // of the last frame dequeued in this stream
    QSocketNotifier notifier_;
    QTimer watchdog_;
    QTimer unplugCheck_;
};

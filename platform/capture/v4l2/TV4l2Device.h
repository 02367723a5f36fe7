#pragma once
#include "platform/capture/TCaptureDevice.h"
#include "platform/capture/v4l2/TV4l2Converter.h"
#include "platform/capture/v4l2/TV4l2Io.h"
#include "platform/capture/v4l2/TV4l2Stream.h"

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <linux/videodev2.h>

#include <memory>
#include <string>

struct TV4l2Options {
    // No frame for this long while streaming: the device stopped responding.
    int FrameTimeoutMs = 5000;
    uint32_t BufferCount = 4;
};

// One connected V4L2 capture node. Frames are announced by the node's file
// descriptor on the user-interface thread; only the newest ready frame is taken,
// converted to BGR24 and handed to the sink, older ones go straight back to the
// driver. A frame the device marks as bad is queued again; EAGAIN delivers
// nothing; any other failure, or a long silence, stops the stream and reports
// the device failed.
class TV4l2Device final : public QObject, public TCaptureDevice {
public:
    // Empty when the node does not exist, cannot capture video or has no format
    // the converter can work with.
    static std::unique_ptr<TV4l2Device> Open(std::shared_ptr<TV4l2Io> io, const std::string& path,
                                             const TV4l2Options& options);
    ~TV4l2Device() override;

    TDeviceCaps Caps() const override { return caps_; }
    TFrameSize FrameSize() const override;
    std::string Start(TFrameSink& sink) override;
    void Stop() override;
    std::vector<TCaptureControl> Controls() override;
    void SetControl(uint32_t id, int32_t value) override;
    std::vector<TFrameSize> FrameSizes() override;
    std::string SetFrameSize(TFrameSize size) override;

private:
    TV4l2Device(std::unique_ptr<TV4l2Node> node, std::unique_ptr<TV4l2Converter> converter,
                const TV4l2Options& options);

    // Puts the device in the format that converts best to `size`; 0 or the error number.
    int ApplyFormat(TFrameSize size);
    // Takes the device's current format; 0 or the error number.
    int ReadFormat();
    std::string StartStream();
    void HandleReadable();
    bool Readable() const;
    bool Complete(const v4l2_buffer& buffer) const;
    // Stops and tells the sink; the sink may destroy the device, so callers return at once.
    void Fail(const char* message);
    void Fail(int error);

    std::unique_ptr<TV4l2Node> node_;
    std::unique_ptr<TV4l2Converter> converter_;
    TV4l2Stream stream_;
    TV4l2Options options_;
    TDeviceCaps caps_;
    v4l2_format format_{};
    bool compressed_ = false;
    std::vector<uint8_t> bgr_;  // the converted frame, reused
    TFrameSink* sink_ = nullptr;
    uint64_t streamStarts_ = 0;
    QSocketNotifier notifier_;
    QTimer watchdog_;
};

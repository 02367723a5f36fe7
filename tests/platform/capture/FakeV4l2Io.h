// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "platform/capture/TCaptureDevice.h"
#include "platform/capture/v4l2/TV4l2Io.h"

#include <QImage>

#include <linux/videodev2.h>

#ifndef V4L2_PIX_FMT_Y12P
#define V4L2_PIX_FMT_Y12P v4l2_fourcc('Y', '1', '2', 'P')
#endif

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// A V4L2 node in memory that plays what real drivers do: formats of a few discrete
// sizes (YUYV by default; MJPEG, H264 and others by configuration), memory-mapped
// buffers, controls with automatic/manual pairs, frame intervals, and an unplug in
// the steps a USB camera goes through. Each open gets a real eventfd that is
// readable exactly while a filled buffer waits (or the device has failed), so the
// capture code's socket notifier sees it.
struct FakeV4l2Node {
    std::string Card = "Fake camera";
    // "uvcvideo" makes libv4lconvert choose formats from the sizes it listed
    // instead of asking the driver (it never calls TRY_FMT then).
    std::string Driver = "fakecam";
    uint32_t Version = (6u << 16) | (1u << 8) | 2u;
    uint32_t Capabilities = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING | V4L2_CAP_DEVICE_CAPS;
    uint32_t DeviceCaps = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING;
    // The sizes of every format not in SizesOf.
    std::vector<TFrameSize> Sizes = {{6, 3}};
    // When set, the sizes listed are this range instead (the format still uses Sizes).
    std::optional<v4l2_frmsize_stepwise> SizeRange = {};
    TFrameSize Current = {6, 3};
    std::vector<v4l2_queryctrl> Controls = {};
    std::map<uint32_t, int32_t> Values = {};
    std::map<uint32_t, std::vector<std::string>> MenuNames = {};
    // The formats offered, in this order. MJPEG, JPEG and H264 are flagged compressed:
    // no bytes per line, and frames of any length up to the buffer.
    std::vector<uint32_t> PixelFormats = {V4L2_PIX_FMT_YUYV};
    std::map<uint32_t, std::vector<TFrameSize>> SizesOf = {};
    uint32_t Format = 0;  // the current one; 0 is the first offered
    // Bytes after each row of an uncompressed frame (bytes per line above the pixels).
    uint32_t RowPadding = 0;
    // Bytes the reported buffer size (sizeimage) has beyond the frame, as some drivers pad it.
    uint32_t SizeImagePadding = 0;
    // REQBUFS grants this many buffers whatever the count asked; 0 grants the count.
    uint32_t GrantedBuffers = 0;
    // Frame intervals offered at every size; empty: no frame rate control at all.
    std::vector<v4l2_fract> Intervals = {};
    // Frame intervals of one format at one size, instead of Intervals.
    struct FormatAtSize {
        uint32_t PixelFormat;
        int32_t Width;
        int32_t Height;
        auto operator<=>(const FormatAtSize&) const = default;
    };
    std::map<FormatAtSize, std::vector<v4l2_fract>> IntervalsAt = {};
    v4l2_fract Interval = {1, 30};
    // A manual control that is inactive (S_CTRL refused with EACCES) while its
    // automatic control is not at ManualValue; turning the automatic one on sets the
    // manual one to AutoValue, as the camera's own regulation would.
    struct AutoPair {
        uint32_t Auto;
        int32_t ManualValue;
        uint32_t Manual;
        int32_t AutoValue;
    };
    std::vector<AutoPair> AutoPairs = {};

    // Scripting.
    int OpenError = 0;  // opening the node fails with this while set (EACCES: no permission)
    // The device's clock and frame count: FillBuffer stamps a frame with them and
    // counts on by one (move them to play jitter and frames the driver lost).
    int64_t ClockUs = 1'000'000;
    uint32_t Sequence = 0;
    bool Vanished = false;
    bool Unplugging = false;
    int DequeueError = 0;  // VIDIOC_DQBUF fails with this while set
    int StreamOnError = 0;

    // Observations.
    bool Streaming = false;
    int StreamOns = 0;
    int SetFormats = 0;
    int TryFormats = 0;
    int SetParms = 0;
    int Mapped = 0;  // buffers mapped and not yet unmapped
    int EioDequeues = 0;  // DQBUF calls failed with EIO
    std::map<uint32_t, int> Queued = {};  // times each buffer index was queued
    std::vector<uint32_t> SetControls = {};

    // The USB cable is pulled: polling reports an error and DQBUF and QBUF fail with
    // EIO, while the node itself still answers.
    void BeginUnplug();
    // The node is gone: every call fails with ENODEV, and it cannot be opened.
    void Vanish();
    // Plugged in again: a fresh device.
    void Replug();
    // Fills the oldest queued buffer with `bytes` (at most its length) and marks it
    // done; false when no buffer is queued.
    bool FillBuffer(const std::vector<uint8_t>& bytes, uint32_t flags = 0);
    // Like FillBuffer, captured at `timeUs` on the device's clock.
    bool FillBufferAt(int64_t timeUs, const std::vector<uint8_t>& bytes);
    // The open handle that set the format or asked for buffers, as drivers let one
    // handle own the device; -1 when none. Others get EBUSY for those calls.
    int Owner = -1;

    struct Buffer {
        std::vector<uint8_t> Memory = {};
        uint32_t BytesUsed = 0;
        uint32_t Flags = 0;
        int64_t TimeUs = 0;
        uint32_t Sequence = 0;
    };
    std::vector<Buffer> Buffers = {};
    std::deque<uint32_t> Waiting = {};  // queued by the application, empty
    std::deque<uint32_t> Done = {};  // filled, not yet dequeued
    std::vector<int> Fds = {};  // its open eventfds

    uint32_t CurrentFormat() const { return Format != 0 ? Format : PixelFormats.front(); }
    const std::vector<TFrameSize>& SizesFor(uint32_t pixelFormat) const;
    const std::vector<v4l2_fract>& IntervalsFor(uint32_t pixelFormat, TFrameSize size) const;
    bool Offers(uint32_t pixelFormat) const;
    bool InactiveNow(uint32_t id) const;
    void SignalReadable();
    void UpdateReadable();
    uint32_t SizeImage() const;
};

class FakeV4l2Io final : public TV4l2Io {
public:
    ~FakeV4l2Io() override;

    FakeV4l2Node& AddNode(const std::string& path, FakeV4l2Node node = {});
    FakeV4l2Node& Node(const std::string& path) { return *nodes_.at(path); }
    int OpenCount() const { return int(open_.size()); }
    int Unmapped() const { return unmapped_; }

    int Open(const std::string& path, int flags) override;
    int Close(int fd) override;
    int Ioctl(int fd, unsigned long request, void* argument) override;
    void* Mmap(size_t length, int protection, int flags, int fd, off_t offset) override;
    int Munmap(void* address, size_t length) override;
    int Poll(pollfd* fds, nfds_t count, int timeoutMs) override;
    std::vector<std::string> VideoNodes() override;

private:
    FakeV4l2Node* NodeOf(int fd);

    std::map<std::string, std::unique_ptr<FakeV4l2Node>> nodes_;
    std::map<int, FakeV4l2Node*> open_;
    std::map<void*, FakeV4l2Node*> mappings_;
    int unmapped_ = 0;
};

// A USB webcam as most are sold: MJPEG and YUYV at 640 x 480, 1280 x 720 and
// 1920 x 1080, YUYV listed first and limited by the USB bandwidth (30, 10 and
// 5 frames a second at most), MJPEG at 30 at every size. Its driver is
// uvcvideo, and it tells no USB speed.
FakeV4l2Node UsbWebcam();

// The bytes of one row of `width` pixels in an uncompressed format, packing included.
uint32_t PackedRowBytes(uint32_t pixelFormat, uint32_t width);

// 4:2:2 YUYV bytes of a frame whose pixels all have U = V = 128 (grey) and the
// given luma values, row by row; `rowPadding` bytes of 0xEE after each row of `width`.
std::vector<uint8_t> GreyYuyv(const std::vector<uint8_t>& luma, int width = 0, uint32_t rowPadding = 0);
// A JPEG file of `image` as Qt's JPEG writer makes it.
std::vector<uint8_t> JpegBytes(const QImage& image, int quality = 95);
// How LibjpegBytes compresses: the luma's sampling (colour pictures), a restart
// marker every RestartMcus MCUs or every RestartRows rows of MCUs (0: none), and
// progressive coding.
struct TJpegSettings {
    int Quality = 85;
    int HSampling = 2, VSampling = 2;
    int RestartMcus = 0, RestartRows = 0;
    bool Progressive = false;
};
// Pixels of `channels` bytes (1: grey, 3: RGB), rows top-down without gaps, as
// libjpeg writes them.
std::vector<uint8_t> LibjpegBytes(const uint8_t* pixels, int32_t width, int32_t height, int channels,
                                  const TJpegSettings& settings);
// A grey picture, `top` above row height / 2 and `bottom` from there down.
QImage TwoToneImage(TFrameSize size, uint8_t top, uint8_t bottom);

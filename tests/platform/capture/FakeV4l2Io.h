#pragma once
#include "platform/capture/TCaptureDevice.h"
#include "platform/capture/v4l2/TV4l2Io.h"

#include <linux/videodev2.h>

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// A V4L2 node in memory: YUYV frames of a few discrete sizes, memory-mapped
// buffers, a few controls. Each open gets a real eventfd that is readable exactly
// while a filled buffer waits, so the capture code's socket notifier sees it.
struct FakeV4l2Node {
    std::string Card = "Fake camera";
    std::string Driver = "fakecam";
    uint32_t Version = (6u << 16) | (1u << 8) | 2u;
    uint32_t Capabilities = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING | V4L2_CAP_DEVICE_CAPS;
    uint32_t DeviceCaps = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING;
    std::vector<TFrameSize> Sizes = {{6, 3}};
    // When set, the sizes listed are this range instead (the format still uses Sizes).
    std::optional<v4l2_frmsize_stepwise> SizeRange = {};
    TFrameSize Current = {6, 3};
    std::vector<v4l2_queryctrl> Controls = {};
    std::map<uint32_t, int32_t> Values = {};
    std::map<uint32_t, std::vector<std::string>> MenuNames = {};

    // Scripting.
    bool Vanished = false;
    int DequeueError = 0;  // VIDIOC_DQBUF fails with this while set
    int StreamOnError = 0;

    // Observations.
    bool Streaming = false;
    int StreamOns = 0;
    int SetFormats = 0;
    std::map<uint32_t, int> Queued = {};  // times each buffer index was queued
    std::vector<uint32_t> SetControls = {};

    // The device is pulled out: every call fails with ENODEV from now on.
    void Vanish();
    // Plugged in again: a fresh device.
    void Replug();
    // Fills the oldest queued buffer with `yuyv` (at most its length) and marks it
    // done; false when no buffer is queued.
    bool FillBuffer(const std::vector<uint8_t>& yuyv, uint32_t flags = 0);

    struct Buffer {
        std::vector<uint8_t> Memory = {};
        uint32_t BytesUsed = 0;
        uint32_t Flags = 0;
    };
    std::vector<Buffer> Buffers = {};
    std::deque<uint32_t> Waiting = {};  // queued by the application, empty
    std::deque<uint32_t> Done = {};     // filled, not yet dequeued
    std::vector<int> Fds = {};          // its open eventfds

    void SignalReadable();
    void UpdateReadable();
    uint32_t SizeImage() const { return uint32_t(Current.Width) * uint32_t(Current.Height) * 2; }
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

private:
    FakeV4l2Node* NodeOf(int fd);

    std::map<std::string, std::unique_ptr<FakeV4l2Node>> nodes_;
    std::map<int, FakeV4l2Node*> open_;
    int unmapped_ = 0;
};

// 4:2:2 YUYV bytes of a frame whose pixels all have U = V = 128 (grey) and the
// given luma values, row by row.
std::vector<uint8_t> GreyYuyv(const std::vector<uint8_t>& luma);

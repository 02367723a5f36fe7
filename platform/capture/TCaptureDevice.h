// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// What a capture backend offers the capture window: one connected device.

struct TFrameSize {
    int32_t Width = 0;
    int32_t Height = 0;
    bool operator==(const TFrameSize&) const = default;
};

struct TDeviceCaps {
    bool HasOverlay = false;
    bool HasSourceDialog = false;
    bool HasFormatDialog = false;
};

// One adjustable setting of a device (brightness, exposure, ...), as the source
// dialog shows it.
struct TCaptureControl {
    enum class TKind { Integer, Boolean, Menu };
    uint32_t Id = 0;
    std::string Name = {};
    TKind Kind = TKind::Integer;
    int32_t Minimum = 0;
    int32_t Maximum = 0;
    int32_t Step = 1;
    int32_t Value = 0;
    std::vector<std::pair<int32_t, std::string>> MenuItems = {};  // value, label
    bool ReadOnly = false;
    // Not to be changed now (a manual setting while its automatic one is on).
    bool Inactive = false;
};

// One format a device captures in at a frame size: its pixel format (a V4L2
// four-character code), the name the user knows it by ("MJPG", "YUYV") and the
// fastest frame rate it offers at that size (0 when the device tells none).
struct TCaptureFormat {
    uint32_t PixelFormat = 0;
    std::string Name = {};
    double FastestFps = 0;
    bool operator==(const TCaptureFormat&) const = default;
};

// What became of a control change: the device's refusal for the user (empty when
// it took the value), and the controls as the device now reports them: the one
// set, or all of them when setting it may have changed others.
struct TControlResult {
    std::string Refusal = {};
    std::vector<TCaptureControl> Controls = {};
};

// When a device captured a frame: microseconds on a steady clock (the device's
// own where it keeps one), and the device's count of the frames it captured, in
// which a gap is a frame lost before the program saw it.
struct TFrameStamp {
    int64_t TimeUs = 0;
    uint32_t Sequence = 0;
};

// A frame at the depth the device captured it, beside its 8-bit picture: Channels
// samples a pixel (1 grey, 3 red-green-blue), top row first, Bits significant bits
// (the low ones) in each. No samples for a frame of 8 bits.
struct TDeepFrame {
    const uint16_t* Samples = nullptr;
    int32_t Channels = 0;
    int32_t Bits = 0;
};

// A frame as the device delivered it, before any conversion: its pixel format
// as a V4L2 four-character code ('MJPG', 'YUYV', 'GREY', 'Y16 ', 'BGR3', ...),
// its size and its bytes. Uncompressed rows lie BytesPerLine apart, top first;
// a compressed frame is Bytes bytes of one picture.
struct TRawFrame {
    uint32_t FourCc = 0;
    TFrameSize Size = {};
    const uint8_t* Data = nullptr;
    size_t Bytes = 0;
    uint32_t BytesPerLine = 0;
};

constexpr uint32_t MakeFourCc(char a, char b, char c, char d)
{
    return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 | uint32_t(uint8_t(d)) << 24;
}

// Where a streaming device hands its frames; always called on the user-interface thread.
class TFrameSink {
public:
    // Whether the frame stamped `stamp` would be used; asked once for each frame
    // received intact, in the order captured. A device gives an unwanted frame back
    // to the driver without converting it; when the sink wants several frames ready
    // at once, the device hands over only the newest.
    virtual bool WantsFrame(const TFrameStamp& stamp) = 0;
    // A wanted frame, already in the frame layout (FrameLayout.h): the device's
    // conversion writes it so, and the sink hands it on without a copy. For a
    // deep format, its samples at full depth beside. The sink may change the
    // bytes in place, and may keep them by swapping `frame` for a vector of its
    // own, empty or holding an earlier frame in the frame layout: the device
    // writes its next frame into the vector it then holds, made anew (zeros)
    // when its size is not the frame's. The sink may stop or destroy the device
    // from inside this call.
    virtual void TakeFrame(std::vector<uint8_t>& frame, TFrameSize size, const TFrameStamp& stamp,
                           const TDeepFrame& deep) = 0;
    // A wanted frame as the device delivered it, handed over just before it is
    // converted for TakeFrame; the bytes are valid during the call only. The sink
    // neither stops nor destroys the device from inside this call.
    virtual void TakeRawFrame(const TRawFrame& /*raw*/, const TFrameStamp& /*stamp*/) {}
    // A frame of a source that paces itself (a recording played at the preview
    // rate), already in the frame layout (FrameLayout.h); for a deep recording,
    // its samples at full depth beside. The sink may change the bytes in place
    // and may stop or destroy the device from inside this call.
    virtual void TakeLaidOutFrame(uint8_t* frame, TFrameSize size, const TDeepFrame& deep) = 0;
    // The device stopped working; `message` tells the user. The device has stopped
    // streaming and makes this its last call; the sink may destroy it.
    virtual void DeviceFailed(const std::string& message) = 0;

protected:
    ~TFrameSink() = default;
};

// Where a recording stands: the frame last delivered (1 = the first frame of the
// file, 0 = none yet) of Count, the frames that could not be read and were
// skipped, and whether the last frame has been delivered. Run counts the times
// playback began again elsewhere than after the frame last delivered (a replay
// from the first frame, a seek): frames of another run do not follow the ones
// before them.
struct TPlaybackPosition {
    int32_t Frame = 0;
    int32_t Count = 0;
    uint64_t Skipped = 0;
    bool Ended = false;
    uint32_t Run = 0;
    // When the frame last delivered was captured, microseconds from the start
    // of the recording; -1 when the file does not say.
    int64_t TimeUs = -1;
};

// Operations that can fail return the message for the user; empty means the
// device still works.
class TCaptureDevice {
public:
    virtual ~TCaptureDevice() = default;
    virtual TDeviceCaps Caps() const = 0;
    // The size of the frames it delivers; zero when it has none.
    virtual TFrameSize FrameSize() const = 0;
    // Begins streaming into `sink`; does nothing when already streaming.
    virtual std::string Start(TFrameSink& sink) = 0;
    // Safe in any state.
    virtual void Stop() = 0;
    virtual std::vector<TCaptureControl> Controls() = 0;
    // A value the device refuses is left as it is.
    virtual TControlResult SetControl(uint32_t id, int32_t value) = 0;
    virtual std::vector<TFrameSize> FrameSizes() = 0;
    // A size the device refuses leaves the format as it was (and no message);
    // streaming goes on at the new size.
    virtual std::string SetFrameSize(TFrameSize size) = 0;
    // The formats the device captures in at `size`, fastest first (of equally
    // fast ones, in the device's order); empty for a device that has no choice.
    virtual std::vector<TCaptureFormat> Formats(TFrameSize /*size*/) { return {}; }
    // The pixel format captured in now; 0 for a device that has no choice.
    virtual uint32_t PixelFormat() const { return 0; }
    // Like SetFrameSize, capturing in `pixelFormat` (one of Formats(size)).
    virtual std::string SetFormat(TFrameSize size, uint32_t /*pixelFormat*/) { return SetFrameSize(size); }
    // What tells this camera from others across runs (its name and where it is
    // plugged in); empty for a device whose choices are not kept.
    virtual std::string Identity() const { return {}; }
    // The time between the frames the sink wants (0: as fast as they come). A device
    // that can set its own frame rate picks the slowest it offers that still keeps up.
    // May end in DeviceFailed, after which the device may be gone.
    virtual void SetFrameInterval(uint32_t /*milliseconds*/) {}
    // Frames received damaged (cut off, flagged bad) and dropped unseen.
    virtual uint64_t DamagedFrames() const { return 0; }
    // Frames the driver captured but lost before the program took them (gaps in
    // the device's frame count: its buffers were all full).
    virtual uint64_t LostFrames() const { return 0; }
    // Frames the sink wanted but that were passed over for a newer one ready at
    // the same time: the program fell a whole frame behind.
    virtual uint64_t DroppedFrames() const { return 0; }
    // The time between the frames the device produces, in seconds, as the device
    // granted it (a camera) or as the source records it; 0 when unknown.
    virtual double FrameIntervalSeconds() const { return 0; }
    // Recordings only (a camera has none): where playback stands.
    virtual std::optional<TPlaybackPosition> Playback() const { return std::nullopt; }
    // Recordings only: hands the next frame to `sink` at once, without
    // streaming; false when the device cannot (a camera, or nothing left).
    // The sink may destroy the device from inside the call.
    virtual bool Grab(TFrameSink& /*sink*/) { return false; }
    // Recordings only: hands frame `number` (1 = the first) to `sink` at once,
    // as the start of a new run (TPlaybackPosition::Run); playback goes on
    // from it. False when the device cannot. The sink may destroy the device
    // from inside the call.
    virtual bool Seek(int32_t /*number*/, TFrameSink& /*sink*/) { return false; }
    // Recordings only: frames follow each other as far apart as the file's
    // times say (where it says), rather than at the frame interval set.
    virtual void SetRecordedRate(bool /*on*/) {}
};

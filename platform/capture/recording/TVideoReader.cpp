// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/capture/recording/TVideoReader.h"

#include "platform/capture/FrameLayout.h"
#include "platform/capture/recording/FfmpegHandles.h"
#include "platform/capture/recording/FrameConversion.h"
#include "platform/capture/recording/RecordingErrors.h"
#include "platform/capture/recording/TVideoInput.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace {

// The packets of `stream`: how many, and their presentation times (the
// decoding times where they have none) in presentation order; no times when
// a packet carries neither.
struct TPacketTimes {
    int32_t Count = 0;
    std::vector<int64_t> Times;
};

TPacketTimes ReadPacketTimes(TVideoInput& input, int stream)
{
    TAvPacket packet(av_packet_alloc());
    if (!packet)
        throw std::bad_alloc();
    TPacketTimes packets;
    bool timed = true;
    while (av_read_frame(input.Format(), packet.get()) >= 0) {
        if (packet->stream_index == stream && packets.Count < INT32_MAX) {
            ++packets.Count;
            const int64_t time = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
            timed = timed && time != AV_NOPTS_VALUE;
            if (timed)
                packets.Times.push_back(time);
        }
        av_packet_unref(packet.get());
    }
    if (!timed)
        packets.Times.clear();
    std::sort(packets.Times.begin(), packets.Times.end());
    return packets;
}

// The usual time from one frame to the next: the median of the steps between
// frames, so that frames dropped while recording (longer steps) do not
// lengthen it; 0 when there are no two frames at different times.
double RecordedInterval(std::vector<int64_t> times, AVRational timeBase)
{
    std::vector<int64_t> steps;
    for (size_t i = 1; i < times.size(); ++i)
        if (times[i] > times[i - 1])
            steps.push_back(times[i] - times[i - 1]);
    if (steps.empty())
        return 0;
    const auto middle = steps.begin() + ptrdiff_t(steps.size() / 2);
    std::nth_element(steps.begin(), middle, steps.end());
    return double(*middle) * av_q2d(timeBase);
}

// Headers that claim frames above the budget are refused before any decoder
// allocates for them.
void RefuseHugeFrames(const AVFormatContext& format, const std::string& name)
{
    for (unsigned i = 0; i < format.nb_streams; ++i) {
        const AVCodecParameters& stream = *format.streams[i]->codecpar;
        const TFrameSize claimed{stream.width, stream.height};
        if (stream.codec_type == AVMEDIA_TYPE_VIDEO && !FitsRecordingBudget(claimed))
            FailRecording(name, TooLargeText(claimed));
    }
}

// 16-bit grey and RGB frames keep their depth until the fixed rule reduces them.
struct TDeepFormat {
    AVPixelFormat Format;
    TSampleLayout Layout;
    bool BigEndian;
};
constexpr TDeepFormat kDeepFormats[] = {
    {AV_PIX_FMT_GRAY16LE, kGrey, false}, {AV_PIX_FMT_GRAY16BE, kGrey, true}, {AV_PIX_FMT_RGB48LE, kRgb, false},
    {AV_PIX_FMT_RGB48BE, kRgb, true},    {AV_PIX_FMT_BGR48LE, kBgr, false},  {AV_PIX_FMT_BGR48BE, kBgr, true},
};

const TDeepFormat* DeepFormat(int format)
{
    for (const TDeepFormat& deep : kDeepFormats)
        if (deep.Format == format)
            return &deep;
    return nullptr;
}

}  // namespace

struct TVideoReader::TState {
    std::unique_ptr<TVideoInput> Input;
    TAvCodec Codec;
    TAvPacket Packet{av_packet_alloc()};
    TAvFrame Frame{av_frame_alloc()};  // the decoder's output
    TAvFrame Shown{av_frame_alloc()};  // the frame Next converts
    TAvScale Scale;
    TAvFrame Converted{av_frame_alloc()};  // libswscale's output, top row first
    int Stream = -1;
    // The stream's average rate as the container states it, before libavformat
    // guesses one from the first frames; 0/0 when it states none.
    AVRational Rate{0, 0};
    bool Drained = false;  // the end of the file was sent to the decoder
    bool Pending = false;  // Packet, read by the rewind, waits for the decoder
};

TVideoReader::TVideoReader(std::string fileName, int threads) : fileName_(std::move(fileName)), threads_(threads)
{
    Start();
}

TVideoReader::TVideoReader(std::string name, std::shared_ptr<const std::vector<uint8_t>> bytes)
    : fileName_(std::move(name)), bytes_(std::move(bytes))
{
    Start();
}

TVideoReader::~TVideoReader()
{
    DropAhead();
}

void TVideoReader::DropAhead()
{
    if (!ahead_.valid())
        return;
    try {
        ahead_.get();
    } catch (const std::exception&) {
    }
}

std::unique_ptr<TVideoInput> TVideoReader::NewInput() const
{
    return bytes_ ? std::make_unique<TVideoInput>(fileName_, bytes_) : std::make_unique<TVideoInput>(fileName_);
}

void TVideoReader::Start()
{
    Open();
    const AVStream* stream = state_->Input->Format()->streams[state_->Stream];
    // The container's own average rate; libavformat's guess from the first
    // frames is none. Without one, the recorded times tell the interval.
    const AVRational rate = state_->Rate;
    const bool rated = rate.num > 0 && rate.den > 0;
    const bool counted = stream->nb_frames > 0 && stream->nb_frames < INT32_MAX;
    count_ = counted ? int32_t(stream->nb_frames) : 0;
    if (!rated || !counted)
        IndexPackets();
    interval_ = rated ? av_q2d(av_inv_q(rate)) : RecordedInterval(times_, stream->time_base);
    // The frames' size is the first decoded frame's, not what a header claims;
    // the frame stays for the first Next.
    if (!Decode())
        FailRecording(fileName_, skipped_ > 0 ? "none of its frames can be read" : "it holds no frames");
    size_ = {state_->Frame->width, state_->Frame->height};
    if (FrameBytes(size_) == 0)
        FailRecording(fileName_, "its frame size " + SizeText(size_) + " cannot be shown");
    decodedAhead_ = true;
}

void TVideoReader::Open()
{
    auto state = std::make_unique<TState>();
    state->Input = NewInput();
    RefuseHugeFrames(*state->Input->Format(), fileName_);
    std::vector<AVRational> rates;
    for (unsigned i = 0; i < state->Input->Format()->nb_streams; ++i)
        rates.push_back(state->Input->Format()->streams[i]->avg_frame_rate);
    state->Input->FindStreams(kLargestRecordingPixels);
    AVFormatContext* format = state->Input->Format();
    const AVCodec* codec = nullptr;
    state->Stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (state->Stream >= 0 && size_t(state->Stream) < rates.size())
        state->Rate = rates[size_t(state->Stream)];
    if (state->Stream == AVERROR_STREAM_NOT_FOUND)
        FailRecording(fileName_, "it is not a recording (it holds no video)");
    const AVCodecParameters* parameters = format->streams[std::max(state->Stream, 0)]->codecpar;
    if (state->Stream < 0 || codec == nullptr)
        FailRecording(fileName_,
                      std::string("its video codec \"") + avcodec_get_name(parameters->codec_id) +
                          "\" is not supported");
    state->Codec.reset(avcodec_alloc_context3(codec));
    if (!state->Codec || avcodec_parameters_to_context(state->Codec.get(), parameters) < 0)
        throw std::bad_alloc();
    // The decoder allocates no picture larger than a recording's frame may be.
    state->Codec->max_pixels = kLargestRecordingPixels;
    state->Codec->thread_count = threads_;
    state->Codec->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
    if (avcodec_open2(state->Codec.get(), codec, nullptr) < 0)
        FailRecording(fileName_, std::string("its video codec \"") + codec->name + "\" cannot be opened");
    if (!state->Packet || !state->Frame || !state->Shown || !state->Converted)
        throw std::bad_alloc();
    state_ = std::move(state);
}

void TVideoReader::Rewind()
{
    DropAhead();
    decodedAhead_ = false;
    number_ = 0;
    skipped_ = 0;
    timeUs_ = -1;
    if (!SeekToStart()) {
        state_.reset();
        Open();
    }
}

bool TVideoReader::SeekToStart()
{
    TState& s = *state_;
    if (!firstPacketPos_ || *firstPacketPos_ < 0)
        return false;
    const AVStream* stream = s.Input->Format()->streams[s.Stream];
    const int64_t start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
    if (av_seek_frame(s.Input->Format(), s.Stream, start, AVSEEK_FLAG_BACKWARD) < 0)
        return false;
    avcodec_flush_buffers(s.Codec.get());
    s.Drained = false;
    av_packet_unref(s.Packet.get());
    // Exact only when reading goes on from the stream's first packet.
    while (av_read_frame(s.Input->Format(), s.Packet.get()) >= 0) {
        if (s.Packet->stream_index == s.Stream) {
            s.Pending = true;
            return s.Packet->pos == *firstPacketPos_;
        }
        av_packet_unref(s.Packet.get());
    }
    return false;
}

void TVideoReader::IndexPackets()
{
    TPacketTimes packets = ReadPacketTimes(*NewInput(), state_->Stream);
    if (count_ == 0)
        count_ = packets.Count;
    times_ = std::move(packets.Times);
    indexed_ = true;
}

void TVideoReader::Seek(int32_t number)
{
    if (number > 1) {
        if (!indexed_)
            IndexPackets();
        if (size_t(number) <= times_.size() && SeekByTime(number))
            return;
    }
    TFrameReader::Seek(number);
}

bool TVideoReader::SeekByTime(int32_t number)
{
    DropAhead();
    decodedAhead_ = false;
    timeUs_ = -1;
    TState& s = *state_;
    const int64_t target = times_[size_t(number - 1)];
    // Frames of the same time before this one in the file.
    auto same = int32_t(number - 1 - (std::lower_bound(times_.begin(), times_.end(), target) - times_.begin()));
    if (av_seek_frame(s.Input->Format(), s.Stream, target, AVSEEK_FLAG_BACKWARD) < 0)
        return false;
    avcodec_flush_buffers(s.Codec.get());
    s.Drained = false;
    s.Pending = false;
    av_packet_unref(s.Packet.get());
    const uint64_t skipped = skipped_;
    for (;;) {
        if (!Decode())
            return false;
        const int64_t time = s.Frame->best_effort_timestamp;
        if (time == AV_NOPTS_VALUE || time > target)
            return false;
        if (time == target && same-- == 0)
            break;
    }
    // The frame decoded waits for Next, which numbers it.
    skipped_ = skipped;
    number_ = number - 1;
    decodedAhead_ = true;
    return true;
}

bool TVideoReader::Decode()
{
    TState& s = *state_;
    // A decoder that keeps failing without taking input would never end the file.
    constexpr int kFailuresInARow = 64;
    int failures = 0;
    for (;;) {
        const int received = avcodec_receive_frame(s.Codec.get(), s.Frame.get());
        if (received == 0)
            return true;
        if (received == AVERROR_EOF)
            return false;
        if (received != AVERROR(EAGAIN)) {
            // A frame the decoder could not make sense of.
            ++number_;
            ++skipped_;
            if (++failures > kFailuresInARow)
                return false;
            continue;
        }
        failures = 0;
        if (s.Drained)
            return false;
        const int read = std::exchange(s.Pending, false) ? 0 : av_read_frame(s.Input->Format(), s.Packet.get());
        if (read == 0 && s.Packet->stream_index == s.Stream && !firstPacketPos_)
            firstPacketPos_ = s.Packet->pos;
        if (read < 0) {
            s.Drained = true;
            avcodec_send_packet(s.Codec.get(), nullptr);
            continue;
        }
        if (s.Packet->stream_index == s.Stream && avcodec_send_packet(s.Codec.get(), s.Packet.get()) < 0) {
            ++number_;
            ++skipped_;
        }
        av_packet_unref(s.Packet.get());
    }
}

int32_t TVideoReader::Next(uint8_t* frame)
{
    bool decoded = std::exchange(decodedAhead_, false);
    if (!decoded)
        decoded = ahead_.valid() ? ahead_.get() : Decode();
    if (!decoded)
        return 0;
    const int32_t number = ++number_;
    TState& s = *state_;
    av_frame_unref(s.Shown.get());
    av_frame_move_ref(s.Shown.get(), s.Frame.get());
    const TFrameSize size{s.Shown->width, s.Shown->height};
    if (size != size_)
        FailRecording(fileName_,
                      "frame " + std::to_string(number) + " is " + SizeText(size) + ", but the recording begins at " +
                          SizeText(size_));
    const AVStream& stream = *s.Input->Format()->streams[s.Stream];
    const int64_t stamp = s.Shown->best_effort_timestamp;
    const int64_t start = stream.start_time != AV_NOPTS_VALUE ? stream.start_time : 0;
    timeUs_ = stamp == AV_NOPTS_VALUE ? -1 : av_rescale_q(stamp - start, stream.time_base, {1, 1000000});
    // The next frame decodes while this one is converted.
    ahead_ = std::async(std::launch::async, [this] { return Decode(); });
    Convert(frame);
    return number;
}

void TVideoReader::Convert(uint8_t* frame)
{
    const AVFrame& decoded = *state_->Shown;
    deep_.Clear();
    if (const TDeepFormat* deep = DeepFormat(decoded.format)) {
        deep_.Keep(decoded.data[0], decoded.linesize[0], deep->Layout, deep->BigEndian, size_);
        if (!shift_)
            shift_ = ShiftFor16Bit(
                LargestSample16(decoded.data[0], decoded.linesize[0], deep->Layout, deep->BigEndian, size_));
        Samples16ToFrame(decoded.data[0], decoded.linesize[0], deep->Layout, deep->BigEndian, *shift_, size_, frame);
        return;
    }
    if (decoded.format == AV_PIX_FMT_GRAY8) {
        Samples8ToFrame(decoded.data[0], decoded.linesize[0], kGrey, size_, frame);
        return;
    }
    if (decoded.format == AV_PIX_FMT_BGR24) {
        Samples8ToFrame(decoded.data[0], decoded.linesize[0], kBgr, size_, frame);
        return;
    }
    state_->Scale.reset(sws_getCachedContext(state_->Scale.release(), size_.Width, size_.Height,
                                             AVPixelFormat(decoded.format), size_.Width, size_.Height, AV_PIX_FMT_BGR24,
                                             SWS_BILINEAR, nullptr, nullptr, nullptr));
    if (!state_->Scale)
        FailRecording(fileName_,
                      std::string("its pixel format \"") + av_get_pix_fmt_name(AVPixelFormat(decoded.format)) +
                          "\" cannot be converted");
    // libswscale's SIMD paths write whole blocks of pixels and want aligned rows:
    // it converts into a picture of its own, padded and aligned, whose rows are
    // then turned bottom-up into the frame.
    AVFrame& converted = *state_->Converted;
    if (converted.data[0] == nullptr) {
        converted.format = AV_PIX_FMT_BGR24;
        converted.width = FFALIGN(size_.Width, 64);
        converted.height = size_.Height + 1;
        if (av_frame_get_buffer(&converted, 64) < 0)
            throw std::bad_alloc();
    }
    sws_scale(state_->Scale.get(), decoded.data, decoded.linesize, 0, size_.Height, converted.data, converted.linesize);
    Samples8ToFrame(converted.data[0], converted.linesize[0], kBgr, size_, frame);
}

bool HasVideoName(const std::string& fileName)
{
    static constexpr std::string_view kVideoNames[] = {".avi", ".mp4",   ".m4v",  ".mkv", ".mov", ".webm",
                                                       ".nut", ".mjpeg", ".mjpg", ".y4m", ".mpg", ".mpeg"};
    const size_t dot = fileName.rfind('.');
    std::string suffix = dot == std::string::npos ? std::string() : fileName.substr(dot);
    for (char& c : suffix)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    for (std::string_view name : kVideoNames)
        if (suffix == name)
            return true;
    return false;
}

bool LooksLikeVideo(const std::string& fileName)
{
    if (HasVideoName(fileName))
        return true;
    try {
        const TVideoInput input(fileName);
        const std::string_view demuxer = input.Format()->iformat->name;
        if (demuxer.find("image2") != std::string_view::npos || demuxer.find("_pipe") != std::string_view::npos)
            return false;
        for (unsigned i = 0; i < input.Format()->nb_streams; ++i)
            if (input.Format()->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
                return true;
    } catch (const std::runtime_error&) {
    }
    return false;
}

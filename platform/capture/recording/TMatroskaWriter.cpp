// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/capture/recording/TMatroskaWriter.h"

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <stdexcept>

namespace {

// Size of the buffer handed to the custom AVIO context in Begin; when avio_alloc_context fails,
// Begin frees it itself.
constexpr int kBufferBytes = 256 * 1024;
// Rows of the encoder's pictures start on this many bytes.
constexpr int kPictureAlign = 64;
// The longest a cluster stays open in the muxer, in milliseconds.
constexpr char kClusterMs[] = "500";
// FFV1 slices: enough for every core of a desktop to take some, each big
// enough to keep its contexts adapted.
constexpr int kSlices = 16;

// V4L2 four-character codes compared with TRawFrame::FourCc: MJPG and JPEG go through Pass
// unchanged, and the others are looked up in kStoredFormats.
constexpr uint32_t kMjpeg = MakeFourCc('M', 'J', 'P', 'G');
constexpr uint32_t kJpeg = MakeFourCc('J', 'P', 'E', 'G');
constexpr uint32_t kYuyv = MakeFourCc('Y', 'U', 'Y', 'V');
constexpr uint32_t kUyvy = MakeFourCc('U', 'Y', 'V', 'Y');
constexpr uint32_t kGrey = MakeFourCc('G', 'R', 'E', 'Y');
constexpr uint32_t kBgr = MakeFourCc('B', 'G', 'R', '3');
constexpr uint32_t kRgb = MakeFourCc('R', 'G', 'B', '3');

// How an uncompressed format is stored: the encoder's pixel format and the
// bytes of one row of the camera's frame.
struct TStoredFormat {
    uint32_t FourCc;
    AVPixelFormat Format;
    // Write multiplies this by the width to get the bytes a row must hold: for example, YUYV at
    // 640 pixels needs 1280.
    int BytesPerPixel;
};
// clang-format off
constexpr TStoredFormat kStoredFormats[] = {
    {kYuyv, AV_PIX_FMT_YUV422P, 2},
    {kUyvy, AV_PIX_FMT_YUV422P, 2},
    {kGrey, AV_PIX_FMT_GRAY8, 1},
    {MakeFourCc('Y', '1', '6', ' '), AV_PIX_FMT_GRAY16LE, 2},
    {MakeFourCc('Y', '1', '0', ' '), AV_PIX_FMT_GRAY16LE, 2},
    {MakeFourCc('Y', '1', '2', ' '), AV_PIX_FMT_GRAY16LE, 2},
    {MakeFourCc('Y', '1', '4', ' '), AV_PIX_FMT_GRAY16LE, 2},
    {kBgr, AV_PIX_FMT_0RGB32, 3},
    {kRgb, AV_PIX_FMT_0RGB32, 3},
};
// clang-format on

const TStoredFormat* StoredFormat(uint32_t fourCc)
{
    // A linear search over the table. The pointer it returns points into static storage, so it
    // stays valid. It returns nullptr for the JPEG codes and for every unlisted code.
    for (const TStoredFormat& stored : kStoredFormats)
        if (stored.FourCc == fourCc)
            return &stored;
    return nullptr;
}

bool IsJpeg(uint32_t fourCc)
{
    return fourCc == kMjpeg || fourCc == kJpeg;
}

// Converts an FFmpeg error code into text for the user's message. Fail uses it only when no errno
// was recorded.
std::string ErrorText(int error)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(error, text, sizeof text);
    return text;
}

// Packed 4:2:2 (two pixels in four bytes) into three planes; `y0` is where
// the first luma sample lies in the group (0 for YUYV, 1 for UYVY).
void Split422(const uint8_t* row, int width, int y0, uint8_t* y, uint8_t* u, uint8_t* v)
{
    // YUYV bytes run Y0 U Y1 V, so y0=0 gives u0=1 and v0=3. UYVY runs U Y0 V Y1, so y0=1 puts
    // luma at 1 and 3, with u0=0 and v0=2.
    const int u0 = 1 - y0, v0 = 3 - y0;
    // Each step takes two pixels, so an odd last pixel would be left out; for this reason Write
    // refuses odd widths for these formats.
    for (int x = 0; x + 1 < width; x += 2, row += 4) {
        y[x] = row[y0];
        y[x + 1] = row[y0 + 2];
        // The chroma planes are half as wide: the pixels x and x+1 share u[x/2] and v[x/2].
        u[x / 2] = row[u0];
        v[x / 2] = row[v0];
    }
}

// Packed 24-bit pixels into FFV1's 32-bit ones: blue, green, red and a zero
// byte in memory (0RGB in the machine's byte order).
void PadRgb(const uint8_t* row, int width, int red, int blue, uint8_t* bgr0)
{
    // `red` and `blue` are byte offsets in the source pixel. BGR3 is called with red=2 and blue=0,
    // and RGB3 with red=0 and blue=2. Green is byte 1 in both. Each 3-byte pixel becomes 4 bytes.
    for (int x = 0; x < width; ++x, row += 3, bgr0 += 4) {
        bgr0[0] = row[blue];
        bgr0[1] = row[1];
        bgr0[2] = row[red];
        bgr0[3] = 0;
    }
}

}  // namespace

// The file is opened here, so a bad name fails at construction, before any frame arrives. The
// packet and picture are allocated once and reused for every frame.
TMatroskaWriter::TMatroskaWriter(std::string fileName, int threads) : fileName_(std::move(fileName)), threads_(threads)
{
    if (const int error = file_.Open(fileName_))
        throw std::runtime_error("Cannot record into \"" + fileName_ + "\": " + std::strerror(error));
    packet_.reset(av_packet_alloc());
    picture_.reset(av_frame_alloc());
    if (!packet_ || !picture_)
        throw std::bad_alloc();
}

TMatroskaWriter::~TMatroskaWriter()
{
    // Finish can throw and a destructor must not, so its failure is swallowed here. Only a file
    // whose header was written gets a trailer.
    if (begun_ && !finished_) {
        try {
            Finish();
        } catch (const std::exception&) {
        }
    }
    if (format_)
        format_->pb = nullptr;  // the I/O is this writer's own
    // format_ is released before io_ because the muxer context refers to the I/O context.
    format_.reset();
    io_.reset();
}

bool TMatroskaWriter::Supports(uint32_t fourCc)
{
    return IsJpeg(fourCc) || StoredFormat(fourCc) != nullptr;
}

void TMatroskaWriter::Fail(int error)
{
    // An errno recorded by WritePacket or Sync takes precedence over the FFmpeg code, since it
    // gives the system's reason, such as a full disk.
    const std::string reason = systemError_ != 0 ? std::strerror(systemError_) : ErrorText(error);
    throw std::runtime_error("Recording into \"" + fileName_ + "\" stopped: " + reason);
}

// The AVIO write callback. It writes at position_ instead of appending, so that after a backward
// Seek the muxer's bytes overwrite the earlier ones.
int TMatroskaWriter::WritePacket(void* opaque, uint8_t* buffer, int size)
{
    auto& writer = *static_cast<TMatroskaWriter*>(opaque);
    if (size <= 0)
        return 0;
    // The errno is kept so that Fail reports the system's reason. The negative AVERROR lets the
    // muxer record the failure in pb->error.
    if (const int error = writer.file_.Write(buffer, size_t(size), writer.position_)) {
        writer.systemError_ = error;
        return AVERROR(error);
    }
    writer.position_ += size;
    // bytes_ follows the file's size rather than position_, because a rewrite after a backward
    // seek does not grow the file.
    writer.bytes_ = writer.file_.Size();
    return size;
}

int64_t TMatroskaWriter::Seek(void* opaque, int64_t offset, int whence)
{
    auto& writer = *static_cast<TMatroskaWriter*>(opaque);
    // AVSEEK_FORCE is masked off because every position is reached simply by moving position_.
    // AVSEEK_SIZE reports the size without moving. Example: SEEK_END with offset -4 on a 1000-byte
    // file gives 996.
    switch (whence & ~AVSEEK_FORCE) {
    case AVSEEK_SIZE: return writer.file_.Size();
    case SEEK_SET: writer.position_ = offset; break;
    case SEEK_CUR: writer.position_ += offset; break;
    case SEEK_END: writer.position_ = writer.file_.Size() + offset; break;
    default: return AVERROR(EINVAL);
    }
    return writer.position_;
}

// Runs only for the first accepted frame. It fixes the format and size that later frames must
// match, builds the I/O, the muxer and its single stream, and writes the header.
void TMatroskaWriter::Begin(const TRawFrame& frame)
{
    fourCc_ = frame.FourCc;
    size_ = frame.Size;
    auto* buffer = static_cast<uint8_t*>(av_malloc(kBufferBytes));
    if (buffer == nullptr)
        throw std::bad_alloc();
    // Sets the write flag with no read callback. `this` is the opaque pointer passed to
    // WritePacket and Seek, so the writer must stay at one address; copying is deleted.
    io_.reset(avio_alloc_context(buffer, kBufferBytes, 1, this, nullptr, &WritePacket, &Seek));
    if (!io_) {
        av_free(buffer);
        throw std::bad_alloc();
    }
    // Whole blocks of data (a cluster's frames) go to the file without a copy
    // into the buffer, which keeps only the small writes of the muxer; the
    // file gathers them all.
    io_->direct = 1;
    AVFormatContext* context = nullptr;
    if (avformat_alloc_output_context2(&context, nullptr, "matroska", nullptr) < 0 || context == nullptr)
        throw std::bad_alloc();
    format_.reset(context);
    format_->pb = io_.get();
    // Marks pb as supplied by the caller rather than opened by libavformat.
    format_->flags |= AVFMT_FLAG_CUSTOM_IO;
    AVStream* stream = avformat_new_stream(context, nullptr);
    if (stream == nullptr)
        throw std::bad_alloc();
    // The stream uses milliseconds, like the encoder. The muxer may still change the stream's time
    // base when it writes the header, which is why WriteEncoded rescales.
    stream->time_base = {1, 1000};
    // MJPEG needs no encoder. Only the codec and size are declared, and Pass hands over the
    // camera's bytes as packets.
    if (IsJpeg(fourCc_)) {
        stream->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
        stream->codecpar->codec_id = AV_CODEC_ID_MJPEG;
        stream->codecpar->width = size_.Width;
        stream->codecpar->height = size_.Height;
    } else {
        OpenEncoder(frame);
        // Copies the encoder's parameters into the stream, including the extradata produced under
        // AV_CODEC_FLAG_GLOBAL_HEADER, so the muxer can write them into the track header.
        if (avcodec_parameters_from_context(stream->codecpar, encoder_.get()) < 0)
            throw std::bad_alloc();
    }
    AVDictionary* options = nullptr;
    av_dict_set(&options, "cluster_time_limit", kClusterMs, 0);
    // No CRC-32 element in each cluster: summing every byte of every frame
    // costs more than storing it, and a reader need not check it (FFV1
    // slices carry checksums of their own).
    av_dict_set(&options, "write_crc32", "0", 0);
    // avformat_write_header leaves any unused options in the dictionary, so the dictionary is
    // freed whether or not the header succeeds.
    const int header = avformat_write_header(context, &options);
    av_dict_free(&options);
    if (header < 0)
        Fail(header);
    // Set only after the header is written. Flush, Finish and the destructor therefore do nothing
    // when Begin threw.
    begun_ = true;
}

void TMatroskaWriter::OpenEncoder(const TRawFrame& frame)
{
    const TStoredFormat* stored = StoredFormat(frame.FourCc);
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_FFV1);
    if (stored == nullptr || codec == nullptr)
        throw std::runtime_error("Cannot record into \"" + fileName_ +
                                 "\": the camera's frame format cannot be stored");
    encoder_.reset(avcodec_alloc_context3(codec));
    if (!encoder_)
        throw std::bad_alloc();
    AVCodecContext& encoder = *encoder_;
    encoder.width = frame.Size.Width;
    encoder.height = frame.Size.Height;
    encoder.pix_fmt = stored->Format;
    encoder.time_base = {1, 1000};
    // Level 3 asks for FFV1 version 3, which supports slices and their CRCs. A gop_size of 1 makes
    // every frame a key frame.
    encoder.level = 3;
    encoder.gop_size = 1;
    // The threads_ value goes to the encoder as is; the header documents 0 as one thread per core.
    encoder.thread_count = threads_;
    encoder.thread_type = FF_THREAD_SLICE;
    encoder.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    // A frame narrower or lower than the grid of slices is one slice.
    if (frame.Size.Width >= kSlices && frame.Size.Height >= kSlices)
        av_opt_set_int(encoder.priv_data, "slices", kSlices, 0);
    // Has each slice carry a CRC.
    av_opt_set_int(encoder.priv_data, "slicecrc", 1, 0);
    if (const int opened = avcodec_open2(&encoder, codec, nullptr); opened < 0)
        throw std::runtime_error("Cannot record into \"" + fileName_ + "\": the encoder refuses the frames (" +
                                 ErrorText(opened) + ")");
    // The byte count of one picture with rows aligned to kPictureAlign. A negative result leaves
    // the pool null, which ends in std::bad_alloc.
    const int bytes = av_image_get_buffer_size(stored->Format, frame.Size.Width, frame.Size.Height, kPictureAlign);
    pictures_.reset(bytes > 0 ? av_buffer_pool_init(size_t(bytes), nullptr) : nullptr);
    if (!pictures_)
        throw std::bad_alloc();
}

bool TMatroskaWriter::Write(const TRawFrame& frame, int64_t timeUs)
{
    // Frames are checked before anything else. A rejected frame returns false without starting the
    // file, so the first accepted frame fixes the format.
    if (frame.Size.Width <= 0 || frame.Size.Height <= 0 || frame.Data == nullptr)
        return false;
    if (const TStoredFormat* stored = StoredFormat(frame.FourCc)) {
        // Worked example: YUYV at 640×480 with BytesPerLine 1280 gives row = 1280, so Bytes must
        // be at least 1280×479 + 1280 = 614400. The last row is counted without its padding.
        const size_t row = size_t(frame.Size.Width) * size_t(stored->BytesPerPixel);
        const bool halfWidthChroma = stored->Format == AV_PIX_FMT_YUV422P;
        if (frame.BytesPerLine < row || (halfWidthChroma && frame.Size.Width % 2 != 0) ||
            frame.Bytes < size_t(frame.BytesPerLine) * size_t(frame.Size.Height - 1) + row)
            return false;
    } else if (!IsJpeg(frame.FourCc) || frame.Bytes == 0) {
        return false;
    }
    if (!begun_) {
        Begin(frame);
        // The first frame's time becomes zero, and later times are relative to it.
        firstUs_ = timeUs;
    } else if (frame.FourCc != fourCc_ || frame.Size != size_) {
        throw std::runtime_error("Recording into \"" + fileName_ + "\" stopped: the camera's frame format changed");
    }
    // Rounded to the millisecond; a clock that went back keeps the last time.
    const int64_t pts = std::max((timeUs - firstUs_ + 500) / 1000, lastPts_);
    lastPts_ = pts;
    if (IsJpeg(fourCc_))
        Pass(frame, pts);
    else
        Encode(frame, pts);
    // Counts only frames handed to the muxer or the encoder; rejected frames returned false
    // earlier.
    ++frames_;
    return true;
}

// The camera's bytes go to the muxer as they are, without a copy: a packet
// that owns no buffer is only read during the call.
void TMatroskaWriter::Pass(const TRawFrame& frame, int64_t pts)
{
    AVPacket& packet = *packet_;
    // packet.size is an int, so a larger frame cannot be described.
    if (frame.Bytes > size_t(INT32_MAX - AV_INPUT_BUFFER_PADDING_SIZE))
        throw std::runtime_error("Recording into \"" + fileName_ + "\" stopped: a frame is too large");
    packet.data = const_cast<uint8_t*>(frame.Data);
    packet.size = int(frame.Bytes);
    packet.pts = packet.dts = pts;
    // Each JPEG frame decodes on its own, so each is marked as a key frame.
    packet.flags |= AV_PKT_FLAG_KEY;
    packet.stream_index = 0;
    const int wrote = av_write_frame(format_.get(), &packet);
    // Resets the reused packet, including its flags and data. Because the packet owns no buffer,
    // nothing of the camera's is freed.
    av_packet_unref(&packet);
    if (wrote < 0)
        Fail(wrote);
}

void TMatroskaWriter::Encode(const TRawFrame& frame, int64_t pts)
{
    AVFrame& picture = *picture_;
    // Drops the previous frame's reference, so its buffer can return to the pool once the encoder
    // releases it as well.
    av_frame_unref(&picture);
    picture.format = encoder_->pix_fmt;
    picture.width = frame.Size.Width;
    picture.height = frame.Size.Height;
    picture.buf[0] = av_buffer_pool_get(pictures_.get());
    // The planes are laid out with the same alignment used to size the pool's buffers, so they fit
    // exactly.
    if (picture.buf[0] == nullptr ||
        av_image_fill_arrays(picture.data, picture.linesize, picture.buf[0]->data, encoder_->pix_fmt, picture.width,
                             picture.height, kPictureAlign) < 0)
        throw std::bad_alloc();
    const int width = frame.Size.Width;
    for (int y = 0; y < frame.Size.Height; ++y) {
        const uint8_t* row = frame.Data + size_t(y) * frame.BytesPerLine;
        uint8_t* plane[3];
        // Formats with fewer planes leave the other data pointers null. GRAY and 0RGB32 use only
        // plane 0, while 4:2:2 uses three.
        for (int p = 0; p < 3; ++p)
            plane[p] = picture.data[p] == nullptr ? nullptr : picture.data[p] + ptrdiff_t(y) * picture.linesize[p];
        switch (fourCc_) {
        case kYuyv: Split422(row, width, 0, plane[0], plane[1], plane[2]); break;
        case kUyvy: Split422(row, width, 1, plane[0], plane[1], plane[2]); break;
        case kBgr: PadRgb(row, width, 2, 0, plane[0]); break;
        case kRgb: PadRgb(row, width, 0, 2, plane[0]); break;
        // The grey formats are copied unchanged: one byte per sample for GRAY8, two for GRAY16LE.
        default: std::memcpy(plane[0], row, size_t(width) * (picture.format == AV_PIX_FMT_GRAY8 ? 1 : 2)); break;
        }
    }
    picture.pts = pts;
    // WriteEncoded then writes whatever packets the encoder has ready.
    if (const int sent = avcodec_send_frame(encoder_.get(), &picture); sent < 0)
        Fail(sent);
    WriteEncoded();
}

void TMatroskaWriter::WriteEncoded()
{
    // Drains every ready packet. EAGAIN means the encoder wants more input, and EOF means the
    // draining begun in Finish has ended.
    for (;;) {
        const int received = avcodec_receive_packet(encoder_.get(), packet_.get());
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
            return;
        if (received < 0)
            Fail(received);
        packet_->stream_index = 0;
        // Converts from the encoder's milliseconds to the stream's time base, which the muxer may
        // have set while writing the header.
        av_packet_rescale_ts(packet_.get(), encoder_->time_base, format_->streams[0]->time_base);
        const int wrote = av_write_frame(format_.get(), packet_.get());
        // av_write_frame does not take the packet's reference, so it is released here before
        // packet_ receives the next one.
        av_packet_unref(packet_.get());
        if (wrote < 0)
            Fail(wrote);
    }
}

void TMatroskaWriter::Flush()
{
    if (!begun_ || finished_)
        return;
    // A null packet asks the muxer to write out data it is still holding.
    const int flushed = av_write_frame(format_.get(), nullptr);
    // Sends the AVIO buffer through WritePacket; a failure there remains in pb->error.
    avio_flush(format_->pb);
    if (flushed < 0 || format_->pb->error < 0)
        Fail(flushed < 0 ? flushed : format_->pb->error);
    Sync();
}

void TMatroskaWriter::Finish()
{
    if (!begun_ || finished_)
        return;
    // Set before the work, so a throw does not lead the destructor to try again.
    finished_ = true;
    if (encoder_) {
        // A null frame starts the encoder's draining, so its last packets are written before the
        // trailer.
        avcodec_send_frame(encoder_.get(), nullptr);
        WriteEncoded();
    }
    // The trailer holds the index and duration; writing it can involve backward seeks to earlier
    // bytes.
    const int trailer = av_write_trailer(format_.get());
    avio_flush(format_->pb);
    if (trailer < 0 || format_->pb->error < 0)
        Fail(trailer < 0 ? trailer : format_->pb->error);
    Sync();
}

void TMatroskaWriter::Sync()
{
    if (const int error = file_.Sync()) {
        // The errno is kept so that Fail reports the system's reason instead of the converted
        // code.
        systemError_ = error;
        Fail(AVERROR(error));
    }
}

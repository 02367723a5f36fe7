// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/SyntheticExperiment.h"

#include "platform/capture/recording/FfmpegHandles.h"

extern "C" {
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <random>
#include <stdexcept>

namespace {

// The random walk stays this far from the edges: a step that would leave is mirrored.
constexpr double kMargin = 8;

// Mirrors a value that went past a bound back inside by the distance it overshot. With Width 192
// and the margin of 8, the upper bound is 183, so 185 becomes 181, and 5 becomes 11 against the
// lower bound of 8. A value inside is returned as it is.
double Reflect(double value, double low, double high)
{
    if (value < low)
        return 2 * low - value;
    if (value > high)
        return 2 * high - value;
    return value;
}

double Normal(std::mt19937& random)
{
    // Box-Muller on the engine's own output, so the numbers do not depend on the
    // standard library's distributions.
    const double u1 = (double(random()) + 1.0) / 4294967297.0;
    const double u2 = double(random()) / 4294967296.0;
    // Only the cosine half of the pair is used. Each call therefore takes exactly two engine
    // outputs, and that count fixes every later draw for a given seed.
    return std::sqrt(-2 * std::log(u1)) * std::cos(2 * M_PI * u2);
}

void Put(std::vector<uint8_t>& out, uint32_t value, int bytes)
{
    // Appends the low `bytes` bytes of the value, lowest first (little-endian). Put(out, 0x0102,
    // 2) appends 0x02, then 0x01.
    for (int i = 0; i < bytes; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}

}  // namespace

TExperiment MakeExperiment(const TExperimentSetup& setup)
{
    TExperiment experiment;
    experiment.Setup = setup;
    // One engine drives both the walk and the noise. For each frame it draws the x step, then the
    // y step, then one value per sample in row, column and channel order. Reordering any of these
    // changes every frame made from the same seed.
    std::mt19937 random(setup.Seed);
    // Each axis moves by step times a standard normal, so the variance is 2 D. The default D of
    // 0.5 gives steps of 1 pixel standard deviation.
    const double step = std::sqrt(2 * setup.Diffusion);
    double x = setup.Width / 2.0, y = setup.Height / 2.0;
    const double channelGain[3] = {1.0, 0.85, 0.7};
    // 16-bit frames are the 8-bit values times 16. The brightest fringe, 210, becomes 3360, which
    // with the noise stays within 12 bits.
    const double scale = setup.Bits == 16 ? 16 : 1;
    const double top = setup.Bits == 16 ? 65535 : 255;
    for (int32_t f = 0; f < setup.Frames; ++f) {
        // Frame 0 keeps the centre start, so X[0] and Y[0] are exactly half the width and height.
        if (f > 0) {
            x = Reflect(x + step * Normal(random), kMargin, setup.Width - 1 - kMargin);
            y = Reflect(y + step * Normal(random), kMargin, setup.Height - 1 - kMargin);
        }
        experiment.X.push_back(x);
        experiment.Y.push_back(y);
        // Samples are row-major, with the channels of a pixel next to each other.
        std::vector<uint16_t> frame(size_t(setup.Width) * setup.Height * setup.Channels);
        size_t i = 0;
        for (int32_t row = 0; row < setup.Height; ++row) {
            for (int32_t column = 0; column < setup.Width; ++column) {
                // The background runs from 90 to 210. The 0.3 per row shifts the phase down the
                // rows, so the fringes lean rather than stand upright.
                const double fringe = 150 + 60 * std::cos(2 * M_PI * (column + 0.3 * row) / setup.FringePeriod);
                const double r2 = (column - x) * (column - x) + (row - y) * (row - y);
                // The factor is 1 - Darkness at the particle's centre (0.2 with the defaults) and
                // tends to 1 far away.
                const double particle =
                    1 - setup.Darkness * std::exp(-r2 / (2 * setup.ParticleSigma * setup.ParticleSigma));
                for (int32_t c = 0; c < setup.Channels; ++c) {
                    const double value = (fringe * particle * channelGain[c] + setup.Noise * Normal(random)) * scale;
                    // Rounded, then clamped to the sample range, so noise at the extremes
                    // saturates instead of wrapping.
                    frame[i++] = uint16_t(std::clamp(std::round(value), 0.0, top));
                }
            }
        }
        experiment.Frames.push_back(std::move(frame));
    }
    return experiment;
}

// Uncompressed pages, one strip each, chained one after the other.
void WriteTiffStack(const std::string& path, const TExperiment& experiment)
{
    const TExperimentSetup& s = experiment.Setup;
    const int bytesPerSample = s.Bits / 8;
    const uint32_t pageBytes = uint32_t(s.Width) * s.Height * s.Channels * bytesPerSample;
    // "II" marks little-endian TIFF, 42 is the magic number, and the first directory starts at
    // offset 8, right after this header.
    std::vector<uint8_t> out = {'I', 'I', 42, 0};
    Put(out, 8, 4);
    for (size_t page = 0; page < experiment.Frames.size(); ++page) {
        // Must equal the number of tag calls below, because the offsets are computed from it.
        constexpr int kTags = 10;
        const uint32_t ifd = uint32_t(out.size());
        // The 8 bytes after the entries (2 bytes of count, 12 per entry, 4 for the next offset)
        // hold four BitsPerSample shorts. On the first page: directory at 8, shorts at 134, pixels
        // at 142.
        const uint32_t bitsAt = ifd + 2 + kTags * 12 + 4;
        const uint32_t dataAt = bitsAt + 8;
        const bool last = page + 1 == experiment.Frames.size();
        const auto tag = [&](uint16_t id, uint16_t type, uint32_t count, uint32_t value) {
            Put(out, id, 2);
            Put(out, type, 2);
            Put(out, count, 4);
            Put(out, value, 4);
        };
        Put(out, kTags, 2);
        tag(256, 4, 1, uint32_t(s.Width));
        tag(257, 4, 1, uint32_t(s.Height));
        // One short fits in the entry's own value field. Three do not, so for RGB the value is the
        // offset of the shorts written below.
        tag(258, 3, uint32_t(s.Channels), s.Channels == 1 ? uint32_t(s.Bits) : bitsAt);
        tag(259, 3, 1, 1);  // no compression
        tag(262, 3, 1, s.Channels == 1 ? 1 : 2);  // black is zero / RGB
        tag(273, 4, 1, dataAt);
        tag(277, 3, 1, uint32_t(s.Channels));
        // RowsPerStrip equals the height, so each page is one strip of pageBytes.
        tag(278, 4, 1, uint32_t(s.Height));
        tag(279, 4, 1, pageBytes);
        tag(284, 3, 1, 1);  // samples interleaved
        // The next page's directory follows this page's pixels directly; 0 on the last page ends
        // the chain.
        Put(out, last ? 0 : dataAt + pageBytes, 4);
        // Always 8 bytes, so bitsAt and dataAt hold for every channel count. Readers use only the
        // first Channels shorts.
        for (int c = 0; c < 4; ++c)
            Put(out, uint32_t(s.Bits), 2);
        for (uint16_t sample : experiment.Frames[page])
            Put(out, sample, bytesPerSample);
    }
    // The whole file is built in memory and written at once; a failed write shows up at the flush.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
    if (!file.flush())
        throw std::runtime_error("cannot write " + path);
}

namespace {

void Check(int result, const std::string& what)
{
    // FFmpeg reports failure as a negative return, and each one becomes an exception.
    if (result < 0)
        throw std::runtime_error("cannot " + what);
}

AVPixelFormat NaturalFormat(const TExperimentSetup& s)
{
    if (s.Channels == 1)
        return s.Bits == 8 ? AV_PIX_FMT_GRAY8 : AV_PIX_FMT_GRAY16LE;
    return s.Bits == 8 ? AV_PIX_FMT_RGB24 : AV_PIX_FMT_RGB48LE;
}

void Drain(AVCodecContext* codec, AVFormatContext* output, AVStream* stream, AVPacket* packet)
{
    // Takes every packet ready now. The loop ends when the encoder wants more input or, after the
    // flush, has none left.
    while (avcodec_receive_packet(codec, packet) == 0) {
        // Every frame lasts one tick: containers that cut the last frame to its
        // duration (MOV) keep it.
        if (packet->duration == 0)
            packet->duration = 1;
        // Packets carry codec ticks of 1/25 s, while the muxer may have changed the stream's time
        // base in avformat_write_header, so they are converted.
        av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
        packet->stream_index = stream->index;
        Check(av_interleaved_write_frame(output, packet), "write a packet");
    }
}

}  // namespace

void WriteVideo(const std::string& path, const std::string& codecName, const TExperiment& experiment,
                const std::string& pixelFormat, int keyFrameEvery)
{
    const TExperimentSetup& s = experiment.Setup;
    AVFormatContext* raw = nullptr;
    // With no format named, the container is chosen from the file name's extension.
    Check(avformat_alloc_output_context2(&raw, nullptr, nullptr, path.c_str()), "pick a container for " + path);
    TAvOutput output(raw);
    // No random identifiers or dates: the same experiment makes the same file.
    output->flags |= AVFMT_FLAG_BITEXACT;
    const AVCodec* codec = avcodec_find_encoder_by_name(codecName.c_str());
    if (codec == nullptr)
        throw std::runtime_error("no encoder " + codecName);
    AVStream* stream = avformat_new_stream(output.get(), nullptr);
    TAvCodec context(avcodec_alloc_context3(codec));
    const AVPixelFormat natural = NaturalFormat(s);
    AVPixelFormat format = natural;
    // An explicit format always wins. Otherwise the natural one is kept when the codec lists it,
    // or when the codec lists none, and the closest listed one is taken when it does not.
    if (!pixelFormat.empty()) {
        format = av_get_pix_fmt(pixelFormat.c_str());
        if (format == AV_PIX_FMT_NONE)
            throw std::runtime_error("no pixel format " + pixelFormat);
    } else if (codec->pix_fmts != nullptr) {
        bool offered = false;
        for (const AVPixelFormat* f = codec->pix_fmts; *f != AV_PIX_FMT_NONE; ++f)
            offered = offered || *f == natural;
        if (!offered)
            format = avcodec_find_best_pix_fmt_of_list(codec->pix_fmts, natural, 0, nullptr);
    }
    context->width = s.Width;
    context->height = s.Height;
    context->pix_fmt = format;
    context->time_base = {1, 25};
    context->framerate = {25, 1};
    // keyFrameEvery of 0 or less gives a key frame on every frame.
    context->gop_size = std::max(keyFrameEvery, 1);
    // With no B-frames no frame refers to a later one, so frames are never reordered.
    context->max_b_frames = 0;
    context->flags |= AV_CODEC_FLAG_BITEXACT;
    // FFV1 decodes in parallel only what was written in slices (version 3).
    if (codec->id == AV_CODEC_ID_FFV1 && s.Width >= 16 && s.Height >= 16) {
        context->level = 3;
        av_opt_set_int(context->priv_data, "slices", 16, 0);
    }
    // This must be set before avcodec_open2, which decides from the flags where the codec headers
    // go.
    if (output->oformat->flags & AVFMT_GLOBALHEADER)
        context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    Check(avcodec_open2(context.get(), codec, nullptr), "open the encoder " + codecName);
    Check(avcodec_parameters_from_context(stream->codecpar, context.get()), "set the stream");
    // This is only a request; the muxer may replace it, which is why Drain rescales.
    stream->time_base = context->time_base;
    stream->avg_frame_rate = context->framerate;
    Check(avio_open(&output->pb, path.c_str(), AVIO_FLAG_WRITE), "create " + path);
    Check(avformat_write_header(output.get(), nullptr), "write the header of " + path);

    // `source` holds the samples in the natural format. `frame` is used only when the encoder
    // needs another format.
    TAvFrame source(av_frame_alloc()), frame(av_frame_alloc());
    TAvPacket packet(av_packet_alloc());
    source->format = natural;
    source->width = frame->width = s.Width;
    source->height = frame->height = s.Height;
    frame->format = format;
    Check(av_frame_get_buffer(source.get(), 0), "allocate a frame");
    Check(av_frame_get_buffer(frame.get(), 0), "allocate a frame");
    // Input and output are the same size, so this only converts the pixel format, with point
    // sampling.
    TAvScale scale(
        sws_getContext(s.Width, s.Height, natural, s.Width, s.Height, format, SWS_POINT, nullptr, nullptr, nullptr));
    const int rowSamples = s.Width * s.Channels;
    for (size_t f = 0; f < experiment.Frames.size(); ++f) {
        // The encoder may still hold a reference to the previous buffer; this gives a fresh one
        // before it is overwritten.
        Check(av_frame_make_writable(source.get()), "write a frame");
        for (int row = 0; row < s.Height; ++row) {
            // Rows are addressed through linesize, which may include padding past the row's bytes.
            uint8_t* out = source->data[0] + ptrdiff_t(row) * source->linesize[0];
            const uint16_t* in = experiment.Frames[f].data() + size_t(row) * rowSamples;
            for (int i = 0; i < rowSamples; ++i) {
                if (s.Bits == 8) {
                    out[i] = uint8_t(in[i]);
                } else {
                    // Low byte first, as GRAY16LE and RGB48LE store it.
                    out[2 * i] = uint8_t(in[i]);
                    out[2 * i + 1] = uint8_t(in[i] >> 8);
                }
            }
        }
        AVFrame* encoded = source.get();
        if (format != natural) {
            Check(av_frame_make_writable(frame.get()), "write a frame");
            sws_scale(scale.get(), source->data, source->linesize, 0, s.Height, frame->data, frame->linesize);
            encoded = frame.get();
        }
        // The frame index counts ticks of 1/25 s.
        encoded->pts = int64_t(f);
        Check(avcodec_send_frame(context.get(), encoded), "encode a frame");
        Drain(context.get(), output.get(), stream, packet.get());
    }
    // A null frame starts the flush; the final Drain collects the delayed packets, and only then
    // can the trailer be written.
    Check(avcodec_send_frame(context.get(), nullptr), "finish encoding");
    Drain(context.get(), output.get(), stream, packet.get());
    Check(av_write_trailer(output.get()), "finish " + path);
}

void WritePositions(const std::string& path, const TExperiment& experiment)
{
    std::ofstream file(path, std::ios::trunc);
    file << "frame,x,y\n";
    char line[64];
    for (size_t f = 0; f < experiment.X.size(); ++f) {
        // Frames are numbered from 1, positions to three decimals; a line stays well under 64
        // bytes.
        std::snprintf(line, sizeof line, "%zu,%.3f,%.3f\n", f + 1, experiment.X[f], experiment.Y[f]);
        file << line;
    }
    if (!file.flush())
        throw std::runtime_error("cannot write " + path);
}

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Owning handles of the FFmpeg objects: each is freed by its library's own
// function when the handle goes.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavformat/avio.h>
#include <libswscale/swscale.h>
}

#include <memory>

struct TFfmpegFree {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
    void operator()(SwsContext* context) const { sws_freeContext(context); }
    void operator()(AVBufferPool* pool) const { av_buffer_pool_uninit(&pool); }
    // A context made by avio_alloc_context, with the buffer it reads into.
    void operator()(AVIOContext* io) const
    {
        if (io != nullptr)
            av_freep(&io->buffer);
        avio_context_free(&io);
    }
};

// A context opened for reading (avformat_open_input).
struct TFfmpegCloseInput {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};

// A context made for writing, with the file it writes to.
struct TFfmpegCloseOutput {
    void operator()(AVFormatContext* context) const
    {
        if (context->pb != nullptr)
            avio_closep(&context->pb);
        avformat_free_context(context);
    }
};

using TAvInput = std::unique_ptr<AVFormatContext, TFfmpegCloseInput>;
using TAvOutput = std::unique_ptr<AVFormatContext, TFfmpegCloseOutput>;
using TAvCodec = std::unique_ptr<AVCodecContext, TFfmpegFree>;
using TAvFrame = std::unique_ptr<AVFrame, TFfmpegFree>;
using TAvPacket = std::unique_ptr<AVPacket, TFfmpegFree>;
using TAvScale = std::unique_ptr<SwsContext, TFfmpegFree>;
using TAvIo = std::unique_ptr<AVIOContext, TFfmpegFree>;
using TAvBufferPool = std::unique_ptr<AVBufferPool, TFfmpegFree>;

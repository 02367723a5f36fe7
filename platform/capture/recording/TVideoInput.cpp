// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/capture/recording/TVideoInput.h"

#include "platform/capture/recording/RecordingErrors.h"
#include "platform/capture/recording/RegularFile.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

extern "C" {
#include <libavutil/log.h>
}

namespace {

// The size of the read buffer handed to libavformat's I/O context.
constexpr int kBufferBytes = 64 * 1024;

std::string ErrorText(int error)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    // The buffer starts zeroed, so the text ends at a terminator even if nothing is written into
    // it.
    av_strerror(error, text, sizeof text);
    return text;
}

// The container opens nothing but the bytes it was given (a playlist, a
// reference to another file).
int RefuseToOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**)
{
    // Any nested open the container asks for is refused with EPERM.
    return AVERROR(EPERM);
}

}  // namespace

TVideoInput::TVideoInput(const std::string& fileName) : name_(fileName)
{
    std::string why;
    // On failure, OpenRegularFile fills `why` with the reason passed on to the user.
    fd_ = OpenRegularFile(fileName, why);
    if (fd_ < 0)
        FailRecording(fileName, why);
    Open();
}

TVideoInput::TVideoInput(const std::string& name, std::shared_ptr<const std::vector<uint8_t>> bytes)
    : name_(name), bytes_(std::move(bytes))
{
    Open();
}

TVideoInput::~TVideoInput()
{
    // The container is closed first because it still reads through io_. The descriptor is closed
    // last because Read uses it.
    format_.reset();
    io_.reset();
    if (fd_ >= 0)
        ::close(fd_);
}

void TVideoInput::Open()
{
    // Damaged frames are counted and reported once, not logged one by one.
    av_log_set_level(AV_LOG_QUIET);
    auto* buffer = static_cast<uint8_t*>(av_malloc(kBufferBytes));
    if (buffer == nullptr)
        throw std::bad_alloc();
    // Write flag 0 makes the context read-only. The opaque pointer is this, so Read and Seek reach
    // this object; copying is deleted so the object cannot be duplicated while it is referenced.
    io_.reset(avio_alloc_context(buffer, kBufferBytes, 0, this, &Read, nullptr, &Seek));
    if (!io_) {
        // No context took the buffer, so it is freed here.
        av_free(buffer);
        throw std::bad_alloc();
    }
    AVFormatContext* context = avformat_alloc_context();
    if (context == nullptr)
        throw std::bad_alloc();
    context->pb = io_.get();
    // Custom I/O keeps libavformat from closing io_ itself.
    context->flags |= AVFMT_FLAG_CUSTOM_IO;
    context->io_open = &RefuseToOpen;
    // The name only suggests the container; it is never opened by libavformat.
    const int opened = avformat_open_input(&context, name_.c_str(), nullptr, nullptr);
    // On failure, avformat_open_input frees the context and nulls it, so format_ only ever holds
    // an opened input.
    if (opened < 0)
        FailRecording(name_, "it is not a recording (" + ErrorText(opened) + ")");
    format_.reset(context);
}

void TVideoInput::FindStreams(int64_t maxPixels)
{
    // There is one options dictionary per stream, each limiting pictures to maxPixels. They are
    // freed whether the search succeeded or not.
    std::vector<AVDictionary*> options(format_->nb_streams, nullptr);
    for (AVDictionary*& streamOptions : options)
        av_dict_set_int(&streamOptions, "max_pixels", maxPixels, 0);
    const int found = avformat_find_stream_info(format_.get(), options.data());
    for (AVDictionary*& streamOptions : options)
        av_dict_free(&streamOptions);
    if (found < 0)
        FailRecording(name_, "it is not a recording (its streams cannot be read)");
}

int64_t TVideoInput::Size() const
{
    if (bytes_)
        return int64_t(bytes_->size());
    struct stat info {};
    // A failed fstat gives -1, which Seek then refuses for SEEK_END.
    return ::fstat(fd_, &info) == 0 ? int64_t(info.st_size) : -1;
}

int TVideoInput::Read(void* opaque, uint8_t* buffer, int size)
{
    auto& input = *static_cast<TVideoInput*>(opaque);
    ssize_t got = 0;
    if (input.bytes_) {
        // Seek may move past the end, so the bytes left are clamped at 0. Example: with 100 bytes,
        // position 90 and size 64, 10 bytes are copied.
        const int64_t left = std::max<int64_t>(int64_t(input.bytes_->size()) - input.position_, 0);
        got = ssize_t(std::min<int64_t>(left, size));
        if (got > 0)
            std::copy_n(input.bytes_->data() + input.position_, got, buffer);
    } else {
        do
            got = ::pread(input.fd_, buffer, size_t(size), off_t(input.position_));
        while (got < 0 && errno == EINTR);
        if (got < 0)
            return AVERROR(errno);
    }
    // Zero bytes means the end, reported as AVERROR_EOF rather than 0.
    if (got == 0)
        return AVERROR_EOF;
    input.position_ += got;
    return int(got);
}

int64_t TVideoInput::Seek(void* opaque, int64_t offset, int whence)
{
    auto& input = *static_cast<TVideoInput*>(opaque);
    const int64_t size = input.Size();
    int64_t position = offset;
    // AVSEEK_FORCE is masked off. AVSEEK_SIZE only reports the size and does not move the
    // position.
    switch (whence & ~AVSEEK_FORCE) {
    case AVSEEK_SIZE: return size;
    case SEEK_SET: break;
    case SEEK_CUR:
        // Overflowing sums are refused instead of wrapping.
        if (__builtin_add_overflow(input.position_, offset, &position))
            return AVERROR(EINVAL);
        break;
    case SEEK_END:
        if (size < 0 || __builtin_add_overflow(size, offset, &position))
            return AVERROR(EINVAL);
        break;
    default: return AVERROR(EINVAL);
    }
    // Positions past the end are accepted; Read then returns AVERROR_EOF.
    if (position < 0)
        return AVERROR(EINVAL);
    input.position_ = position;
    return position;
}

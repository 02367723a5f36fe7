// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/capture/v4l2/TJpegFrameDecoder.h"

#include "platform/capture/FrameLayout.h"
#include "platform/capture/v4l2/JpegRestartSplit.h"
#include "platform/capture/v4l2/JpegRows.h"
#include "platform/capture/v4l2/JpegYccRows.h"

#include <cstring>
#include <system_error>
#include <thread>

namespace {
void ClearPadding(TFrameSize size, uint8_t* frame)
{
    const size_t pixelBytes = size_t(size.Width) * 3;
    const size_t stride = size_t(FrameStride(size.Width));
    if (stride == pixelBytes)
        return;
    for (int32_t y = 0; y < size.Height; ++y)
        std::memset(frame + size_t(y) * stride + pixelBytes, 0, stride - pixelBytes);
}
}  // namespace

bool TJpegFrameDecoder::Decode(const uint8_t* data, size_t bytes, TFrameSize size, uint8_t* frame)
{
    // The halves' rows are placed by the frame's size, which the picture must have.
    if (FrameBytes(size) == 0 || !IsJpegOfSize(data, bytes, size.Width, size.Height))
        return false;
    if (int64_t(size.Width) * size.Height >= SplitPixels && std::thread::hardware_concurrency() > 1) {
        const std::optional<TJpegSplit> split = SplitAtRestart(data, bytes);
        if (split && DecodeHalves(*split, size, frame)) {
            ClearPadding(size, frame);
            return true;
        }
    }
    const size_t stride = size_t(FrameStride(size.Width));
    wholeRows_.resize(size_t(size.Height));
    for (int32_t y = 0; y < size.Height; ++y)
        wholeRows_[size_t(y)] = frame + size_t(size.Height - 1 - y) * stride;
    if (!DecodeRows(planes_, data, bytes, size, wholeRows_.data(), false))
        return false;
    ClearPadding(size, frame);
    return true;
}

// By the program's kernels where they run and take the picture, else by
// libjpeg itself. Not by TurboJPEG, which decodes the same bytes, for two
// faults of its version here: it reports an error after a warning as a
// warning, so a failed decode looked whole, and after a header it could not
// read, its handle read no header again.
bool TJpegFrameDecoder::DecodeRows(TJpegPlaneDecoder& planes, const uint8_t* data, size_t bytes, TFrameSize size,
                                   uint8_t* const* rows, bool stopOnWarning)
{
    if (JpegYccRows::ActiveIsVector()) {
        const TJpegPlaneDecoder::TResult result = planes.Decode(data, bytes, size, rows, stopOnWarning);
        if (result != TJpegPlaneDecoder::TResult::Declined)
            return result == TJpegPlaneDecoder::TResult::Decoded;
    }
    return DecodeJpegRows(data, bytes, size.Width, size.Height, rows, stopOnWarning);
}

bool TJpegFrameDecoder::DecodeHalves(const TJpegSplit& split, TFrameSize size, uint8_t* frame)
{
    const size_t stride = size_t(FrameStride(size.Width));
    const auto frameRow = [&](int32_t y) { return frame + size_t(size.Height - 1 - y) * stride; };
    topSpare_.resize(size_t(size.Width) * 3);
    bottomSpare_.resize(size_t(size.Width) * 3);
    topRows_.resize(size_t(split.TopHeight));
    for (int32_t y = 0; y < split.TopHeight; ++y)
        topRows_[size_t(y)] = y < split.TopRows ? frameRow(y) : topSpare_.data();
    const int32_t bottomHeight = size.Height - split.BottomFirstRow;
    bottomRows_.resize(size_t(bottomHeight));
    for (int32_t y = 0; y < bottomHeight; ++y)
        bottomRows_[size_t(y)] = y < split.BottomSkippedRows ? bottomSpare_.data() : frameRow(split.BottomFirstRow + y);

    bool bottom = false;
    std::thread worker;
    try {
        worker = std::thread([&] {
            bottom = DecodeRows(bottomPlanes_, split.Bottom.data(), split.Bottom.size(), {size.Width, bottomHeight},
                                bottomRows_.data(), true);
        });
    } catch (const std::system_error&) {
        return false;  // no thread to be had: the whole frame decodes here
    }
    const bool top =
        DecodeRows(planes_, split.Top.data(), split.Top.size(), {size.Width, split.TopHeight}, topRows_.data(), true);
    worker.join();
    return top && bottom;
}

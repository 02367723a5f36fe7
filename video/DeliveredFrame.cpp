// SPDX-License-Identifier: GPL-3.0-or-later
#include "video/DeliveredFrame.h"

#include <algorithm>
#include <cstring>

#include "platform/raster/TBitmap.h"

namespace {

// A frame in the frame bitmap's layout (bottom row first, rows `stride` apart) as a picture.
QImage EightBitPicture(const uint8_t* bits, int32_t width, int32_t height, int32_t stride)
{
    QImage image(width, height, QImage::Format_BGR888);
    for (int32_t y = 0; y < height; ++y)
        std::memcpy(image.scanLine(y), bits + size_t(height - 1 - y) * size_t(stride), size_t(width) * 3);
    return image;
}

}  // namespace

void TDeliveredFrame::Keep(const VIDEOHDR& header, const TBitmap& stored, bool smoothing)
{
    width_ = stored.Width();
    height_ = stored.Height();
    // A frame of another size than the stored one (the format just changed)
    // keeps nothing: its samples would not fit the stored frame's size.
    const bool fits = stored.ByteCount() > 0 && size_t(header.dwBytesUsed) == size_t(stored.ByteCount());
    // A frame whose source lets it go is kept by taking its buffer, in turn
    // for the one kept before, which the source writes its next frame into.
    std::vector<uint8_t>* owner = header.lpDataOwner;
    const bool owned = owner != nullptr && owner->data() == header.lpData && owner->size() == header.dwBytesUsed;
    if (smoothing && fits && owned)
        frame_.swap(*owner);
    else if (smoothing && fits)
        frame_.assign(header.lpData, header.lpData + header.dwBytesUsed);
    else
        frame_.clear();
    const bool deep =
        fits && header.lpDeepData != nullptr && (header.dwDeepChannels == 1 || header.dwDeepChannels == 3);
    channels_ = deep ? int32_t(header.dwDeepChannels) : 0;
    if (deep)
        deep_.assign(header.lpDeepData, header.lpDeepData + size_t(width_) * size_t(height_) * size_t(channels_));
    else
        deep_.clear();
}

void TDeliveredFrame::Clear()
{
    width_ = height_ = 0;
    frame_.clear();
    deep_.clear();
}

QImage TDeliveredFrame::Picture(const TBitmap& stored) const
{
    const bool current = width_ == stored.Width() && height_ == stored.Height() && width_ > 0 && height_ > 0;
    if (current && !deep_.empty()) {
        QImage image(width_, height_, channels_ == 1 ? QImage::Format_Grayscale16 : QImage::Format_RGBX64);
        const size_t row = size_t(width_) * size_t(channels_);
        for (int32_t y = 0; y < height_; ++y) {
            const uint16_t* in = deep_.data() + row * size_t(y);
            auto* out = reinterpret_cast<uint16_t*>(image.scanLine(y));
            if (channels_ == 1) {
                std::memcpy(out, in, row * sizeof(uint16_t));
                continue;
            }
            for (int32_t x = 0; x < width_; ++x, in += 3, out += 4) {
                std::copy(in, in + 3, out);
                out[3] = 0xFFFF;
            }
        }
        return image;
    }
    if (current && !frame_.empty())
        return EightBitPicture(frame_.data(), width_, height_, stored.Stride());
    if (stored.Bits() == nullptr)
        return {};
    return EightBitPicture(stored.Bits(), stored.Width(), stored.Height(), stored.Stride());
}

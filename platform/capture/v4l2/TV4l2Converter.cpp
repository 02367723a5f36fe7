// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/capture/v4l2/TV4l2Converter.h"

#include "platform/capture/FrameLayout.h"
#include "platform/capture/v4l2/CompressedFrame.h"
#include "platform/capture/v4l2/YuyvToFrame.h"

#include <libv4l-plugin.h>
#include <libv4lconvert.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <iterator>

namespace {
// Device operations for libv4lconvert: `priv` is the node's TV4l2Io.
int DeviceIoctl(void* priv, int fd, unsigned long request, void* argument)
{
    // Passes libv4lconvert's ioctl on to the node's TV4l2Io. `priv` is the `&node.Io()` that
    // Create hands to v4lconvert_create_with_dev_ops, so libv4lconvert reaches the device through
    // the same calls as the rest of the program.
    return static_cast<TV4l2Io*>(priv)->Ioctl(fd, request, argument);
}

// Frames come by memory mapping; libv4lconvert never needs read or write with it.
ssize_t DeviceRead(void*, int, void*, size_t)
{
    // Frames arrive through mapped buffers, so any read request is refused with EINVAL and -1, the
    // usual failure form for read.
    errno = EINVAL;
    return -1;
}

ssize_t DeviceWrite(void*, int, const void*, size_t)
{
    errno = EINVAL;
    return -1;
}

// Built once by a lambda so that every member it does not set stays zeroed. Create passes its
// address to libv4lconvert, and as a namespace-scope constant it outlives every converter.
const libv4l_dev_ops kDeviceOps = [] {
    libv4l_dev_ops ops{};
    ops.ioctl = DeviceIoctl;
    ops.read = DeviceRead;
    ops.write = DeviceWrite;
    return ops;
}();

// The source formats of libv4lconvert's conversion to BGR24 (the ones that need
// helper programs left out).
constexpr uint32_t kConvertedFormats[] = {
    V4L2_PIX_FMT_RGB24,     V4L2_PIX_FMT_BGR24,        V4L2_PIX_FMT_YUV420,   V4L2_PIX_FMT_YVU420,
    V4L2_PIX_FMT_RGB565,    V4L2_PIX_FMT_BGR32,        V4L2_PIX_FMT_RGB32,    V4L2_PIX_FMT_XBGR32,
    V4L2_PIX_FMT_XRGB32,    V4L2_PIX_FMT_ABGR32,       V4L2_PIX_FMT_ARGB32,   V4L2_PIX_FMT_YUYV,
    V4L2_PIX_FMT_YVYU,      V4L2_PIX_FMT_UYVY,         V4L2_PIX_FMT_NV16,     V4L2_PIX_FMT_NV61,
    V4L2_PIX_FMT_SPCA501,   V4L2_PIX_FMT_SPCA505,      V4L2_PIX_FMT_SPCA508,  V4L2_PIX_FMT_CIT_YYVYUY,
    V4L2_PIX_FMT_KONICA420, V4L2_PIX_FMT_SN9C20X_I420, V4L2_PIX_FMT_M420,     V4L2_PIX_FMT_HM12,
    V4L2_PIX_FMT_NV12,      V4L2_PIX_FMT_CPIA1,        V4L2_PIX_FMT_MJPEG,    V4L2_PIX_FMT_JPEG,
    V4L2_PIX_FMT_PJPG,      V4L2_PIX_FMT_JPGL,         V4L2_PIX_FMT_SBGGR8,   V4L2_PIX_FMT_SGBRG8,
    V4L2_PIX_FMT_SGRBG8,    V4L2_PIX_FMT_SRGGB8,       V4L2_PIX_FMT_STV0680,  V4L2_PIX_FMT_SBGGR10P,
    V4L2_PIX_FMT_SGBRG10P,  V4L2_PIX_FMT_SGRBG10P,     V4L2_PIX_FMT_SRGGB10P, V4L2_PIX_FMT_SBGGR10,
    V4L2_PIX_FMT_SGBRG10,   V4L2_PIX_FMT_SGRBG10,      V4L2_PIX_FMT_SRGGB10,  V4L2_PIX_FMT_SBGGR16,
    V4L2_PIX_FMT_SGBRG16,   V4L2_PIX_FMT_SGRBG16,      V4L2_PIX_FMT_SRGGB16,  V4L2_PIX_FMT_SPCA561,
    V4L2_PIX_FMT_SN9C10X,   V4L2_PIX_FMT_SN9C2028,     V4L2_PIX_FMT_PAC207,   V4L2_PIX_FMT_MR97310A,
    V4L2_PIX_FMT_JL2005BCD, V4L2_PIX_FMT_SQ905C,       V4L2_PIX_FMT_SE401,    V4L2_PIX_FMT_GREY,
    V4L2_PIX_FMT_Y4,        V4L2_PIX_FMT_Y6,           V4L2_PIX_FMT_Y10BPACK, V4L2_PIX_FMT_Y16,
    V4L2_PIX_FMT_Y16_BE,    V4L2_PIX_FMT_HSV32,        V4L2_PIX_FMT_HSV24,
};

// Packed BGR24 has three bytes a pixel and no padding. For 640 x 480 that gives bytesperline 1920
// and sizeimage 921600. Both Convert's size check and its success test read sizeimage.
v4l2_format Bgr24Format(uint32_t width, uint32_t height)
{
    v4l2_format format{};
    format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    format.fmt.pix.pixelformat = V4L2_PIX_FMT_BGR24;
    format.fmt.pix.width = width;
    format.fmt.pix.height = height;
    format.fmt.pix.field = V4L2_FIELD_NONE;
    format.fmt.pix.bytesperline = width * 3;
    format.fmt.pix.sizeimage = width * height * 3;
    return format;
}
}  // namespace

TV4l2Converter::TV4l2Converter(v4lconvert_data* data) : data_(data) {}

TV4l2Converter::~TV4l2Converter()
{
    // Frees the conversion state that Create made. Copying is deleted, so exactly one object owns
    // `data_`.
    v4lconvert_destroy(data_);
}

bool TV4l2Converter::Converts(uint32_t pixelFormat)
{
    // A linear search of the fixed table above. A format missing from it makes FormatRefusal turn
    // the device down.
    return std::find(std::begin(kConvertedFormats), std::end(kConvertedFormats), pixelFormat) !=
        std::end(kConvertedFormats);
}

std::unique_ptr<TV4l2Converter> TV4l2Converter::Create(const TV4l2Node& node)
{
    // libv4lconvert keeps `&node.Io()` and calls DeviceIoctl with it later, so the node's Io has
    // to stay alive for as long as this converter.
    v4lconvert_data* data = v4lconvert_create_with_dev_ops(node.Fd(), &node.Io(), &kDeviceOps);
    if (data == nullptr)
        return nullptr;
    return std::unique_ptr<TV4l2Converter>(new TV4l2Converter(data));
}

std::optional<v4l2_format> TV4l2Converter::SourceFormatFor(TFrameSize size)
{
    // Asks libv4lconvert which device format it would capture in to produce BGR24 at this size.
    // The answer comes back in `source`, and its size may differ from the one asked for.
    v4l2_format wanted = Bgr24Format(uint32_t(size.Width), uint32_t(size.Height));
    v4l2_format source{};
    if (v4lconvert_try_format(data_, &wanted, &source) != 0)
        return std::nullopt;
    return source;
}

bool TV4l2Converter::Convert(const v4l2_format& source, const uint8_t* data, uint32_t size, std::vector<uint8_t>& bgr)
{
    const v4l2_format target = Bgr24Format(source.fmt.pix.width, source.fmt.pix.height);
    // `bgr` is never resized here, so the caller must size it beforehand, as ConvertToFrame does
    // with topDown_.
    if (bgr.size() < target.fmt.pix.sizeimage)
        return false;
    // libv4lconvert takes the source as writable but only reads it.
    const int written =
        v4lconvert_convert(data_, &source, &target, const_cast<uint8_t*>(data), int(size), bgr.data(), int(bgr.size()));
    // Success only when exactly one whole BGR frame came out. A negative return or a short count
    // both give false.
    return written == int(target.fmt.pix.sizeimage);
}

bool TV4l2Converter::ConvertToFrame(const v4l2_format& source, const uint8_t* data, uint32_t size, uint8_t* frame)
{
    const v4l2_pix_format& pix = source.fmt.pix;
    // TFrameSize holds signed 32-bit sizes, so larger sizes are turned down before the casts.
    if (pix.width > INT32_MAX || pix.height > INT32_MAX)
        return false;
    const TFrameSize frameSize{int32_t(pix.width), int32_t(pix.height)};
    if (pix.pixelformat == V4L2_PIX_FMT_YUYV) {
        // Without a stride from the driver, YUYV packs two pixels into four bytes and an odd width
        // rounds up to a whole pair. A width of 641 gives 4 * 321 = 1284 bytes.
        const uint32_t line = pix.bytesperline != 0 ? pix.bytesperline : 4 * ((pix.width + 1) / 2);
        return YuyvToFrame(data, size, line, frameSize, frame);
    }
    // A frame the JPEG decoder turns down goes to libv4lconvert, which may still read it.
    if (IsJpegFormat(pix.pixelformat) && jpeg_.Decode(data, size, frameSize, frame))
        return true;
    // libv4lconvert writes the top row first into this reused buffer. CopyTopDownToBottomUp then
    // reorders the rows into the frame layout.
    topDown_.resize(size_t(pix.width) * pix.height * 3);
    if (!Convert(source, data, size, topDown_))
        return false;
    CopyTopDownToBottomUp(topDown_.data(), frameSize, frame);
    return true;
}

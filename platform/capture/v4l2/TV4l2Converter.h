// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "platform/capture/TCaptureDevice.h"
#include "platform/capture/v4l2/TJpegFrameDecoder.h"
#include "platform/capture/v4l2/TV4l2Io.h"

#include <linux/videodev2.h>

#include <memory>
#include <optional>
#include <vector>

struct v4lconvert_data;

// libv4lconvert for one open node, reaching the device through the node's own
// calls (so tests can fake it): picks the device format to capture in and turns
// each frame into packed BGR24. The formats cameras stream at high rates, YUYV
// and MJPEG, are converted by the program's own SIMD kernel and by libjpeg
// (TJpegFrameDecoder) straight into the frame layout instead, to the same bytes.
class TV4l2Converter {
public:
    ~TV4l2Converter();
    TV4l2Converter(const TV4l2Converter&) = delete;
    TV4l2Converter& operator=(const TV4l2Converter&) = delete;

    // Empty when libv4lconvert cannot be set up for the node.
    static std::unique_ptr<TV4l2Converter> Create(const TV4l2Node& node);

    // Whether libv4lconvert turns frames of this pixel format into BGR24. It offers
    // no call that says so: asked for a device that has none of these, it still
    // names a device format, and every frame of it then fails to convert.
    static bool Converts(uint32_t pixelFormat);

    // The device format from which frames of about `size` convert best; empty when
    // the device has no such format. It may be one that does not convert.
    std::optional<v4l2_format> SourceFormatFor(TFrameSize size);
    // Converts one frame captured in `source` to BGR24, top row first, into
    // `bgr` (3 * width * height bytes), by libv4lconvert alone. False for a
    // frame that does not convert.
    bool Convert(const v4l2_format& source, const uint8_t* data, uint32_t size, std::vector<uint8_t>& bgr);
    // Converts one frame captured in `source` into `frame`, FrameBytes of its
    // size, in the frame layout (FrameLayout.h). False for a frame that does
    // not convert.
    bool ConvertToFrame(const v4l2_format& source, const uint8_t* data, uint32_t size, uint8_t* frame);

private:
    explicit TV4l2Converter(v4lconvert_data* data);

    v4lconvert_data* data_;
    TJpegFrameDecoder jpeg_;
    std::vector<uint8_t> topDown_;  // libv4lconvert's frame before it is laid out, reused
};

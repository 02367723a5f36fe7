// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "platform/capture/TCaptureDevice.h"
#include "platform/capture/TCaptureDriverList.h"
#include "platform/capture/v4l2/FrameInterval.h"
#include "platform/capture/v4l2/TV4l2Io.h"

#include <linux/videodev2.h>

#include <optional>
#include <vector>

// What the V4L2 backend asks of a device node, apart from streaming.

// The node's capabilities when it captures video by streaming; empty for other
// nodes (metadata, output, radio, ...) and for nodes that need the media controller.
std::optional<v4l2_capability> QueryCaptureNode(const TV4l2Node& node);
// Name: the card; version: the driver name and its version as "x.y.z".
TDriverDescription DescribeNode(const v4l2_capability& capability);
// The integer, boolean and menu controls that are not disabled, with their values.
std::vector<TCaptureControl> ReadControls(const TV4l2Node& node);
// One control as ReadControls gives it; empty when the node has no such usable control.
std::optional<TCaptureControl> ReadControl(const TV4l2Node& node, uint32_t id);
std::optional<v4l2_queryctrl> QueryControl(const TV4l2Node& node, uint32_t id);
// The frame sizes of every format the node offers that can be converted, smallest
// first, each once.
// A format with a range of sizes offers the common sizes inside it and its largest.
std::vector<TFrameSize> ReadFrameSizes(const TV4l2Node& node);
// The pixel formats the node offers that the program can show, in the node's
// order, each with its fastest frame rate at `size` (0 when the node tells
// none); formats not offered at that size are left out.
struct TPixelFormatRate {
    uint32_t PixelFormat = 0;
    double FastestFps = 0;
};
std::vector<TPixelFormatRate> ReadFormatRates(const TV4l2Node& node, TFrameSize size);
// The frame intervals the node offers at `format`'s pixel format and size.
TFrameIntervals ReadFrameIntervals(const TV4l2Node& node, const v4l2_pix_format& format);
// Whether frames of this pixel format vary in length (JPEG and the like).
bool IsCompressedFormat(const TV4l2Node& node, uint32_t pixelFormat);

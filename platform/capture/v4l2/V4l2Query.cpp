// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/capture/v4l2/V4l2Query.h"

#include "platform/capture/FrameLayout.h"
#include "platform/capture/v4l2/DeepFormats.h"
#include "platform/capture/v4l2/TV4l2Converter.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {
// Bounds on what a device lists, so a faulty driver cannot keep us looping.
constexpr int kMostControls = 1024;
constexpr int kMostMenuItems = 256;
constexpr uint32_t kMostFormats = 64;
constexpr uint32_t kMostSizes = 256;
constexpr uint32_t kMostIntervals = 64;

template <size_t N>
std::string Text(const uint8_t (&field)[N])
{
    const char* text = reinterpret_cast<const char*>(field);
    return std::string(text, strnlen(text, N));
}

std::vector<std::pair<int32_t, std::string>> ReadMenu(const TV4l2Node& node, const v4l2_queryctrl& query)
{
    std::vector<std::pair<int32_t, std::string>> items;
    const int64_t first = std::max(query.minimum, 0);
    const int64_t last = std::min<int64_t>(query.maximum, first + kMostMenuItems - 1);
    for (int64_t index = first; index <= last; ++index) {
        v4l2_querymenu item{};
        item.id = query.id;
        item.index = uint32_t(index);
        if (node.Ioctl(VIDIOC_QUERYMENU, &item) != 0)
            continue;
        items.emplace_back(int32_t(index),
                           query.type == V4L2_CTRL_TYPE_MENU ? Text(item.name) : std::to_string(item.value));
    }
    return items;
}

std::optional<TCaptureControl> ControlFrom(const TV4l2Node& node, const v4l2_queryctrl& query)
{
    if ((query.flags & V4L2_CTRL_FLAG_DISABLED) != 0 || query.minimum > query.maximum)
        return std::nullopt;
    TCaptureControl control;
    switch (query.type) {
    case V4L2_CTRL_TYPE_INTEGER: control.Kind = TCaptureControl::TKind::Integer; break;
    case V4L2_CTRL_TYPE_BOOLEAN: control.Kind = TCaptureControl::TKind::Boolean; break;
    case V4L2_CTRL_TYPE_MENU:
    case V4L2_CTRL_TYPE_INTEGER_MENU:
        control.Kind = TCaptureControl::TKind::Menu;
        control.MenuItems = ReadMenu(node, query);
        if (control.MenuItems.empty())
            return std::nullopt;
        break;
    default: return std::nullopt;
    }
    control.Id = query.id;
    control.Name = Text(query.name);
    control.Minimum = query.minimum;
    control.Maximum = query.maximum;
    control.Step = std::max(query.step, 1);
    v4l2_control value{};
    value.id = query.id;
    control.Value = node.Ioctl(VIDIOC_G_CTRL, &value) == 0 ? value.value : query.default_value;
    control.ReadOnly = (query.flags & (V4L2_CTRL_FLAG_READ_ONLY | V4L2_CTRL_FLAG_GRABBED)) != 0;
    control.Inactive = (query.flags & V4L2_CTRL_FLAG_INACTIVE) != 0;
    return control;
}

bool Fits(uint32_t value, uint32_t minimum, uint32_t maximum, uint32_t step)
{
    return value >= minimum && value <= maximum && (value - minimum) % std::max(step, 1u) == 0;
}

void AddRangeSizes(const v4l2_frmsize_stepwise& range, std::vector<TFrameSize>& sizes)
{
    static constexpr TFrameSize kCommonSizes[] = {
        {160, 120},  {320, 240},   {352, 288},   {640, 480},   {800, 600},   {1024, 768},
        {1280, 720}, {1280, 1024}, {1920, 1080}, {2560, 1440}, {3840, 2160},
    };
    for (const TFrameSize& size : kCommonSizes)
        if (Fits(uint32_t(size.Width), range.min_width, range.max_width, range.step_width) &&
            Fits(uint32_t(size.Height), range.min_height, range.max_height, range.step_height))
            sizes.push_back(size);
    sizes.push_back({int32_t(std::min<uint32_t>(range.max_width, INT32_MAX)),
                     int32_t(std::min<uint32_t>(range.max_height, INT32_MAX))});
}

void AddFormatSizes(const TV4l2Node& node, uint32_t pixelFormat, std::vector<TFrameSize>& sizes)
{
    for (uint32_t index = 0; index < kMostSizes; ++index) {
        v4l2_frmsizeenum size{};
        size.index = index;
        size.pixel_format = pixelFormat;
        if (node.Ioctl(VIDIOC_ENUM_FRAMESIZES, &size) != 0)
            return;
        if (size.type != V4L2_FRMSIZE_TYPE_DISCRETE) {
            AddRangeSizes(size.stepwise, sizes);
            return;
        }
        sizes.push_back({int32_t(std::min<uint32_t>(size.discrete.width, INT32_MAX)),
                         int32_t(std::min<uint32_t>(size.discrete.height, INT32_MAX))});
    }
}

template <typename TVisit>
void ForEachFormat(const TV4l2Node& node, TVisit visit)
{
    for (uint32_t index = 0; index < kMostFormats; ++index) {
        v4l2_fmtdesc format{};
        format.index = index;
        format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (node.Ioctl(VIDIOC_ENUM_FMT, &format) != 0)
            return;
        visit(format);
    }
}
}  // namespace

std::optional<v4l2_capability> QueryCaptureNode(const TV4l2Node& node)
{
    v4l2_capability capability{};
    if (node.Ioctl(VIDIOC_QUERYCAP, &capability) != 0)
        return std::nullopt;
    const uint32_t caps =
        (capability.capabilities & V4L2_CAP_DEVICE_CAPS) != 0 ? capability.device_caps : capability.capabilities;
    const uint32_t needed = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING;
    // A node that needs the media controller gives no picture until a pipeline is
    // set up with other tools.
    if ((caps & needed) != needed || (caps & V4L2_CAP_IO_MC) != 0)
        return std::nullopt;
    return capability;
}

TDriverDescription DescribeNode(const v4l2_capability& capability)
{
    const uint32_t version = capability.version;
    return {Text(capability.card),
            Text(capability.driver) + " " + std::to_string((version >> 16) & 0xFF) + "." +
                std::to_string((version >> 8) & 0xFF) + "." + std::to_string(version & 0xFF)};
}

std::vector<TCaptureControl> ReadControls(const TV4l2Node& node)
{
    std::vector<TCaptureControl> controls;
    uint32_t next = V4L2_CTRL_FLAG_NEXT_CTRL;
    for (int count = 0; count < kMostControls; ++count) {
        v4l2_queryctrl query{};
        query.id = next;
        if (node.Ioctl(VIDIOC_QUERYCTRL, &query) != 0)
            break;
        if (std::optional<TCaptureControl> control = ControlFrom(node, query))
            controls.push_back(std::move(*control));
        next = query.id | V4L2_CTRL_FLAG_NEXT_CTRL;
    }
    return controls;
}

std::vector<TFrameSize> ReadFrameSizes(const TV4l2Node& node)
{
    std::vector<TFrameSize> sizes;
    ForEachFormat(node, [&](const v4l2_fmtdesc& format) {
        if (TV4l2Converter::Converts(format.pixelformat))
            AddFormatSizes(node, format.pixelformat, sizes);
    });
    std::erase_if(sizes, [](TFrameSize size) { return FrameBytes(size) == 0; });
    const auto smaller = [](TFrameSize a, TFrameSize b) {
        return std::pair(int64_t(a.Width) * a.Height, a.Width) < std::pair(int64_t(b.Width) * b.Height, b.Width);
    };
    std::sort(sizes.begin(), sizes.end(), smaller);
    sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
    return sizes;
}

std::optional<v4l2_queryctrl> QueryControl(const TV4l2Node& node, uint32_t id)
{
    v4l2_queryctrl query{};
    query.id = id;
    if (node.Ioctl(VIDIOC_QUERYCTRL, &query) != 0)
        return std::nullopt;
    return query;
}

std::optional<TCaptureControl> ReadControl(const TV4l2Node& node, uint32_t id)
{
    const std::optional<v4l2_queryctrl> query = QueryControl(node, id);
    return query ? ControlFrom(node, *query) : std::nullopt;
}

TFrameIntervals ReadFrameIntervals(const TV4l2Node& node, const v4l2_pix_format& format)
{
    TFrameIntervals intervals;
    for (uint32_t index = 0; index < kMostIntervals; ++index) {
        v4l2_frmivalenum interval{};
        interval.index = index;
        interval.pixel_format = format.pixelformat;
        interval.width = format.width;
        interval.height = format.height;
        if (node.Ioctl(VIDIOC_ENUM_FRAMEINTERVALS, &interval) != 0)
            break;
        if (interval.type != V4L2_FRMIVAL_TYPE_DISCRETE) {
            intervals.Range = interval.stepwise;
            break;
        }
        intervals.Discrete.push_back(interval.discrete);
    }
    return intervals;
}

std::vector<TPixelFormatRate> ReadFormatRates(const TV4l2Node& node, TFrameSize size)
{
    std::vector<TPixelFormatRate> rates;
    ForEachFormat(node, [&](const v4l2_fmtdesc& format) {
        if (!TV4l2Converter::Converts(format.pixelformat) && !DeepFormat(format.pixelformat))
            return;
        std::vector<TFrameSize> sizes;
        AddFormatSizes(node, format.pixelformat, sizes);
        if (std::find(sizes.begin(), sizes.end(), size) == sizes.end())
            return;
        v4l2_pix_format pix{};
        pix.pixelformat = format.pixelformat;
        pix.width = uint32_t(size.Width);
        pix.height = uint32_t(size.Height);
        const std::optional<v4l2_fract> shortest = ShortestFrameInterval(ReadFrameIntervals(node, pix));
        rates.push_back({format.pixelformat, shortest ? 1000 / IntervalMs(*shortest) : 0});
    });
    return rates;
}

bool IsCompressedFormat(const TV4l2Node& node, uint32_t pixelFormat)
{
    bool compressed = false;
    ForEachFormat(node, [&](const v4l2_fmtdesc& format) {
        if (format.pixelformat == pixelFormat)
            compressed = (format.flags & V4L2_FMT_FLAG_COMPRESSED) != 0;
    });
    return compressed;
}

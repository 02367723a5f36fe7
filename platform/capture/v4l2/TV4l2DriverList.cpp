#include "platform/capture/v4l2/TV4l2DriverList.h"

#include "platform/capture/v4l2/V4l2Query.h"

#include <string>

namespace {
std::string NodePath(int32_t index)
{
    return "/dev/video" + std::to_string(index);
}
}  // namespace

TV4l2DriverList::TV4l2DriverList(std::shared_ptr<TV4l2Io> io, TV4l2Options options)
    : io_(std::move(io))
    , options_(options)
{
}

std::optional<TDriverDescription> TV4l2DriverList::Describe(int32_t index)
{
    if (index < 0)
        return std::nullopt;
    const std::unique_ptr<TV4l2Node> node = TV4l2Node::Open(io_, NodePath(index));
    if (!node)
        return std::nullopt;
    const std::optional<v4l2_capability> capability = QueryCaptureNode(*node);
    if (!capability)
        return std::nullopt;
    return DescribeNode(*capability);
}

std::unique_ptr<TCaptureDevice> TV4l2DriverList::Open(int32_t index)
{
    if (index < 0)
        return nullptr;
    return TV4l2Device::Open(io_, NodePath(index), options_);
}

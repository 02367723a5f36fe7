// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/capture/v4l2/TV4l2DriverList.h"

#include "platform/capture/CaptureWarnings.h"
#include "platform/capture/v4l2/V4l2Query.h"

#include <cerrno>
#include <stdexcept>

#include <algorithm>
#include <charconv>
#include <string_view>

namespace {
constexpr std::string_view kNodePrefix = "/dev/video";

// The number of a /dev/video<N> path; empty for any other name.
std::optional<uint32_t> NodeNumber(std::string_view path)
{
    if (!path.starts_with(kNodePrefix))
        return std::nullopt;
    const std::string_view digits = path.substr(kNodePrefix.size());
    uint32_t number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return number;
}
}  // namespace

TV4l2DriverList::TV4l2DriverList(std::shared_ptr<TV4l2Io> io, TV4l2Options options)
    : io_(std::move(io)), options_(options)
{
}

void TV4l2DriverList::Scan()
{
    std::vector<std::pair<uint32_t, std::string>> numbered;
    for (const std::string& path : io_->VideoNodes())
        if (const std::optional<uint32_t> number = NodeNumber(path))
            numbered.emplace_back(*number, path);
    std::sort(numbered.begin(), numbered.end());

    nodes_.clear();
    for (const auto& [number, path] : numbered) {
        const std::unique_ptr<TV4l2Node> node = TV4l2Node::Open(io_, path);
        if (!node && (errno == EACCES || errno == EPERM))
            nodes_.push_back({path, {path, "нет доступа", CaptureDeviceForbidden(path)}});
        if (!node)
            continue;
        if (const std::optional<v4l2_capability> capability = QueryCaptureNode(*node))
            nodes_.push_back({path, DescribeNode(*capability)});
    }
    scanned_ = true;
}

std::optional<TDriverDescription> TV4l2DriverList::Describe(int32_t index)
{
    if (index == 0 || !scanned_)
        Scan();
    if (index < 0 || size_t(index) >= nodes_.size())
        return std::nullopt;
    return nodes_[size_t(index)].Description;
}

std::unique_ptr<TCaptureDevice> TV4l2DriverList::Open(int32_t index)
{
    if (!scanned_)
        Scan();
    if (index < 0 || size_t(index) >= nodes_.size())
        return nullptr;
    const TNode& node = nodes_[size_t(index)];
    if (!node.Description.Refusal.empty())
        throw std::runtime_error(node.Description.Refusal);
    return TV4l2Device::Open(io_, node.Path, options_);
}

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "platform/capture/TCaptureDriverList.h"
#include "platform/capture/v4l2/TV4l2Device.h"
#include "platform/capture/v4l2/TV4l2Io.h"

#include <memory>
#include <string>
#include <vector>

// The drivers are the usable capture nodes, in the order of their numbers: driver 0
// is the first of them, whatever its number. Nodes that do not capture video by
// streaming (metadata, output, ...) and nodes that need the media controller are
// left out. A node the user may not open is listed by its path, with the reason as
// its refusal, since it may well be the camera. The nodes are looked up afresh whenever index 0 is described, so the
// indices Open takes are those of the list last shown.
class TV4l2DriverList final : public TCaptureDriverList {
public:
    explicit TV4l2DriverList(std::shared_ptr<TV4l2Io> io, TV4l2Options options = {});

    std::optional<TDriverDescription> Describe(int32_t index) override;
    // Throws std::runtime_error with the reason when the node is there but its
    // frames cannot be converted.
    std::unique_ptr<TCaptureDevice> Open(int32_t index) override;

private:
    struct TNode {
        std::string Path;
        TDriverDescription Description;
    };

    void Scan();

    std::shared_ptr<TV4l2Io> io_;
    TV4l2Options options_;
    std::vector<TNode> nodes_;
    bool scanned_ = false;
};

#pragma once
#include "platform/capture/TCaptureDriverList.h"
#include "platform/capture/v4l2/TV4l2Device.h"
#include "platform/capture/v4l2/TV4l2Io.h"

#include <memory>

// Driver i is /dev/video<i> when that node exists and captures video by streaming.
class TV4l2DriverList final : public TCaptureDriverList {
public:
    explicit TV4l2DriverList(std::shared_ptr<TV4l2Io> io, TV4l2Options options = {});

    std::optional<TDriverDescription> Describe(int32_t index) override;
    std::unique_ptr<TCaptureDevice> Open(int32_t index) override;

private:
    std::shared_ptr<TV4l2Io> io_;
    TV4l2Options options_;
};

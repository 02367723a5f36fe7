// Which V4L2 nodes are offered as capture drivers, and how they are named.
#include "CaptureTestSupport.h"
#include "FakeV4l2Io.h"

#include "platform/capture/VfwCapture.h"
#include "platform/capture/v4l2/TV4l2DriverList.h"

#include <gtest/gtest.h>

namespace {
std::vector<int> ListedDrivers()
{
    std::vector<int> listed;
    for (uint16_t index = 0; index <= 11; ++index) {
        char name[81];
        char version[81];
        if (capGetDriverDescriptionA(index, name, sizeof name, version, sizeof version))
            listed.push_back(index);
    }
    return listed;
}

TEST(V4l2DriverList, ListsOnlyNodesThatCaptureVideoByStreaming)
{
    const auto io = std::make_shared<FakeV4l2Io>();
    io->AddNode("/dev/video0");
    io->AddNode("/dev/video1",
                {.Capabilities = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_META_CAPTURE |
                                 V4L2_CAP_STREAMING | V4L2_CAP_DEVICE_CAPS,
                 .DeviceCaps = V4L2_CAP_META_CAPTURE | V4L2_CAP_STREAMING});
    // An old driver without per-node capabilities.
    io->AddNode("/dev/video3", {.Capabilities = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING,
                                .DeviceCaps = 0});
    io->AddNode("/dev/video4", {.Capabilities = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_READWRITE |
                                                V4L2_CAP_DEVICE_CAPS,
                                .DeviceCaps = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_READWRITE});
    io->AddNode("/dev/video6", {.Capabilities = V4L2_CAP_VIDEO_OUTPUT | V4L2_CAP_STREAMING});
    io->AddNode("/dev/video9");
    io->AddNode("/dev/video10");
    InstalledCapture capture(std::make_unique<TV4l2DriverList>(io), nullptr);

    EXPECT_EQ(ListedDrivers(), (std::vector<int>{0, 3, 9}));
    EXPECT_EQ(io->OpenCount(), 0) << "every node was closed again";
}

TEST(V4l2DriverList, NameIsTheCardAndVersionTheDriverWithItsVersion)
{
    const auto io = std::make_shared<FakeV4l2Io>();
    io->AddNode("/dev/video0", {.Card = "USB Camera: HD Webcam", .Driver = "uvcvideo",
                                .Version = (6u << 16) | (1u << 8) | 38u});
    // A card name that fills its whole field has no terminating zero.
    io->AddNode("/dev/video1", {.Card = std::string(32, 'C')});
    InstalledCapture capture(std::make_unique<TV4l2DriverList>(io), nullptr);

    char name[81];
    char version[81];
    ASSERT_TRUE(capGetDriverDescriptionA(0, name, sizeof name, version, sizeof version));
    EXPECT_STREQ(name, "USB Camera: HD Webcam");
    EXPECT_STREQ(version, "uvcvideo 6.1.38");
    ASSERT_TRUE(capGetDriverDescriptionA(1, name, sizeof name, version, sizeof version));
    EXPECT_EQ(std::string(name), std::string(32, 'C'));
}
}  // namespace

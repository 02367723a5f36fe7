// SPDX-License-Identifier: GPL-3.0-or-later
// Which V4L2 nodes are offered as capture drivers, and how they are named.
#include "CaptureTestSupport.h"
#include "FakeV4l2Io.h"

#include "platform/capture/VfwCapture.h"
#include "platform/capture/v4l2/TV4l2DriverList.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace {
std::vector<std::string> ListedNames()
{
    std::vector<std::string> names;
    for (uint16_t index = 0; index <= 11; ++index) {
        char name[81];
        char version[81];
        if (capGetDriverDescriptionA(index, name, sizeof name, version, sizeof version)) {
            EXPECT_EQ(index, names.size()) << "the places are filled from the first";
            names.push_back(name);
        }
    }
    return names;
}

constexpr uint32_t kStreamingCapture = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING;

// Each UVC camera takes two node numbers (its video and its metadata node); media
// controller pipelines take many, and other hardware pushes cameras above video9.
TEST(V4l2DriverList, TheDriversAreTheUsableCaptureNodesInNodeOrder)
{
    const auto io = std::make_shared<FakeV4l2Io>();
    for (const char* path : {"/dev/video0", "/dev/video1"})
        io->AddNode(path, {.Card = "ISP", .DeviceCaps = kStreamingCapture | V4L2_CAP_IO_MC});
    io->AddNode("/dev/video2", {.Card = "Webcam A"});
    io->AddNode("/dev/video3", {.Card = "Webcam A", .DeviceCaps = V4L2_CAP_META_CAPTURE | V4L2_CAP_STREAMING});
    // An old driver without per-node capabilities.
    io->AddNode("/dev/video5", {.Card = "Old", .Capabilities = kStreamingCapture, .DeviceCaps = 0});
    io->AddNode("/dev/video6", {.Card = "Reader", .DeviceCaps = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_READWRITE});
    io->AddNode("/dev/video7", {.Card = "Output", .DeviceCaps = V4L2_CAP_VIDEO_OUTPUT | V4L2_CAP_STREAMING});
    io->AddNode("/dev/video12", {.Card = "Webcam B"});
    io->AddNode("/dev/video13", {.Card = "Webcam B", .DeviceCaps = V4L2_CAP_META_CAPTURE | V4L2_CAP_STREAMING});
    io->AddNode("/dev/video40", {.Card = "Webcam C"});
    InstalledCapture capture(std::make_unique<TV4l2DriverList>(io), nullptr);

    EXPECT_EQ(ListedNames(), (std::vector<std::string>{"Webcam A", "Old", "Webcam B", "Webcam C"}));
    EXPECT_EQ(io->OpenCount(), 0) << "every node was closed again";

    // The first start connects index 0: the first camera, not the first node.
    QWidget parent;
    const HWND window = capCreateCaptureWindowA(nullptr, WS_CHILD, 0, 0, 1, 1, &parent, 1);
    ASSERT_TRUE(capDriverConnect(window, 0));
    EXPECT_EQ(io->Node("/dev/video2").Fds.size(), 1u);
    ASSERT_TRUE(capDriverConnect(window, 3));
    EXPECT_EQ(io->Node("/dev/video40").Fds.size(), 1u);
    EXPECT_FALSE(capDriverConnect(window, 4));
}

TEST(V4l2DriverList, NameIsTheCardAndVersionTheDriverWithItsVersion)
{
    const auto io = std::make_shared<FakeV4l2Io>();
    io->AddNode("/dev/video0",
                {.Card = "USB Camera: HD Webcam", .Driver = "uvcvideo", .Version = (6u << 16) | (1u << 8) | 38u});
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

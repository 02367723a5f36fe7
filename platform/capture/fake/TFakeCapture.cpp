// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/capture/fake/TFakeCapture.h"

#include "platform/capture/CaptureWarnings.h"
#include "platform/capture/FrameLayout.h"

#include <QDialog>

#include <algorithm>
#include <stdexcept>

// A capture device driven by a TFakeCaptureDriver's setup. It registers itself in the driver's
// device_ so tests can push frames through it, and it logs its steps to the driver's log_.
class TFakeDevice final : public TCaptureDevice {
public:
    explicit TFakeDevice(std::shared_ptr<TFakeCaptureDriver> driver) : driver_(std::move(driver))
    {
        // The shared driver_ keeps the driver alive for the device's lifetime; device_ is only a
        // back-pointer, cleared in the destructor.
        driver_->device_ = this;
        driver_->log_.push_back("connect");
    }

    ~TFakeDevice() override
    {
        // Stopping first makes a streaming device log "stop" before "disconnect".
        Stop();
        driver_->device_ = nullptr;
        driver_->log_.push_back("disconnect");
    }

    // Read from the setup on each call, so a test that edits the setup sees the change at once.
    TDeviceCaps Caps() const override { return {Setup().HasOverlay, Setup().HasSourceDialog, Setup().HasFormatDialog}; }

    TFrameSize FrameSize() const override { return {Setup().Width, Setup().Height}; }

    std::string Start(TFrameSink& sink) override
    {
        // A lost device refuses before StartFails is checked.
        if (lost_)
            return kCaptureDeviceLost;
        if (Setup().StartFails)
            return kCaptureDeviceError;
        // Starting again only replaces the sink; "start" is logged once per run.
        sink_ = &sink;
        if (!streaming_) {
            streaming_ = true;
            driver_->log_.push_back("start");
        }
        return {};
    }

    void Stop() override
    {
        if (!streaming_)
            return;
        streaming_ = false;
        driver_->log_.push_back("stop");
    }

    std::vector<TCaptureControl> Controls() override
    {
        driver_->log_.push_back("source dialog");
        return Setup().Controls;
    }

    TControlResult SetControl(uint32_t id, int32_t value) override
    {
        // Edits the controls in the driver's own setup, so values set here are seen by later
        // devices on the same driver.
        auto& controls = driver_->Setup.Controls;
        const auto control =
            std::find_if(controls.begin(), controls.end(), [id](const TCaptureControl& c) { return c.Id == id; });
        // An unknown id gets a refusal with no controls to show.
        if (control == controls.end())
            return {"The device has no such setting.", {}};
        // A refused change reports the control as it stands, so the dialog puts its editor back.
        if (control->ReadOnly || control->Inactive || value < control->Minimum || value > control->Maximum)
            return {"\"" + control->Name + "\" was not changed.", {*control}};
        control->Value = value;
        driver_->log_.push_back("control " + std::to_string(id) + "=" + std::to_string(value));
        return {{}, {*control}};
    }

    std::vector<TFrameSize> FrameSizes() override
    {
        driver_->log_.push_back("format dialog");
        return OfferedSizes();
    }

    std::string SetFrameSize(TFrameSize size) override
    {
        if (lost_)
            return kCaptureDeviceLost;
        const std::vector<TFrameSize> offered = OfferedSizes();
        // A size not offered is ignored and still returns an empty message.
        if (std::find(offered.begin(), offered.end(), size) == offered.end())
            return {};
        driver_->Setup.Width = size.Width;
        driver_->Setup.Height = size.Height;
        driver_->log_.push_back("size " + std::to_string(size.Width) + "x" + std::to_string(size.Height));
        return {};
    }

    bool Streaming() const { return streaming_; }

    bool Deliver(const std::vector<uint8_t>& bgrTopDown)
    {
        // Stamped on the capture clock, numbered without gaps.
        return DeliverReady({{&bgrTopDown, {CaptureNow() * 1000, nextSequence_}}});
    }

    bool DeliverReady(const std::vector<TFakeFrame>& frames)
    {
        const TFakeFrame* newest = nullptr;
        for (const TFakeFrame& frame : frames) {
            // Unsigned difference: expecting 10 and getting 13 gives step 3, so 3 frames are
            // counted lost. Getting 8 wraps to 0xFFFFFFFE and counts nothing.
            const uint32_t step = frame.Stamp.Sequence - nextSequence_;
            if (step < 0x80000000u)
                lostFrames_ += step;
            // The next expected number follows the frame just seen, even when the numbering went
            // back.
            nextSequence_ = frame.Stamp.Sequence + 1;
            // Frames that arrive while stopped, or that the sink does not want, are neither
            // dropped nor handed over.
            if (!streaming_ || !sink_->WantsFrame(frame.Stamp))
                continue;
            // Each wanted frame overtaken by a later one in the same batch counts as dropped.
            // Three wanted frames hand over one and drop 2.
            droppedFrames_ += newest != nullptr;
            newest = &frame;
        }
        if (newest == nullptr)
            return false;
        // The raw frame, in the device's own pixel format, goes to the sink before the converted
        // one.
        if (newest->Raw != nullptr)
            sink_->TakeRawFrame(
                {newest->FourCc, FrameSize(), newest->Raw->data(), newest->Raw->size(), newest->BytesPerLine},
                newest->Stamp);
        // The camera's conversion: the frame laid out in the device's own buffer.
        const TFrameSize size = FrameSize();
        // A zero frame size, or a source with fewer than width * height * 3 bytes, throws.
        const uint32_t bytes = FrameBytes(size);
        if (bytes == 0 || newest->BgrTopDown->size() < size_t(size.Width) * size_t(size.Height) * 3)
            throw std::invalid_argument("fake frame smaller than the format");
        // The buffer is reallocated only when the frame size changes, and reused otherwise.
        if (frame_.size() != bytes)
            frame_.assign(bytes, 0);
        // Converts the top-down rows to the bottom-up layout that VIDEOHDR frames use.
        CopyTopDownToBottomUp(newest->BgrTopDown->data(), size, frame_.data());
        sink_->TakeFrame(frame_, size, newest->Stamp, {});
        return true;
    }

    double FrameIntervalSeconds() const override { return Setup().FrameIntervalSeconds; }
    uint64_t LostFrames() const override { return lostFrames_; }
    uint64_t DroppedFrames() const override { return droppedFrames_; }

    // Last call: the sink may destroy this device.
    void Lose()
    {
        // lost_ is set even when idle, so later Start and SetFrameSize calls fail.
        lost_ = true;
        if (!streaming_)
            return;
        Stop();
        // The sink is told after the stream has stopped; nothing here touches the device after
        // this call.
        sink_->DeviceFailed(kCaptureDeviceLost);
    }

private:
    const TFakeDriverSetup& Setup() const { return driver_->Setup; }

    std::vector<TFrameSize> OfferedSizes() const
    {
        // A setup with no size list offers only the current size.
        if (Setup().FrameSizes.empty())
            return {FrameSize()};
        return Setup().FrameSizes;
    }

    std::shared_ptr<TFakeCaptureDriver> driver_;
    TFrameSink* sink_ = nullptr;
    bool streaming_ = false;
    uint32_t nextSequence_ = 0;
    uint64_t lostFrames_ = 0;
    uint64_t droppedFrames_ = 0;
    bool lost_ = false;
    std::vector<uint8_t> frame_;  // the frame handed over, in the frame layout
};

TFakeCaptureDriver::TFakeCaptureDriver(TFakeDriverSetup setup) : Setup(std::move(setup)) {}

bool TFakeCaptureDriver::Streaming() const
{
    // False when no device is connected.
    return device_ != nullptr && device_->Streaming();
}

bool TFakeCaptureDriver::DeliverFrame(const std::vector<uint8_t>& bgrTopDown)
{
    // Negative dimensions count as 0; the frame must match width * height * 3 exactly.
    const size_t expected = size_t(std::max(Setup.Width, 0)) * size_t(std::max(Setup.Height, 0)) * 3;
    if (bgrTopDown.size() != expected)
        throw std::invalid_argument("fake frame of " + std::to_string(bgrTopDown.size()) + " bytes, expected " +
                                    std::to_string(expected));
    // Size problems throw even when no device is connected; only then does a missing device give
    // false.
    return device_ != nullptr && device_->Deliver(bgrTopDown);
}

bool TFakeCaptureDriver::DeliverFrame(const std::function<TFakePixel(int32_t x, int32_t y)>& pixel)
{
    // Builds the frame top-down, row by row, appending each pixel's bytes in order. The other
    // overload checks the size.
    std::vector<uint8_t> frame;
    frame.reserve(size_t(std::max(Setup.Width, 0)) * size_t(std::max(Setup.Height, 0)) * 3);
    for (int32_t y = 0; y < Setup.Height; ++y)
        for (int32_t x = 0; x < Setup.Width; ++x)
            for (uint8_t byte : pixel(x, y))
                frame.push_back(byte);
    return DeliverFrame(frame);
}

bool TFakeCaptureDriver::DeliverReady(const std::vector<TFakeFrame>& frames)
{
    const size_t expected = size_t(std::max(Setup.Width, 0)) * size_t(std::max(Setup.Height, 0)) * 3;
    // Every frame is checked before any is delivered, so a bad frame throws without a partial
    // delivery.
    for (const TFakeFrame& frame : frames)
        if (frame.BgrTopDown == nullptr || frame.BgrTopDown->size() != expected)
            throw std::invalid_argument("fake frame of the wrong size");
    return device_ != nullptr && device_->DeliverReady(frames);
}

void TFakeCaptureDriver::Unplug()
{
    // Present false hides the driver from the list: Describe and Open both skip it.
    Setup.Present = false;
    // Lose may end with the sink destroying the device, so nothing follows it.
    if (device_ != nullptr)
        device_->Lose();
}

namespace {
using TFakeDrivers = std::map<int32_t, std::shared_ptr<TFakeCaptureDriver>>;
}

// Shared between TFakeCapture and the hooks it installs, so the hooks keep valid state through
// their own copies of the pointer.
struct TFakeCapture::TState {
    std::shared_ptr<TFakeDrivers> drivers = std::make_shared<TFakeDrivers>();
    int64_t now = 0;
    // By default every dialog is rejected.
    TDialogRunner answer = [](QDialog&) { return int(QDialog::Rejected); };
};

namespace {
class TFakeDriverList final : public TCaptureDriverList {
public:
    explicit TFakeDriverList(std::shared_ptr<TFakeDrivers> drivers) : drivers_(std::move(drivers)) {}

    std::optional<TDriverDescription> Describe(int32_t index) override
    {
        const std::shared_ptr<TFakeCaptureDriver> driver = Find(index);
        if (!driver)
            return std::nullopt;
        return TDriverDescription{driver->Setup.Name, driver->Setup.Version};
    }

    std::unique_ptr<TCaptureDevice> Open(int32_t index) override
    {
        const std::shared_ptr<TFakeCaptureDriver> driver = Find(index);
        // Refuses drivers marked to fail and drivers already reporting Connected.
        if (!driver || driver->Setup.ConnectFails || driver->Connected())
            return nullptr;
        return std::make_unique<TFakeDevice>(driver);
    }

private:
    std::shared_ptr<TFakeCaptureDriver> Find(int32_t index)
    {
        const auto found = drivers_->find(index);
        // An absent index and an unplugged driver are treated the same.
        if (found == drivers_->end() || !found->second->Setup.Present)
            return nullptr;
        return found->second;
    }

    std::shared_ptr<TFakeDrivers> drivers_;
};
}  // namespace

TFakeCapture::TFakeCapture() : state_(std::make_shared<TState>())
{
    std::shared_ptr<TState> state = state_;
    // Each installer returns the hook it replaced, which is kept so the destructor can restore it.
    previousList_ = SetCaptureDriverList(std::make_unique<TFakeDriverList>(state->drivers));
    // The fake clock starts at 0 and moves only through AdvanceClock.
    previousClock_ = SetCaptureClock([state] { return state->now; });
    // Reads state->answer at call time, so SetDialogAnswer applies to the runner already
    // installed.
    previousRunner_ = SetCaptureDialogRunner([state](QDialog& dialog) { return state->answer(dialog); });
}

TFakeCapture::~TFakeCapture()
{
    // Restored in the reverse order of installation.
    SetCaptureDialogRunner(std::move(previousRunner_));
    SetCaptureClock(std::move(previousClock_));
    SetCaptureDriverList(std::move(previousList_));
}

TFakeCaptureDriver& TFakeCapture::AddDriver(int32_t index, TFakeDriverSetup setup)
{
    auto driver = std::make_shared<TFakeCaptureDriver>(std::move(setup));
    (*state_->drivers)[index] = driver;
    return *driver;
}

TFakeCaptureDriver* TFakeCapture::Driver(int32_t index)
{
    const auto found = state_->drivers->find(index);
    // Unlike the list's lookup, this also returns unplugged drivers, and nullptr only for indices
    // never added.
    return found == state_->drivers->end() ? nullptr : found->second.get();
}

void TFakeCapture::AdvanceClock(int64_t milliseconds)
{
    // Moves the capture clock only; no frame is delivered.
    state_->now += milliseconds;
}

void TFakeCapture::SetDialogAnswer(TDialogRunner answer)
{
    state_->answer = std::move(answer);
}

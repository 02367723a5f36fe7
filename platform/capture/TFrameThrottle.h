// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <optional>

// Lets through the frames a preview rate asks for, judged by the times the device
// captured them, not by when they reach the program: a frame handed over late
// does not make the next one look early.
//
// A camera producing a frame every T and a preview rate of P: every k-th frame is
// let through, k = max(1, ceil(P / T - 0.01)) (a rate within a hundredth of a
// whole number of frames counts as it), that is a frame once k * T - T / 2 has
// passed since the last one let through. Half a frame of tolerance keeps every
// frame of a camera running at the rate despite jitter in its times; only what a
// faster camera sends beyond the rate is dropped. When the device does not tell
// T, a frame is let through once 3/4 of the rate has passed.
class TFrameThrottle {
public:
    // `rateMs` 0 lets every frame through; `deviceIntervalSeconds` 0 when unknown.
    // Setting the rate it already has does nothing, so it may be called for every frame.
    void SetRate(uint32_t rateMs, double deviceIntervalSeconds);
    // Forgets the last frame let through (a new stream).
    void Reset() { last_.reset(); }
    // Whether the frame captured at `timeUs` is let through; if so it becomes the last.
    bool Take(int64_t timeUs);
    // The time between the frames let through, in seconds: k * T; 0 when T is unknown.
    double Interval() const;

private:
    bool rateSet_ = false;
    uint32_t rateMs_ = 0;
    double deviceSeconds_ = 0;
    int64_t minimumGapUs_ = 0;
    std::optional<int64_t> last_;
};

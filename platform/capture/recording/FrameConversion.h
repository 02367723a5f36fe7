// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "platform/capture/TCaptureDevice.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Conversions of decoded pictures into the frame layout (FrameLayout.h) in one
// pass: 24-bit BGR, rows bottom-up, padding bytes left as they are (zero in a
// buffer made by the caller).

// Where the samples of one pixel lie: `Step` samples from one pixel to the next,
// red, green and blue at these sample offsets (all three the same for grey).
struct TSampleLayout {
    int32_t Step;
    int32_t Red;
    int32_t Green;
    int32_t Blue;
};

inline constexpr TSampleLayout kGrey{1, 0, 0, 0};
inline constexpr TSampleLayout kRgb{3, 0, 1, 2};
inline constexpr TSampleLayout kBgr{3, 2, 1, 0};
inline constexpr TSampleLayout kBgrx{4, 2, 1, 0};  // Qt's 32-bit RGB in memory
inline constexpr TSampleLayout kRgbx{4, 0, 1, 2};

// 8-bit samples; `stride` bytes from one source row (top first) to the next.
void Samples8ToFrame(const uint8_t* source, ptrdiff_t stride, TSampleLayout layout, TFrameSize size, uint8_t* frame);

// 16-bit samples (native byte order unless `bigEndian`) reduced to 8 bits by the
// recording's fixed rule: shifted right by `shift`, values above 255 clipped.
void Samples16ToFrame(const uint8_t* source, ptrdiff_t stride, TSampleLayout layout, bool bigEndian, int32_t shift,
                      TFrameSize size, uint8_t* frame);

// The largest sample of a 16-bit picture (the colour samples only).
uint16_t LargestSample16(const uint8_t* source, ptrdiff_t stride, TSampleLayout layout, bool bigEndian,
                         TFrameSize size);

// The rule that maps a recording's 16-bit samples to 8 bits, fixed for the whole
// recording: the smallest right shift that brings the largest sample of its
// first frame to 255 or below (a 12-bit camera's frames: 4; full 16 bits: 8).
int32_t ShiftFor16Bit(uint16_t largest);

// A frame's 16-bit samples kept at full depth beside its 8-bit frame (what a
// snapshot of a deep recording saves): top row first, no padding, grey or
// red-green-blue, native byte order.
struct TDeepSamples {
    std::vector<uint16_t> Samples;
    int32_t Channels = 0;

    // Copies a 16-bit picture's samples (laid out as for Samples16ToFrame); a
    // grey layout keeps one channel.
    void Keep(const uint8_t* source, ptrdiff_t stride, TSampleLayout layout, bool bigEndian, TFrameSize size);
    void Clear();
    // The samples as the frame sink takes them; none when nothing is kept.
    TDeepFrame View() const;
};

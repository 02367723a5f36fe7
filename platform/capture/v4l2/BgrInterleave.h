// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

// A byte shuffle (pshufb) that spreads 16 bytes of one channel over their
// places in the 16 output bytes starting at byte `first` of 48, the 16 pixels
// of three channels each (blue, green, red: channel 0, 1, 2); -1 leaves a
// byte zero for the other channels' shuffles to fill.
constexpr std::array<int8_t, 16> InterleaveMask(int first, int channel)
{
    std::array<int8_t, 16> mask{};
    for (int i = 0; i < 16; ++i) {
        const int byte = first + i;
        mask[size_t(i)] = int8_t(byte % 3 == channel ? byte / 3 : -1);
    }
    return mask;
}

// The nine shuffles of 16 pixels: part p of the 48 bytes, channel c at 3 p + c.
inline constexpr std::array<std::array<int8_t, 16>, 9> kInterleaveMasks{
    InterleaveMask(0, 0),  InterleaveMask(0, 1),  InterleaveMask(0, 2),  InterleaveMask(16, 0), InterleaveMask(16, 1),
    InterleaveMask(16, 2), InterleaveMask(32, 0), InterleaveMask(32, 1), InterleaveMask(32, 2),
};

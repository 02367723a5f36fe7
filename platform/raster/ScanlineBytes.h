// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>

// Bytes of one bitmap row: width * bitsPerPixel rounded up to a multiple of
// `alignment` bits (a power of two), in bytes. 32-bit signed arithmetic as the
// bitmap format defines it; a negative intermediate value divides towards zero.
int32_t ScanlineBytes(int32_t width, int32_t bitsPerPixel, int32_t alignment);

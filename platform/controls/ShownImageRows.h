// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstddef>
#include <cstdint>

// The row work of turning 24-bit bitmap rows (blue, green, red per pixel) into
// 32-bit pixels 0xAARRGGBB, once per instruction set; ShownImage.cpp picks one.
// Each reads `count` pixels, and may read up to `slack` bytes past the last
// one of each input (the caller knows how much memory follows).
namespace ShownImageRows {

// out[i] = 0xFF000000 | pixel i. Long rows may be stored past the caches
// (see Drain).
using OpaqueRow = void (*)(const uint8_t* bgr, uint32_t* out, int32_t count, size_t slack);
// out[i] = 0xFF000000 | (mark i unless it is the key, else pixel i); key is 0x00RRGGBB.
using OverlaidRow = void (*)(const uint8_t* bgr, const uint8_t* marks, uint32_t key, uint32_t* out, int32_t count,
                             size_t slack);
// out[i] = 0 where pixel i is the key, else 0xFF000000 | pixel i.
using KeyedRow = void (*)(const uint8_t* bgr, uint32_t key, uint32_t* out, int32_t count, size_t slack);
// Whether any of the pixels differs from the key.
using AnyNotKey = bool (*)(const uint8_t* bgr, uint32_t key, int32_t count, size_t slack);
// Orders the stores that went past the caches before every later store, so
// that whoever is told of the pixels next (another thread, the display server)
// finds them. Called once after the rows of an area, not after every row: a
// drain waits until the streamed stores have reached memory.
using DrainStores = void (*)();

struct TRowKernels {
    OpaqueRow Opaque;
    OverlaidRow Overlaid;
    KeyedRow Keyed;
    AnyNotKey AnyMark;
    DrainStores Drain = nullptr;  // null where no kernel streams
};

extern const TRowKernels PortableKernels;
#if defined(__x86_64__) || defined(__i386__)
extern const TRowKernels Ssse3Kernels;
extern const TRowKernels Avx2Kernels;
#endif

inline uint32_t Bgr(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
}

// The kernels of the instruction set in use.
const TRowKernels& Active();

}  // namespace ShownImageRows

// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/controls/ShownImageRows.h"

namespace {

using ShownImageRows::Bgr;

void Opaque(const uint8_t* bgr, uint32_t* out, int32_t count, size_t)
{
    for (int32_t x = 0; x < count; ++x)
        out[x] = 0xFF000000u | Bgr(bgr + 3 * x);
}

void Overlaid(const uint8_t* bgr, const uint8_t* marks, uint32_t key, uint32_t* out, int32_t count, size_t)
{
    for (int32_t x = 0; x < count; ++x) {
        const uint32_t mark = Bgr(marks + 3 * x);
        out[x] = 0xFF000000u | (mark != key ? mark : Bgr(bgr + 3 * x));
    }
}

void Keyed(const uint8_t* bgr, uint32_t key, uint32_t* out, int32_t count, size_t)
{
    for (int32_t x = 0; x < count; ++x) {
        const uint32_t pixel = Bgr(bgr + 3 * x);
        out[x] = pixel == key ? 0u : 0xFF000000u | pixel;
    }
}

bool AnyMark(const uint8_t* bgr, uint32_t key, int32_t count, size_t)
{
    for (int32_t x = 0; x < count; ++x)
        if (Bgr(bgr + 3 * x) != key)
            return true;
    return false;
}

}  // namespace

const ShownImageRows::TRowKernels ShownImageRows::PortableKernels{Opaque, Overlaid, Keyed, AnyMark, nullptr};

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QImage>
#include <QRect>

#include "platform/controls/OverlayMarks.h"
#include "platform/raster/TBitmap.h"

// Turns bitmaps into the 32-bit pixels that Qt paints without converting again
// (0xFFRRGGBB, or 0 where a keyed picture is transparent). The work is done in
// the vector registers of the active instruction set (platform/cpu/CpuIsa.h),
// with the same result.

// The pixels of `area` (picture coordinates, inside the picture) into `out`,
// the 32-bit pixel of area's top-left corner, rows outStride bytes apart: the
// picture as it is, or with `overlay` laid over it from the top-left corner
// (the overlay's key colour lets the picture show through). With `marks` (the
// overlay's, refreshed) only blocks holding marks look at the overlay.
void ComposeArea(const TBitmap& picture, const TBitmap* overlay, const TOverlayMarks* marks, const QRect& area,
                 uchar* out, qsizetype outStride);
// The pixels of `area` with the picture's key colour (the bottom-left pixel)
// fully transparent.
void KeyArea(const TBitmap& picture, const QRect& area, uchar* out, qsizetype outStride);

// The pixels of `area`, opaque, with the picture's key colour replaced by
// `backdrop` (0x00RRGGBB): a keyed picture as it shows over a plain colour.
void BackdropArea(const TBitmap& picture, uint32_t backdrop, const QRect& area, uchar* out, qsizetype outStride);

// Whole pictures into `image` (RGB32, or premultiplied ARGB32 when keyed), whose
// memory is reused while the size stays.
void RenderOpaque(const TBitmap& picture, QImage& image);
void RenderKeyed(const TBitmap& picture, QImage& image);
void RenderComposed(const TBitmap& picture, const TBitmap& overlay, QImage& image);

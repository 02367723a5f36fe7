// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstddef>
#include <cstdint>

// Decodes a JPEG picture of exactly width x height pixels through libjpeg with
// its defaults (the exact integer DCT, smooth chroma upsampling), as TurboJPEG
// decodes it, into BGR rows: picture row y goes to rows[y], 3 * width bytes.
// Rows may share one buffer where they are not wanted. False on any error,
// and on a warning (damaged data read past) when `stopOnWarning`: the rows
// then hold part of a picture. Without it, a warning still gives the whole
// picture, as TurboJPEG gives it.
bool DecodeJpegRows(const uint8_t* data, size_t bytes, int32_t width, int32_t height, uint8_t* const* rows,
                    bool stopOnWarning);

// Whether `data` is a JPEG picture of exactly width x height pixels, by its
// headers (damage the decoder reads past allowed).
bool IsJpegOfSize(const uint8_t* data, size_t bytes, int32_t width, int32_t height);

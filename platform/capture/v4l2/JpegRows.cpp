// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/capture/v4l2/JpegRows.h"

#include "platform/capture/v4l2/TJpegJumpingErrors.h"

// Nothing here has a destructor: the jump leaves only libjpeg's own state,
// which jpeg_destroy_decompress frees.
bool DecodeJpegRows(const uint8_t* data, size_t bytes, int32_t width, int32_t height, uint8_t* const* rows,
                    bool stopOnWarning)
{
    if (data == nullptr || bytes == 0 || bytes > 0xFFFFFFFFu || width <= 0 || height <= 0)
        return false;
    jpeg_decompress_struct info{};
    TJpegJumpingErrors errors{};
    errors.Attach(info, stopOnWarning);
    if (setjmp(errors.Jump) != 0) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, static_cast<unsigned long>(bytes));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK || info.image_width != JDIMENSION(width) ||
        info.image_height != JDIMENSION(height)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    info.out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(&info);
    while (info.output_scanline < info.output_height) {
        const JDIMENSION row = info.output_scanline;
        if (jpeg_read_scanlines(&info, const_cast<JSAMPARRAY>(rows + row), info.output_height - row) == 0)
            break;
    }
    // Reading on to the end marker only looks for damage past the last row,
    // which changes no pixel: where warnings are read past, it is left out
    // (it fails on a frame cut off in transfer).
    const bool whole = info.output_scanline == info.output_height;
    if (whole && stopOnWarning)
        jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return whole;
}

bool IsJpegOfSize(const uint8_t* data, size_t bytes, int32_t width, int32_t height)
{
    if (data == nullptr || bytes == 0 || bytes > 0xFFFFFFFFu)
        return false;
    jpeg_decompress_struct info{};
    TJpegJumpingErrors errors{};
    errors.Attach(info, false);
    if (setjmp(errors.Jump) != 0) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, static_cast<unsigned long>(bytes));
    const bool fits = jpeg_read_header(&info, TRUE) == JPEG_HEADER_OK && info.image_width == JDIMENSION(width) &&
        info.image_height == JDIMENSION(height);
    jpeg_destroy_decompress(&info);
    return fits;
}

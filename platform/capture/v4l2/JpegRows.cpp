// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/capture/v4l2/JpegRows.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace {

// libjpeg reports errors through its error manager, which must not return:
// it jumps back to the decode. Warnings end the decode too.
struct TJumpingErrors {
    jpeg_error_mgr Manager;
    std::jmp_buf Jump;
};

[[noreturn]] void JumpOnError(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<TJumpingErrors*>(info->err)->Jump, 1);
}

void JumpOnWarning(j_common_ptr info, int level)
{
    if (level < 0)
        std::longjmp(reinterpret_cast<TJumpingErrors*>(info->err)->Jump, 1);
}

void Quiet(j_common_ptr) {}

}  // namespace

// Nothing here has a destructor: the jump leaves only libjpeg's own state,
// which jpeg_destroy_decompress frees.
bool DecodeJpegRows(const uint8_t* data, size_t bytes, int32_t width, int32_t height, uint8_t* const* rows)
{
    if (data == nullptr || bytes == 0 || bytes > 0xFFFFFFFFu || width <= 0 || height <= 0)
        return false;
    jpeg_decompress_struct info{};
    TJumpingErrors errors{};
    info.err = jpeg_std_error(&errors.Manager);
    errors.Manager.error_exit = JumpOnError;
    errors.Manager.emit_message = JumpOnWarning;
    errors.Manager.output_message = Quiet;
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
    const bool whole = info.output_scanline == info.output_height;
    if (whole)
        jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return whole;
}

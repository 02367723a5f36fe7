// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/capture/v4l2/TJpegJumpingErrors.h"

namespace {

[[noreturn]] void JumpOnError(j_common_ptr info)
{
    // Returns to the caller's setjmp with 1, whose branch destroys the decompressor.
    std::longjmp(reinterpret_cast<TJpegJumpingErrors*>(info->err)->Jump, 1);
}

// Level -1 is a warning; the others are trace messages.
void JumpOnWarning(j_common_ptr info, int level)
{
    if (level < 0)
        std::longjmp(reinterpret_cast<TJpegJumpingErrors*>(info->err)->Jump, 1);
}

void Quiet(j_common_ptr) {}

}  // namespace

void TJpegJumpingErrors::Attach(jpeg_decompress_struct& info, bool stopOnWarning)
{
    info.err = jpeg_std_error(&Manager);
    Manager.error_exit = JumpOnError;
    // Errors and warnings print nothing.
    Manager.output_message = Quiet;
    // Without this, emit_message stays libjpeg's default, and decoding goes on past warnings.
    if (stopOnWarning)
        Manager.emit_message = JumpOnWarning;
}

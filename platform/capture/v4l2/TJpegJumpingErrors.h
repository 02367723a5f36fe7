// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <csetjmp>
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

// libjpeg reports errors through its error manager, which must not return: this
// one jumps back to the decode's setjmp(Jump). Warnings (damaged data the
// decoder reads past) jump too when asked, else the decode goes on. Nothing
// is printed. Code between the setjmp and the jump must own nothing with a
// destructor.
struct TJpegJumpingErrors {
    jpeg_error_mgr Manager;
    std::jmp_buf Jump;

    // Makes `info` report to this manager; before jpeg_create_decompress.
    void Attach(jpeg_decompress_struct& info, bool stopOnWarning);
};

// SPDX-License-Identifier: GPL-3.0-or-later
// An image file of any bytes through the test image loader: it loads or gives
// an error, and every pixel of a loaded picture is defined: the pixels go to
// /dev/null through write(), so a memory checker (valgrind) replaying the
// corpus reports any byte the loader never wrote.
#include <fcntl.h>
#include <fstream>
#include <stdexcept>
#include <unistd.h>

#include "FuzzTargets.h"
#include "video/TestImageFile.h"

namespace {

void WriteToNowhere(const TBitmap& bitmap)
{
    static const int nowhere = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    for (int32_t y = 0; y < bitmap.Height(); ++y)
        if (::write(nowhere, bitmap.ScanLine(y), size_t(bitmap.Width()) * 3) < 0)
            return;
}

}  // namespace

void FuzzImageFile(const uint8_t* data, size_t size)
{
    const std::string path = FuzzScratchFolder() + "/image.bmp";
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), std::streamsize(size));
    TBitmap bitmap;
    try {
        ReadTestImage(path, bitmap);
    } catch (const std::runtime_error&) {
        return;
    }
    WriteToNowhere(bitmap);
}

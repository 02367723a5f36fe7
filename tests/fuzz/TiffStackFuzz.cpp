// SPDX-License-Identifier: GPL-3.0-or-later
// A TIFF file of any bytes, played as a recording when it holds more than one
// page.
#include "FuzzPlayback.h"
#include "FuzzTargets.h"

#include "platform/capture/recording/RecordingFile.h"
#include "video/BmpCheck.h"

#include <fstream>

void FuzzTiffStack(const uint8_t* data, size_t size)
{
    const std::string path = FuzzScratchFolder() + "/stack.tif";
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), std::streamsize(size));
    PlayRecording(path, [&] { return OpenRecording(path, &CheckBmpData); });
}

// SPDX-License-Identifier: GPL-3.0-or-later
// A folder of pictures made from any bytes: up to eight files, each a name (a
// stem of any bytes and one of the picture suffixes, or none) and contents,
// played as a recording.
#include "FuzzInput.h"
#include "FuzzPlayback.h"
#include "FuzzTargets.h"

#include "platform/capture/recording/RecordingFile.h"
#include "video/BmpCheck.h"

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

constexpr const char* kSuffixes[] = {".png", ".bmp", ".tif", ".tiff", ".PNG", ".Bmp", ".txt", ""};
constexpr int kMostFiles = 8;

// Any byte but the path separator and the terminating zero; never "." or "..".
std::string Stem(std::string stem)
{
    for (char& c : stem)
        if (c == '/' || c == '\0')
            c = '_';
    return stem.empty() || stem == "." || stem == ".." ? "x" + stem : stem;
}

}  // namespace

void FuzzPictureFolder(const uint8_t* data, size_t size)
{
    const fs::path folder = fs::path(FuzzScratchFolder()) / "pictures";
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    fs::create_directories(folder);
    TFuzzInput input(data, size);
    for (int file = 0; file < kMostFiles && !input.Empty(); ++file) {
        const std::string name = Stem(input.String(24)) + kSuffixes[input.Byte() % std::size(kSuffixes)];
        const size_t length = std::min<size_t>(size_t(input.Byte()) << 8 | input.Byte(), input.Left());
        std::string bytes;
        for (size_t i = 0; i < length; ++i)
            bytes.push_back(char(input.Byte()));
        std::ofstream(folder / name, std::ios::binary | std::ios::trunc)
            .write(bytes.data(), std::streamsize(bytes.size()));
    }
    PlayRecording(folder.string(), [&] { return OpenRecording(folder.string(), &CheckBmpData); });
}

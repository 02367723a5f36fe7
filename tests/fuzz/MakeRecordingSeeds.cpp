// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the seed corpus of the recording harnesses: small valid recordings
// of each kind (odd widths), and the files whose headers claim huge frames.
// `make_recording_seeds tests/fuzz/corpus` makes them again.
#include "data/SyntheticExperiment.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

TExperiment Small(int32_t width, int32_t height, int32_t frames, int32_t channels = 1, int32_t bits = 8,
                  bool flat = false)
{
    TExperimentSetup setup;
    if (flat) {
        setup.FringePeriod = 1e9;
        setup.Darkness = 0;
    }
    setup.Width = width;
    setup.Height = height;
    setup.Frames = frames;
    setup.Channels = channels;
    setup.Bits = bits;
    setup.Noise = 0;
    return MakeExperiment(setup);
}

std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void WriteAll(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
}

// Replaces every `from` in the file by `to` (of the same length for binary headers).
void Patch(const fs::path& path, const std::string& from, const std::string& to)
{
    std::string bytes = ReadAll(path);
    size_t count = 0;
    for (size_t at = bytes.find(from); at != std::string::npos; at = bytes.find(from, at + to.size()), ++count)
        bytes.replace(at, from.size(), to);
    if (count == 0)
        throw std::runtime_error("nothing to patch in " + path.string());
    WriteAll(path, bytes);
}

std::string Le32(uint32_t value)
{
    return {char(value), char(value >> 8), char(value >> 16), char(value >> 24)};
}

std::string Be16(uint16_t value)
{
    return {char(value >> 8), char(value)};
}

std::string Picture(const TExperiment& e, size_t frame, const char* format)
{
    const TExperimentSetup& s = e.Setup;
    QImage image(s.Width, s.Height, s.Channels == 1 ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
    for (int32_t y = 0; y < s.Height; ++y)
        for (int32_t x = 0; x < s.Width * s.Channels; ++x)
            image.scanLine(y)[x] = uint8_t(e.Frames[frame][size_t(y) * s.Width * s.Channels + x]);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return buffer.data().toStdString();
}

// One input of the folder harness: each file a stem, a suffix choice, and contents.
std::string FolderInput(const std::vector<std::pair<std::string, std::string>>& files, uint8_t suffix)
{
    std::string input;
    for (const auto& [stem, contents] : files) {
        input += char(stem.size());
        input += stem;
        input += char(suffix);
        input += Be16(uint16_t(contents.size()));
        input += contents;
    }
    return input;
}

void Videos(const fs::path& folder)
{
    const struct {
        const char* File;
        const char* Codec;
        const char* Format;
        TExperiment Experiment;
    } videos[] = {
        {"h264.mkv", "libx264", "yuv420p", Small(18, 10, 3)},
        {"mpeg4.avi", "mpeg4", "yuv420p", Small(17, 9, 3)},
        {"mjpeg.avi", "mjpeg", "yuvj422p", Small(23, 7, 2, 3)},
        {"ffv1-grey16.mkv", "ffv1", "", Small(13, 5, 2, 1, 16)},
        {"ffv1-rgb.avi", "ffv1", "", Small(11, 3, 2, 3)},
        {"raw-bgr.avi", "rawvideo", "bgr24", Small(7, 3, 2, 3)},
        {"raw-yuv420p.mkv", "rawvideo", "yuv420p", Small(9, 5, 2)},
        {"raw-nv12.nut", "rawvideo", "nv12", Small(15, 4, 2)},
        {"raw-rgb48.nut", "rawvideo", "", Small(5, 3, 2, 3, 16)},
        {"raw-grey.mov", "rawvideo", "", Small(21, 3, 2)},
        {"raw-yuv420p.mp4", "mpeg4", "yuv420p", Small(3, 3, 2)},
        {"raw-yuv420p.y4m", "wrapped_avframe", "yuv420p", Small(19, 3, 2)},
    };
    for (const auto& v : videos)
        WriteVideo((folder / v.File).string(), v.Codec, v.Experiment, v.Format);

    // Headers that claim 16000 x 16000 over a few bytes of frames.
    const std::string huge = Be16(16000);
    WriteVideo((folder / "huge-ffv1.mkv").string(), "ffv1", Small(300, 300, 2, 1, 8, true));
    Patch(folder / "huge-ffv1.mkv", "\xB0\x82" + Be16(300), "\xB0\x82" + huge);
    Patch(folder / "huge-ffv1.mkv", "\xBA\x82" + Be16(300), "\xBA\x82" + huge);
    WriteVideo((folder / "huge-raw.avi").string(), "rawvideo", Small(31, 29, 1));
    Patch(folder / "huge-raw.avi", Le32(31), Le32(16000));
    Patch(folder / "huge-raw.avi", Le32(29), Le32(16000));
    WriteVideo((folder / "huge.y4m").string(), "wrapped_avframe", Small(31, 29, 2), "yuv420p");
    Patch(folder / "huge.y4m", "W31 H29", "W16000 H16000");
    WriteVideo((folder / "huge-mjpeg.avi").string(), "mjpeg", Small(31, 29, 2), "yuvj420p");
    Patch(folder / "huge-mjpeg.avi", Be16(29) + Be16(31), huge + huge);
}

void TiffStacks(const fs::path& folder)
{
    WriteTiffStack((folder / "grey8.tif").string(), Small(7, 3, 2));
    WriteTiffStack((folder / "grey16.tif").string(), Small(5, 4, 3, 1, 16));
    WriteTiffStack((folder / "rgb8.tif").string(), Small(9, 2, 2, 3));
    WriteTiffStack((folder / "rgb16.tif").string(), Small(3, 3, 2, 3, 16));
    // Two pages that claim 32768 x 21845.
    WriteTiffStack((folder / "huge.tif").string(), Small(2, 3, 2));
    const std::string width("\x00\x01\x04\x00\x01\x00\x00\x00", 8), height("\x01\x01\x04\x00\x01\x00\x00\x00", 8);
    Patch(folder / "huge.tif", width + Le32(2), width + Le32(32768));
    Patch(folder / "huge.tif", height + Le32(3), height + Le32(21845));
}

void PictureFolders(const fs::path& folder)
{
    const TExperiment grey = Small(11, 5, 3), rgb = Small(6, 3, 3, 3);
    // Suffix choices of the harness: 0 .png, 1 .bmp, 2 .tif.
    WriteAll(folder / "png",
             FolderInput({{"frame1", Picture(grey, 0, "PNG")},
                          {"frame10", Picture(grey, 1, "PNG")},
                          {"fr\xe9me2", Picture(grey, 2, "PNG")}},
                         0));
    WriteAll(folder / "bmp", FolderInput({{"a1", Picture(rgb, 0, "BMP")}, {"a2", Picture(rgb, 1, "BMP")}}, 1));
    WriteAll(folder / "tiff", FolderInput({{"p1", Picture(rgb, 0, "TIFF")}, {"p2", Picture(rgb, 2, "TIFF")}}, 2));
}

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_recording_seeds CORPUS_FOLDER\n");
        return 2;
    }
    try {
        const fs::path corpus = argv[1];
        const std::vector<std::pair<const char*, std::function<void(const fs::path&)>>> kinds = {
            {"video", Videos}, {"tiff", TiffStacks}, {"folder", PictureFolders}};
        for (const auto& [name, write] : kinds) {
            fs::create_directories(corpus / name);
            write(corpus / name);
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}

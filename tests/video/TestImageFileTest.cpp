// SPDX-License-Identifier: GPL-3.0-or-later
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <sys/stat.h>

#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "platform/raster/TCanvas.h"
#include "video/TestImageFile.h"

namespace {

std::vector<uint8_t> ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // A missing file gives an empty vector rather than an error.
    return {std::istreambuf_iterator<char>(in), {}};
}

void WriteAll(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void Put32(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    // The value is written little-endian, low byte first; at() throws if the four bytes would run
    // past the end.
    for (int i = 0; i < 4; ++i)
        bytes.at(at + size_t(i)) = uint8_t(value >> (8 * i));
}

class TestImageFile : public testing::Test {
protected:
    std::string Path(const char* name) { return (dir.path() + "/" + name).toStdString(); }

    // A 5 x 3 picture with distinct pixels, saved in the given format.
    std::string Save(const char* name, QImage::Format format, const char* type)
    {
        QImage image(5, 3, QImage::Format_RGB32);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x)
                image.setPixel(x, y, qRgb(x * 50, y * 100, 255 - x * 50));
        const std::string path = Path(name);
        EXPECT_TRUE(image.convertToFormat(format).save(QString::fromStdString(path), type));
        return path;
    }

    QTemporaryDir dir;
};

TEST_F(TestImageFile, ReadsAnyDepthInto24BitPixels)
{
    // clang-format off
    for (auto [name, format, type] : {std::tuple{"rgb.bmp", QImage::Format_RGB888, "BMP"},
                                      std::tuple{"gray.bmp", QImage::Format_Indexed8, "BMP"},
                                      std::tuple{"rgb.png", QImage::Format_RGB32, "PNG"}}) {
        SCOPED_TRACE(name);
        TBitmap bitmap;
        ReadTestImage(Save(name, format, type), bitmap);
        ASSERT_EQ(bitmap.Width(), 5);
        ASSERT_EQ(bitmap.Height(), 3);
        // Converting to an indexed palette may change colours, so for the grey bitmap only the
        // size is checked.
        if (format != QImage::Format_Indexed8) {
            EXPECT_EQ(bitmap.Canvas().Pixel(0, 0), (TColor{0, 0, 255}));
            EXPECT_EQ(bitmap.Canvas().Pixel(4, 2), (TColor{200, 200, 55}));
        }
    }
    // clang-format on
}

TEST_F(TestImageFile, AnEightBitBitmapKeepsItsGreys)
{
    QImage grey(4, 2, QImage::Format_Grayscale8);
    grey.fill(77);
    const std::string path = Path("grey.bmp");
    ASSERT_TRUE(grey.save(QString::fromStdString(path), "BMP"));
    TBitmap bitmap;
    ReadTestImage(path, bitmap);
    EXPECT_EQ(bitmap.Canvas().Pixel(3, 1), (TColor{77, 77, 77}));
}

TEST_F(TestImageFile, ABadFileIsAnErrorThatLeavesTheBitmapAsItWas)
{
    const std::vector<uint8_t> good = ReadAll(Save("good.bmp", QImage::Format_RGB888, "BMP"));
    std::vector<uint8_t> cutShort(good.begin(), good.end() - 20);
    std::vector<uint8_t> offsetPastEnd = good;
    // Byte 10 holds the pixel data offset, here pointed 100 bytes past the end of the file.
    Put32(offsetPastEnd, 10, uint32_t(good.size() + 100));
    std::vector<uint8_t> rleCutShort = good;
    // Byte 30 is the compression field, and 1 selects RLE8; the file is also cut to 60 bytes so
    // the run data has no end mark.
    Put32(rleCutShort, 30, 1);  // RLE8 without its end mark
    rleCutShort.resize(60);
    std::vector<uint8_t> headerOnly(good.begin(), good.begin() + 20);
    const std::vector<uint8_t> text = {'h', 'e', 'l', 'l', 'o'};

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    // clang-format off
    const Case cases[] = {{"cut.bmp", cutShort},      {"offset.bmp", offsetPastEnd}, {"rle.bmp", rleCutShort},
                          {"header.bmp", headerOnly}, {"text.bmp", text},            {"empty.bmp", {}}};
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteAll(Path(c.name), c.bytes);
        // A 2 x 2 bitmap with one red pixel acts as a marker: after each failed read, both its
        // size and that pixel must be as before.
        TBitmap bitmap(2, 2);
        bitmap.Canvas().SetPixel(1, 1, clRed);
        try {
            ReadTestImage(Path(c.name), bitmap);
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            // The error text must contain the file name so the user can tell which file failed.
            EXPECT_NE(std::string(e.what()).find(c.name), std::string::npos) << e.what();
        }
        EXPECT_EQ(bitmap.Width(), 2);
        EXPECT_EQ(bitmap.Canvas().Pixel(1, 1), clRed);
    }
}

// A bitmap file with the 40-byte header, the palette and the pixel data.
std::vector<uint8_t> MakeBmp(int32_t width, int32_t height, uint16_t bitCount, uint32_t compression,
                             const std::vector<uint32_t>& palette, const std::vector<uint8_t>& pixels)
{
    // A 14-byte file header plus a 40-byte info header makes 54 bytes, then 4 bytes per palette
    // entry. Byte 10 takes the pixel offset, 14 the header size, 18 and 22 the width and height
    // (positive, so rows run bottom-up), 26 one plane, 28 the bit count, 30 the compression and 46
    // the colours used. The file size at byte 2 is written last, once the pixels are appended.
    std::vector<uint8_t> bytes(54 + palette.size() * 4, 0);
    bytes[0] = 'B';
    bytes[1] = 'M';
    Put32(bytes, 10, uint32_t(bytes.size()));
    Put32(bytes, 14, 40);
    Put32(bytes, 18, uint32_t(width));
    Put32(bytes, 22, uint32_t(height));
    bytes[26] = 1;
    bytes[28] = uint8_t(bitCount);
    Put32(bytes, 30, compression);
    Put32(bytes, 46, uint32_t(palette.size()));
    for (size_t i = 0; i < palette.size(); ++i)
        Put32(bytes, 54 + 4 * i, palette[i]);
    bytes.insert(bytes.end(), pixels.begin(), pixels.end());
    Put32(bytes, 2, uint32_t(bytes.size()));
    return bytes;
}

// Palette index 0 is dark blue: pixels the codes skip show it.
const std::vector<uint32_t> kPalette = {0x000080, 0xFF0000, 0x00FF00};
// Palette words are 0x00RRGGBB, so 0x000080 is colour {0, 0, 128}, and a palette index of 3 or
// more has no entry.
constexpr TColor kIndex0{0, 0, 128}, kIndex1{255, 0, 0}, kIndex2{0, 255, 0};

// Every pixel of a loaded picture comes from the file or from a fixed rule,
// never from whatever the allocator left in memory: loads under two
// different fill bytes give the same, expected picture.
TEST_F(TestImageFile, SkippedRunLengthPixelsTakePaletteIndexZero)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        std::vector<TColor> rows;  // from the top, four pixels each
    };
    // clang-format off
    const Case cases[] = {
        {"delta.bmp", MakeBmp(4, 2, 8, 1, kPalette, {2, 1, 0, 2, 1, 0, 1, 1, 0, 0, 4, 2, 0, 1}),
         {kIndex2, kIndex2, kIndex2, kIndex2, kIndex1, kIndex1, kIndex0, kIndex1}},
        {"early_end.bmp", MakeBmp(4, 2, 8, 1, kPalette, {4, 1, 0, 1}),
         {kIndex0, kIndex0, kIndex0, kIndex0, kIndex1, kIndex1, kIndex1, kIndex1}},
        {"line_then_end.bmp", MakeBmp(4, 2, 8, 1, kPalette, {2, 1, 0, 0, 0, 1}),
         {kIndex0, kIndex0, kIndex0, kIndex0, kIndex1, kIndex1, kIndex0, kIndex0}},
        {"rle4.bmp", MakeBmp(4, 2, 4, 2, kPalette, {3, 0x12, 0, 1}),
         {kIndex0, kIndex0, kIndex0, kIndex0, kIndex1, kIndex2, kIndex1, kIndex0}},
        {"past_row_end_and_palette.bmp", MakeBmp(4, 2, 8, 1, kPalette, {9, 2, 0, 0, 0, 3, 1, 1, 7, 0, 0, 1}),
         {kIndex1, kIndex1, clBlack, kIndex0, kIndex2, kIndex2, kIndex2, kIndex2}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteAll(Path(c.name), c.bytes);
        for (const int fill : {0x5A, 0xA5}) {
            // M_PERTURB has glibc fill memory it hands out and frees with a pattern from this
            // byte, so a pixel left unwritten would differ between the two fills.
            mallopt(M_PERTURB, fill);  // glibc's allocator; the sanitizers' one has its own fill
            TBitmap bitmap;
            try {
                ReadTestImage(Path(c.name), bitmap);
            } catch (const std::runtime_error& e) {
                // The error is caught rather than left to escape so that mallopt is reset to 0
                // before any ASSERT below can return from the test.
                ADD_FAILURE() << e.what();
            }
            mallopt(M_PERTURB, 0);
            ASSERT_EQ(bitmap.Width(), 4);
            ASSERT_EQ(bitmap.Height(), 2);
            for (int i = 0; i < 8; ++i)
                EXPECT_EQ(bitmap.Canvas().Pixel(i % 4, i / 4), c.rows[size_t(i)]) << i % 4 << "," << i / 4;
        }
    }
}

TEST_F(TestImageFile, PixelDataInsideTheHeadersIsRefused)
{
    // In a 2 x 2 24-bit image, each row is 6 bytes padded to 8, so 16 bytes in all.
    const std::vector<uint8_t> rgb = MakeBmp(2, 2, 24, 0, {}, std::vector<uint8_t>(16, 0x40));
    std::vector<uint8_t> offsetZero = rgb;
    Put32(offsetZero, 10, 0);
    std::vector<uint8_t> offsetInHeader = rgb;
    Put32(offsetInHeader, 10, 20);
    std::vector<uint8_t> offsetInPalette = MakeBmp(4, 2, 8, 0, kPalette, std::vector<uint8_t>(8, 1));
    // The palette spans bytes 54 to 65, so offset 58 points into its second entry; offsets 0 and
    // 20 fall inside the headers.
    Put32(offsetInPalette, 10, 54 + 4);
    for (const auto& [name, bytes] : {std::pair{"zero.bmp", offsetZero}, std::pair{"header.bmp", offsetInHeader},
                                      std::pair{"palette.bmp", offsetInPalette}}) {
        SCOPED_TRACE(name);
        WriteAll(Path(name), bytes);
        TBitmap bitmap;
        try {
            ReadTestImage(Path(name), bitmap);
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("headers"), std::string::npos) << e.what();
        }
    }
}

// Only a regular file is read: a FIFO is not waited on, a device not read
// without end.
TEST_F(TestImageFile, AMissingFileAFolderAPipeOrADeviceIsAnError)
{
    // A FIFO would block a reader waiting for a writer, and the link to /dev/zero would give bytes
    // without end, so both must be refused before reading.
    ASSERT_EQ(::mkfifo(Path("fifo.bmp").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", Path("zero.bmp"));
    const struct {
        std::string File;
        const char* Reason;
    } cases[] = {
        {Path("missing.bmp"), "not found"},
        {dir.path().toStdString(), "no regular file"},
        {Path("fifo.bmp"), "no regular file"},
        {Path("zero.bmp"), "no regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        TBitmap bitmap;
        try {
            ReadTestImage(c.File, bitmap);
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.Reason), std::string::npos) << e.what();
        }
    }
}

TEST_F(TestImageFile, ANameThatIsNotUtf8IsFound)
{
    // The 0xE9 byte on its own is not valid UTF-8, so the name's bytes must reach the file system
    // unchanged for the file to be found.
    const std::string latin1 = Path("image\xe9.bmp");
    std::filesystem::rename(Save("image.bmp", QImage::Format_RGB888, "BMP"), latin1);
    TBitmap bitmap;
    ReadTestImage(latin1, bitmap);
    EXPECT_EQ(bitmap.Width(), 5);
    EXPECT_EQ(bitmap.Height(), 3);
}

}  // namespace

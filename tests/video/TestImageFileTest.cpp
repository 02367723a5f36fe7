#include <fstream>

#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "platform/raster/TCanvas.h"
#include "video/TestImageFile.h"

namespace {

std::vector<uint8_t> ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void WriteAll(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void Put32(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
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
    for (auto [name, format, type] : {std::tuple{"rgb.bmp", QImage::Format_RGB888, "BMP"},
                                      std::tuple{"gray.bmp", QImage::Format_Indexed8, "BMP"},
                                      std::tuple{"rgb.png", QImage::Format_RGB32, "PNG"}}) {
        SCOPED_TRACE(name);
        TBitmap bitmap;
        ReadTestImage(Save(name, format, type), bitmap);
        ASSERT_EQ(bitmap.Width(), 5);
        ASSERT_EQ(bitmap.Height(), 3);
        if (format != QImage::Format_Indexed8) {
            EXPECT_EQ(bitmap.Canvas().Pixel(0, 0), (TColor{0, 0, 255}));
            EXPECT_EQ(bitmap.Canvas().Pixel(4, 2), (TColor{200, 200, 55}));
        }
    }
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
    Put32(offsetPastEnd, 10, uint32_t(good.size() + 100));
    std::vector<uint8_t> rleCutShort = good;
    Put32(rleCutShort, 30, 1);  // RLE8 without its end mark
    rleCutShort.resize(60);
    std::vector<uint8_t> headerOnly(good.begin(), good.begin() + 20);
    const std::vector<uint8_t> text = {'h', 'e', 'l', 'l', 'o'};

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {{"cut.bmp", cutShort},      {"offset.bmp", offsetPastEnd}, {"rle.bmp", rleCutShort},
                          {"header.bmp", headerOnly}, {"text.bmp", text},            {"empty.bmp", {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteAll(Path(c.name), c.bytes);
        TBitmap bitmap(2, 2);
        bitmap.Canvas().SetPixel(1, 1, clRed);
        try {
            ReadTestImage(Path(c.name), bitmap);
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.name), std::string::npos) << e.what();
        }
        EXPECT_EQ(bitmap.Width(), 2);
        EXPECT_EQ(bitmap.Canvas().Pixel(1, 1), clRed);
    }
}

TEST_F(TestImageFile, AMissingFileOrAFolderIsAnError)
{
    TBitmap bitmap;
    EXPECT_THROW(ReadTestImage(Path("missing.bmp"), bitmap), std::runtime_error);
    EXPECT_THROW(ReadTestImage(dir.path().toStdString(), bitmap), std::runtime_error);
}

}  // namespace

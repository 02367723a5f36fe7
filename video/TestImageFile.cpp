// SPDX-License-Identifier: GPL-3.0-or-later
#include "video/TestImageFile.h"

#include <cstring>
#include <filesystem>
#include <optional>
#include <stdexcept>

#include <QBuffer>
#include <QImage>
#include <QImageReader>

#include "platform/profile/ReadRegularFile.h"
#include "video/BmpCheck.h"

namespace {

// A test image is read whole; no picture the program can show needs more.
constexpr size_t kLargestTestImageBytes = size_t(1) << 30;

[[noreturn]] void Fail(const std::string& fileName, const std::string& reason)
{
    throw std::runtime_error("Cannot load the test image \"" + fileName + "\": " + reason);
}

// Gives the bitmap the picture whose row y (from the top, bgr bytes) rowAt(y) points at.
template <class RowAt>
void CopyRows(int width, int height, RowAt rowAt, TBitmap& bitmap)
{
    bitmap.SetSize(width, height);
    const size_t rowBytes = size_t(width) * 3;
    for (int y = 0; y < height; ++y)
        std::memcpy(bitmap.ScanLine(y), rowAt(y), rowBytes);
    bitmap.Changed();
}

}  // namespace

void ReadTestImage(const std::string& fileName, TBitmap& bitmap)
{
    // By the name's bytes, only a regular file, never waiting on a pipe.
    TFileContents contents = ReadRegularFile(fileName, kLargestTestImageBytes);
    if (contents.State == TFileState::Missing)
        Fail(fileName, "it is not found");
    if (contents.State == TFileState::Unreadable)
        Fail(fileName,
             "it is no regular file that can be read, or it is larger than " +
                 std::to_string(kLargestTestImageBytes >> 20) + " MB");
    const QByteArray bytes = QByteArray::fromStdString(contents.Text);
    contents.Text.clear();

    const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
    const std::string damage = CheckBmpData(data, size_t(bytes.size()));
    if (!damage.empty())
        Fail(fileName, damage);

    std::optional<BmpPixels> rle;
    try {
        rle = DecodeRleBmp(data, size_t(bytes.size()));
    } catch (const std::runtime_error& e) {
        Fail(fileName, e.what());
    }
    if (rle) {
        CopyRows(
            rle->width, rle->height, [&](int y) { return rle->bgr.data() + size_t(y) * size_t(rle->width) * 3; },
            bitmap);
        return;
    }

    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer,
                        QByteArray::fromStdString(std::filesystem::path(fileName).extension().string()).mid(1));
    reader.setDecideFormatFromContent(true);
    QImage image = reader.read();
    if (image.isNull())
        Fail(fileName, reader.errorString().toStdString());
    image = image.convertToFormat(QImage::Format_BGR888);
    if (image.isNull())
        Fail(fileName, "the image is too large");
    CopyRows(
        image.width(), image.height(), [&](int y) { return image.constScanLine(y); }, bitmap);
}

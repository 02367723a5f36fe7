#include "video/TestImageFile.h"

#include <cstring>
#include <optional>
#include <stdexcept>

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>

#include "video/BmpCheck.h"

namespace {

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
    QFile file(QString::fromStdString(fileName));
    if (!file.open(QIODevice::ReadOnly))
        Fail(fileName, file.errorString().toStdString());
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        Fail(fileName, file.errorString().toStdString());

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
        CopyRows(rle->width, rle->height, [&](int y) { return rle->bgr.data() + size_t(y) * size_t(rle->width) * 3; },
                 bitmap);
        return;
    }

    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, QFileInfo(file).suffix().toLatin1());
    reader.setDecideFormatFromContent(true);
    QImage image = reader.read();
    if (image.isNull())
        Fail(fileName, reader.errorString().toStdString());
    image = image.convertToFormat(QImage::Format_BGR888);
    if (image.isNull())
        Fail(fileName, "the image is too large");
    CopyRows(image.width(), image.height(), [&](int y) { return image.constScanLine(y); }, bitmap);
}

#include "video/TestImageFile.h"

#include <cstring>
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

}  // namespace

void ReadTestImage(const std::string& fileName, TBitmap& bitmap)
{
    QFile file(QString::fromStdString(fileName));
    if (!file.open(QIODevice::ReadOnly))
        Fail(fileName, file.errorString().toStdString());
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        Fail(fileName, file.errorString().toStdString());

    const std::string damage = CheckBmpData(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
    if (!damage.empty())
        Fail(fileName, damage);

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

    bitmap.SetSize(image.width(), image.height());
    const size_t rowBytes = size_t(image.width()) * 3;
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(bitmap.ScanLine(y), image.constScanLine(y), rowBytes);
    bitmap.Changed();
}

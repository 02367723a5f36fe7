// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/capture/recording/TPictureSeriesReader.h"

#include "platform/capture/recording/FrameConversion.h"
#include "platform/capture/recording/RecordingErrors.h"
#include "platform/capture/recording/RegularFile.h"

#include <QImage>
#include <QImageReader>

#include <filesystem>

namespace {

TFrameSize SizeOf(const QSize& size)
{
    return {size.width(), size.height()};
}

// Messages show only the file's name, without its folder.
std::string FileName(const std::string& path)
{
    return std::filesystem::path(path).filename().string();
}

}  // namespace

TPictureSeriesReader::TPictureSeriesReader(std::string name, std::vector<TPicturePage> pages, TPictureCheck check)
    : name_(std::move(name)), pages_(std::move(pages)), check_(check)
{
    // FailRecording throws with the user's message, as the header promises, so construction stops
    // here.
    if (pages_.empty())
        FailRecording(name_, "it holds no pictures (BMP, PNG or TIFF)");
    // Headers only: a series whose pictures differ in size is refused before it plays.
    // The pages of one file are read by one reader, one after the other.
    std::string openFile;
    // The file must outlive the reader that reads from it, so both are kept across calls of the
    // lambda.
    std::unique_ptr<QFile> opened;
    std::unique_ptr<QImageReader> reader;
    const auto headerSize = [&](const TPicturePage& page) -> TFrameSize {
        // The file is reopened only when the page's file changes, so the pages of a multi-page
        // TIFF share one reader.
        if (openFile != page.File || !reader) {
            openFile = page.File;
            reader.reset();
            std::string why;
            // The reason is not used; an unopenable file simply gives an empty size.
            opened = OpenRegularQFile(page.File, why);
            if (opened)
                reader = std::make_unique<QImageReader>(opened.get(), page.Format);
        }
        // Page 0 is the reader's current image, so jumpToImage is called only for later pages. A
        // missing page gives an empty size.
        if (!reader || (page.Page > 0 && !reader->jumpToImage(page.Page)))
            return {};
        return SizeOf(reader->size());
    };
    for (const TPicturePage& page : pages_) {
        const TFrameSize size = headerSize(page);
        // The first page sets size_ and must be readable. A later page with an unreadable header
        // (Width 0) passes here; Next skips it at play time.
        if (&page == &pages_.front()) {
            size_ = size;
            if (size_.Width <= 0 || size_.Height <= 0)
                FailRecording(name_, "its first picture \"" + FileName(page.File) + "\" cannot be read");
            if (!FitsRecordingBudget(size_))
                FailRecording(name_, TooLargeText(size_));
        } else if (size.Width > 0 && size != size_) {
            // Within the first file the message names the page, 1-based, so Page 2 reads "page 3".
            // Otherwise it names the picture file.
            const std::string where = pages_.front().File == page.File ? "page " + std::to_string(page.Page + 1)
                                                                       : "picture \"" + FileName(page.File) + "\"";
            FailRecording(name_,
                          where + " is " + SizeText(size) + ", but the recording begins at " + SizeText(size_) +
                              "; all pictures must have one size");
        }
    }
}

TPictureSeriesReader::~TPictureSeriesReader() = default;

void TPictureSeriesReader::Rewind()
{
    next_ = 0;
    skipped_ = 0;
}

// Every picture is read on its own: the series can start anywhere.
void TPictureSeriesReader::Seek(int32_t number)
{
    Rewind();
    // Numbers are 1-based, like the ones Next returns. A number of 1 or less gives index 0, 5
    // gives 4, and a number beyond Count gives pages_.size(), so Next returns 0.
    next_ = std::min(size_t(std::max(number, 1) - 1), pages_.size());
}

int32_t TPictureSeriesReader::Next(uint8_t* frame)
{
    while (next_ < pages_.size()) {
        // next_ already points past this page, so an unreadable page is never retried.
        const size_t number = ++next_;
        const std::optional<QImage> image = ReadPage(pages_[number - 1]);
        if (!image) {
            // Unreadable pages are counted and passed over, so the caller gets the next readable
            // one.
            ++skipped_;
            continue;
        }
        // The headers checked at construction may not match what is read now, for example if the
        // file changed, so the decoded size is checked again.
        if (SizeOf(image->size()) != size_)
            FailRecording(name_,
                          "picture " + std::to_string(number) + " is " + SizeText(SizeOf(image->size())) +
                              ", but the recording begins at " + SizeText(size_));
        Convert(*image, frame);
        return int32_t(number);
    }
    // Returns 0 once the series is exhausted.
    return 0;
}

// Each page is read by a reader of its own: Qt's TIFF reader does not read
// page after page reliably. A BMP file is checked before Qt reads it, since Qt
// hands back unset pixels for some damaged ones.
std::optional<QImage> TPictureSeriesReader::ReadPage(const TPicturePage& page)
{
    std::string why;
    const std::unique_ptr<QFile> opened = OpenRegularQFile(page.File, why);
    if (!opened)
        return std::nullopt;
    QFile& file = *opened;
    QImage image;
    // peek does not move the read position. The whole file is read, so check_ sees every byte and
    // Qt decodes from memory.
    if (file.peek(2) == "BM") {
        const QByteArray bytes = file.readAll();
        // A non-empty text from check_ refuses the file.
        if (check_ && !check_(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size())).empty())
            return std::nullopt;
        image = QImage::fromData(bytes, "BMP");
    } else {
        QImageReader reader(&file, page.Format);
        if (page.Page > 0 && !reader.jumpToImage(page.Page))
            return std::nullopt;
        image = reader.read();
    }
    if (image.isNull())
        return std::nullopt;
    return image;
}

void TPictureSeriesReader::Convert(const QImage& image, uint8_t* frame)
{
    const ptrdiff_t stride = image.bytesPerLine();
    // Cleared on every frame, so an 8-bit frame leaves Deep empty.
    deep_.Clear();
    switch (image.format()) {
    case QImage::Format_Grayscale16:
    case QImage::Format_RGBX64:
    case QImage::Format_RGBA64:
    case QImage::Format_RGBA64_Premultiplied: {
        const TSampleLayout layout = image.format() == QImage::Format_Grayscale16 ? kGrey : TSampleLayout{4, 0, 1, 2};
        deep_.Keep(image.constBits(), stride, layout, false, size_);
        // The shift is set by the largest sample of the first 16-bit frame and then kept, Rewind
        // included, so every frame is reduced the same way.
        if (!shift_)
            shift_ = ShiftFor16Bit(LargestSample16(image.constBits(), stride, layout, false, size_));
        Samples16ToFrame(image.constBits(), stride, layout, false, *shift_, size_, frame);
        return;
    }
    case QImage::Format_Grayscale8: Samples8ToFrame(image.constBits(), stride, kGrey, size_, frame); return;
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied: Samples8ToFrame(image.constBits(), stride, kBgrx, size_, frame); return;
    case QImage::Format_RGB888: Samples8ToFrame(image.constBits(), stride, kRgb, size_, frame); return;
    case QImage::Format_BGR888: Samples8ToFrame(image.constBits(), stride, kBgr, size_, frame); return;
    default: {
        // Any other format is converted to RGB32 and then takes the 32-bit path.
        const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
        Samples8ToFrame(rgb.constBits(), rgb.bytesPerLine(), kBgrx, size_, frame);
        return;
    }
    }
}

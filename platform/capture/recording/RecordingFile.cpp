#include "platform/capture/recording/RecordingFile.h"

#include "platform/capture/recording/TPictureSeriesReader.h"
#include "platform/capture/recording/TVideoReader.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>

#include <algorithm>
#include <cctype>
#include <string_view>

extern "C" {
#include <libavutil/log.h>
}

namespace {

bool IsDigit(char c)
{
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

std::vector<TPicturePage> FolderPages(const QString& folder)
{
    const QStringList filters = {"*.bmp", "*.png", "*.tif", "*.tiff"};
    // Name filters match regardless of letter case.
    const QFileInfoList entries = QDir(folder).entryInfoList(filters, QDir::Files);
    std::vector<TPicturePage> pages;
    for (const QFileInfo& entry : entries)
        pages.push_back({entry.filePath(), 0});
    std::sort(pages.begin(), pages.end(), [](const TPicturePage& a, const TPicturePage& b) {
        return NaturalLess(QFileInfo(a.File).fileName().toStdString(), QFileInfo(b.File).fileName().toStdString());
    });
    return pages;
}

std::vector<TPicturePage> TiffPages(const QString& file)
{
    QImageReader reader(file);
    std::vector<TPicturePage> pages;
    for (int page = 0; page < reader.imageCount(); ++page)
        pages.push_back({file, page, "tiff"});
    return pages;
}

}  // namespace

bool NaturalLess(const std::string& a, const std::string& b)
{
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (IsDigit(a[i]) && IsDigit(b[j])) {
            size_t iEnd = i, jEnd = j;
            while (iEnd < a.size() && IsDigit(a[iEnd]))
                ++iEnd;
            while (jEnd < b.size() && IsDigit(b[jEnd]))
                ++jEnd;
            // Compared by value: leading zeros dropped, then the longer is larger.
            size_t iStart = i, jStart = j;
            while (iStart + 1 < iEnd && a[iStart] == '0')
                ++iStart;
            while (jStart + 1 < jEnd && b[jStart] == '0')
                ++jStart;
            const std::string_view x(a.data() + iStart, iEnd - iStart), y(b.data() + jStart, jEnd - jStart);
            if (x.size() != y.size())
                return x.size() < y.size();
            if (x != y)
                return x < y;
            i = iEnd;
            j = jEnd;
            continue;
        }
        if (a[i] != b[j])
            return a[i] < b[j];
        ++i;
        ++j;
    }
    if (a.size() - i != b.size() - j)
        return a.size() - i < b.size() - j;
    return a < b;  // equal in value ("01" and "1"): a fixed order all the same
}

bool IsRecording(const std::string& fileName)
{
    const QString path = QString::fromStdString(fileName);
    const QFileInfo info(path);
    if (info.isDir())
        return true;
    if (!info.isFile())
        return false;
    if (HasVideoName(fileName))
        return true;
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    if (reader.canRead())
        return reader.format() == "tiff" && reader.imageCount() > 1;
    av_log_set_level(AV_LOG_QUIET);
    return LooksLikeVideo(fileName);
}

std::unique_ptr<TFrameReader> OpenRecording(const std::string& fileName, TPictureCheck check)
{
    // Damaged frames are counted and reported once, not logged one by one.
    av_log_set_level(AV_LOG_QUIET);
    const QString path = QString::fromStdString(fileName);
    if (QFileInfo(path).isDir())
        return std::make_unique<TPictureSeriesReader>(fileName, FolderPages(path), check);
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    if (reader.canRead() && reader.format() == "tiff")
        return std::make_unique<TPictureSeriesReader>(fileName, TiffPages(path), check);
    return std::make_unique<TVideoReader>(fileName);
}

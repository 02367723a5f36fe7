// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/capture/recording/RecordingFile.h"

#include "platform/capture/recording/RecordingErrors.h"
#include "platform/capture/recording/RegularFile.h"
#include "platform/capture/recording/TPictureSeriesReader.h"
#include "platform/capture/recording/TVideoReader.h"

#include <QImageReader>

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <string_view>

namespace fs = std::filesystem;

namespace {

enum class TRecordingKind { None, Folder, TiffStack, Video };

bool IsDigit(char c)
{
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

std::string LowerCase(std::string text)
{
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The picture files of a folder (any letter case of .bmp, .png, .tif, .tiff),
// in natural order of their names, kept as the bytes the system gives.
std::vector<TPicturePage> FolderPages(const std::string& folder)
{
    static constexpr std::array<std::string_view, 4> kSuffixes = {".bmp", ".png", ".tif", ".tiff"};
    std::vector<TPicturePage> pages;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        const std::string suffix = LowerCase(entry.path().extension().string());
        std::error_code ignored;
        if (entry.is_regular_file(ignored) && std::find(kSuffixes.begin(), kSuffixes.end(), suffix) != kSuffixes.end())
            pages.push_back({entry.path().string(), 0});
    }
    std::sort(pages.begin(), pages.end(), [](const TPicturePage& a, const TPicturePage& b) {
        return NaturalLess(fs::path(a.File).filename().string(), fs::path(b.File).filename().string());
    });
    return pages;
}

// How many pages Qt finds in the TIFF file `file`; 0 when it is no TIFF file.
int TiffPageCount(const std::string& file)
{
    std::string why;
    const std::unique_ptr<QFile> opened = OpenRegularQFile(file, why);
    if (!opened)
        return 0;
    QImageReader reader(opened.get());
    reader.setDecideFormatFromContent(true);
    return reader.canRead() && reader.format() == "tiff" ? std::max(reader.imageCount(), 0) : 0;
}

// The one place that decides which reader plays a file: a folder of pictures,
// a TIFF file of more than one page, or a video (by its name, else by what
// libavformat finds in it). A pipe or device is none of them.
TRecordingKind KindOf(const std::string& fileName, int* tiffPages)
{
    std::error_code error;
    const fs::file_status status = fs::status(fileName, error);
    if (fs::is_directory(status))
        return TRecordingKind::Folder;
    if (!fs::is_regular_file(status))
        return TRecordingKind::None;
    if (HasVideoName(fileName))
        return TRecordingKind::Video;
    const int pages = TiffPageCount(fileName);
    if (tiffPages != nullptr)
        *tiffPages = pages;
    if (pages > 1)
        return TRecordingKind::TiffStack;
    if (pages == 0 && LooksLikeVideo(fileName))
        return TRecordingKind::Video;
    return TRecordingKind::None;
}

}  // namespace

// By hand rather than QCollator: QCollator's numeric mode depends on the locale.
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
    return KindOf(fileName, nullptr) != TRecordingKind::None;
}

std::unique_ptr<TFrameReader> OpenRecording(const std::string& fileName, TPictureCheck check)
{
    int tiffPages = 0;
    switch (KindOf(fileName, &tiffPages)) {
    case TRecordingKind::Folder: return std::make_unique<TPictureSeriesReader>(fileName, FolderPages(fileName), check);
    case TRecordingKind::TiffStack: {
        std::vector<TPicturePage> pages;
        for (int page = 0; page < tiffPages; ++page)
            pages.push_back({fileName, page, "tiff"});
        return std::make_unique<TPictureSeriesReader>(fileName, std::move(pages), check);
    }
    case TRecordingKind::Video: return std::make_unique<TVideoReader>(fileName);
    case TRecordingKind::None: break;
    }
    std::string why = "it is not a recording";
    std::error_code error;
    if (!fs::exists(fileName, error))
        why = "it is not found";
    else if (!fs::is_regular_file(fs::status(fileName, error)))
        why = "it is no regular file (a pipe or a device cannot be played)";
    FailRecording(fileName, why);
}

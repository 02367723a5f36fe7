// SPDX-License-Identifier: GPL-3.0-or-later
#include "video/TestFileDescription.h"

#include <filesystem>
#include <stdexcept>

#include <QDir>
#include <QFile>

#include "platform/capture/recording/RecordingFile.h"
#include "settings/ProgramFile.h"
#include "video/BmpCheck.h"
#include "video/TestFileLookup.h"
#include "video/TestImageFile.h"

namespace fs = std::filesystem;

namespace {

// "1 кадр", "3 кадра", "250 кадров".
QString Frames(int32_t count)
{
    const int32_t ones = count % 10, tens = count % 100;
    const char* word = ones == 1 && tens != 11               ? "кадр"
        : ones >= 2 && ones <= 4 && (tens < 12 || tens > 14) ? "кадра"
                                                             : "кадров";
    return QString("%1 %2").arg(count).arg(word);
}

QString Describe(const std::string& path)
{
    if (IsRecording(path)) {
        try {
            return "запись, " + Frames(OpenRecording(path, &CheckBmpData)->Count());
        } catch (const std::runtime_error&) {
            return "запись, не читается";
        }
    }
    try {
        TBitmap picture;
        ReadTestImage(path, picture);
        return QString("рисунок %1 x %2").arg(picture.Width()).arg(picture.Height());
    } catch (const std::runtime_error&) {
        return "не рисунок и не запись";
    }
}

QString FirstExistingFolder(const std::vector<std::string>& folders)
{
    std::error_code error;
    for (const std::string& folder : folders)
        if (fs::is_directory(folder, error))
            return QFile::decodeName(folder.c_str());
    return QDir::currentPath();
}

}  // namespace

TTestFileFacts DescribeTestFile(const std::string& name, const std::vector<std::string>& dataFolders)
{
    const std::string path = FindTestFile(name, dataFolders);
    std::error_code error;
    if (path.empty() || !fs::exists(path, error))
        return {{}, FirstExistingFolder(dataFolders), "не найден"};
    const fs::path found = fs::absolute(path, error).lexically_normal();
    return {QFile::decodeName(found.c_str()), QFile::decodeName(found.parent_path().c_str()), Describe(path)};
}

TTestFileFacts DescribeTestFileOfThisProgram(const QString& name)
{
    return DescribeTestFile(QFile::encodeName(name).toStdString(), DataFoldersOf(RunningProgramPath()));
}

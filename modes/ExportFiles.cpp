// SPDX-License-Identifier: GPL-3.0-or-later
#include "modes/ExportFiles.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/profile/ReplaceFilesTogether.h"

namespace {

std::string Reason(int error)
{
    switch (error) {
    case ENOSPC:
    case EDQUOT: return "на диске нет места";
    case EACCES:
    case EPERM:
    case EROFS: return "нет прав на запись";
    case ENOENT:
    case ENOTDIR: return "папки нет";
    default: return std::string("ошибка записи (") + std::strerror(error) + ")";
    }
}

}  // namespace

std::string ExportFailureText(const std::string& path, int error)
{
    return "Не удалось записать файл " + path + ": " + Reason(error) + ".";
}

QStringList ExistingFiles(const QStringList& paths)
{
    QStringList existing;
    for (const QString& path : paths) {
        std::error_code error;
        const std::filesystem::path name(QFile::encodeName(path).toStdString());
        if (std::filesystem::exists(std::filesystem::symlink_status(name, error)))
            existing << path;
    }
    return existing;
}

QString ExportBaseName(const QString& recording)
{
    if (recording.isEmpty())
        return {};
    const QFileInfo file(recording);
    return file.isDir() ? file.fileName() : file.completeBaseName();
}

QString SuggestedExportBase(const QString& recording, const QDateTime& now, const QString& folder)
{
    const QString name = ExportBaseName(recording);
    if (name.isEmpty())
        return QDir(folder).filePath("korvan-" + now.toString("yyyy-MM-dd-HHmm"));
    const QFileInfo beside(QFileInfo(recording).absolutePath());
    return QDir(beside.isWritable() ? beside.absoluteFilePath() : folder).filePath(name);
}

QStringList ExportPaths(const QString& base, const std::vector<TExportFile>& files)
{
    QStringList paths;
    for (const TExportFile& file : files)
        paths << base + QString::fromStdString(file.Suffix);
    return paths;
}

void WriteExportFiles(const QStringList& paths, const std::vector<TExportFile>& files)
{
    std::vector<TFileToWrite> set;
    for (std::size_t i = 0; i < files.size(); ++i)
        set.push_back({QFile::encodeName(paths[qsizetype(i)]).toStdString(), files[i].Contents});
    const TFileSetOutcome outcome = ReplaceFilesTogether(set);
    if (outcome.Error == 0)
        return;
    std::string message = ExportFailureText(paths[qsizetype(outcome.Failed)].toStdString(), outcome.Error);
    if (outcome.Committed > 0)
        message += " Записаны: " + paths.first(qsizetype(outcome.Committed)).join(", ").toStdString() + ".";
    throw std::runtime_error(message);
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ExportFiles.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Maps errno values to short reasons in the user's words; any other code falls back to a general
// write error with the system's strerror text.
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
        // symlink_status does not follow links, so a dangling link counts as existing; on an error
        // its status is unknown, exists gives false and the path is left out.
        if (std::filesystem::exists(std::filesystem::symlink_status(name, error)))
            existing << path;
    }
    return existing;
}

QString SuggestedExportBase(const QString& recording, const QDateTime& now, const QString& folder)
{
    const QFileInfo file(recording);
    // A folder of pictures keeps its whole name; a file loses only its last ending, so a.b.mkv
    // gives a.b.
    const QString name = file.isDir() ? file.fileName() : file.completeBaseName();
    if (recording.isEmpty() || name.isEmpty())
        return QDir(folder).filePath("korvan-" + now.toString("yyyy-MM-dd-HHmm"));
    const QFileInfo beside(file.absolutePath());
    return QDir(beside.isWritable() ? beside.absoluteFilePath() : folder).filePath(name);
}

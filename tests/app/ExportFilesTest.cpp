// SPDX-License-Identifier: GPL-3.0-or-later
#include <cerrno>
#include <cstring>

#include <gtest/gtest.h>

#include "modes/ExportFiles.h"
#include "tests/platform/profile/TempFiles.h"

namespace {

// The failure text always names the file, then a reason chosen by errno. The two full-disk codes
// share one reason, the three permission codes share another, and the two missing-folder codes
// share a third. Any other code, here EFBIG and EIO, falls back to a generic reason that carries
// strerror's own text in brackets.
TEST(ExportFiles, TheMessageKeepsTheSystemsReason)
{
    const std::pair<int, std::string> cases[] = {
        {ENOSPC, "на диске нет места"},
        {EDQUOT, "на диске нет места"},
        {EACCES, "нет прав на запись"},
        {EPERM, "нет прав на запись"},
        {EROFS, "нет прав на запись"},
        {ENOENT, "папки нет"},
        {ENOTDIR, "папки нет"},
        {EFBIG, std::string("ошибка записи (") + std::strerror(EFBIG) + ")"},
        {EIO, std::string("ошибка записи (") + std::strerror(EIO) + ")"},
    };
    // Streaming the errno value into the failure output shows which row broke, since several rows
    // expect the same text.
    for (const auto& [error, reason] : cases)
        EXPECT_EQ(ExportFailureText("/data/run-msd.csv", error),
                  "Не удалось записать файл /data/run-msd.csv: " + reason + ".")
            << error;
}

// The fixture gives each test a fresh temporary folder, reached through Folder and PathOf.
class ExportBase : public TTempFolderTest {};

// The export suggests the recording's name beside it, else the date in the
// folder given.
TEST_F(ExportBase, TheRecordingsNameBesideItOrTheDate)
{
    // The subfolder lets a directory, not only a file, stand as the recording.
    std::filesystem::create_directories(Folder / "frames");
    const QString folder = QString::fromStdString(PathOf(""));
    const QDateTime now(QDate(2026, 12, 17), QTime(14, 5, 59));
    // An existing file loses only its last extension, so "run.2.tif" gives "run.2". An existing
    // folder keeps its whole path. A file in a missing folder keeps its stem but moves to the
    // fallback folder "/lab". An empty name takes a name built from `now` to the minute, so
    // 14:05:59 gives 1405 and the seconds are dropped.
    const std::pair<QString, QString> cases[] = {
        {folder + "brownian.mkv", folder + "brownian"}, {folder + "run.2.tif", folder + "run.2"},
        {folder + "frames", folder + "frames"},         {"/no/such/folder/brownian.mkv", "/lab/brownian"},
        {"", "/lab/korvan-2026-12-17-1405"},
    };
    for (const auto& [recording, suggested] : cases)
        EXPECT_EQ(SuggestedExportBase(recording, now, "/lab"), suggested) << recording.toStdString();
}

}  // namespace

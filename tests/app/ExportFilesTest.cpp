// SPDX-License-Identifier: GPL-3.0-or-later
#include <cerrno>
#include <cstring>

#include <gtest/gtest.h>

#include "app/ExportFiles.h"

namespace {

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
    for (const auto& [error, reason] : cases)
        EXPECT_EQ(ExportFailureText("/data/run-msd.csv", error),
                  "Не удалось записать файл /data/run-msd.csv: " + reason + ".")
            << error;
}

}  // namespace

// SPDX-License-Identifier: GPL-3.0-or-later
#include "video/TestFileLookup.h"
#include <filesystem>

namespace fs = std::filesystem;

std::string FindTestFile(const std::string& name, const std::vector<std::string>& dataFolders)
{
    std::error_code error;
    if (name.empty() || fs::path(name).is_absolute() || fs::exists(name, error))
        return name;
    for (const std::string& folder : dataFolders) {
        const fs::path candidate = fs::path(folder) / name;
        if (fs::exists(candidate, error))
            return candidate.string();
    }
    return name;
}

std::vector<std::string> DataFoldersOf(const std::string& programPath)
{
    const fs::path besideProgram = fs::path(programPath).parent_path() / KORVAN_DATA_DIR_FROM_PROGRAM;
    return {besideProgram.lexically_normal().string(), KORVAN_DATA_DIR};
}

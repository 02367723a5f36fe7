// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/ProgramFile.h"
#include <filesystem>

std::string RunningProgramPath()
{
    std::error_code error;
    // With an error_code, read_symlink reports failure instead of throwing; any failure gives the
    // fixed relative name.
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string("korvan") : program.string();
}

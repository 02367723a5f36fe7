#include "settings/IniPathRule.h"
#include <filesystem>

namespace fs = std::filesystem;

std::string IniPathForProgram(const std::string& programPath)
{
    return fs::path(programPath).replace_extension(".ini").string();
}

std::string IniPathForThisProgram()
{
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    // Without /proc, fall back to the program's name in the working folder.
    return IniPathForProgram(error ? std::string("korvan") : program.string());
}

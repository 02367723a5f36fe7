// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/IniPathRule.h"
#include "settings/ProgramFile.h"
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string Environment(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

bool IsAbsolute(const std::string& path)
{
    return !path.empty() && path.front() == '/';
}

// $HOME when it is an absolute path, else the user database's entry, else
// nothing (the settings then stay beside the program). Written out rather than
// taken from QStandardPaths, which accepts a relative $HOME as it is and falls
// back to the root folder without one: the settings file must never land in
// the current folder or in a folder shared by all users.
std::string HomeFolder()
{
    std::string home = Environment("HOME");
    if (IsAbsolute(home))
        return home;
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        IsAbsolute(found->pw_dir))
        return found->pw_dir;
    return {};
}

std::string FolderOf(const std::string& file)
{
    const fs::path folder = fs::path(file).parent_path();
    return folder.empty() ? std::string(".") : folder.string();
}

}  // namespace

std::string IniPathForProgram(const std::string& programPath)
{
    return fs::path(programPath).replace_extension(".ini").string();
}

bool IsFolderWritable(const std::string& folder)
{
    // Creating a file takes both writing and searching the folder.
    return ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

std::string ChooseIniPath(const TIniPlace& place, const TFolderWritable& writable)
{
    if (!place.RequestedPath.empty()) {
        std::error_code error;
        const fs::path absolute = fs::absolute(place.RequestedPath, error);
        return error ? place.RequestedPath : absolute.string();
    }
    const std::string beside = IniPathForProgram(place.ProgramPath);
    std::error_code error;
    // Any entry at that name counts, a dangling link included: it is the user's.
    if (fs::exists(fs::symlink_status(beside, error)) || writable(FolderOf(beside)))
        return beside;
    fs::path config;
    if (IsAbsolute(place.ConfigHome))
        config = place.ConfigHome;
    else if (IsAbsolute(place.Home))
        config = fs::path(place.Home) / ".config";
    else
        return beside;
    return (config / "korvan" / "korvan.ini").string();
}

TIniPlace ThisProgramsIniPlace(const std::string& requestedPath)
{
    return {RunningProgramPath(), requestedPath, Environment("XDG_CONFIG_HOME"), HomeFolder()};
}

std::string IniPathForThisProgram(const std::string& requestedPath)
{
    return ChooseIniPath(ThisProgramsIniPlace(requestedPath));
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/profile/CreateMissingFolders.h"
#include <cerrno>
#include <filesystem>
#include <sys/stat.h>

namespace {

// stat follows symbolic links, so a link to a folder counts as a folder; any stat failure reads as
// no folder.
bool IsFolder(const std::filesystem::path& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

bool CreateMissingFolders(const std::string& folder, mode_t mode)
{
    if (folder.empty())
        return false;
    if (IsFolder(folder))
        return true;
    std::filesystem::path partial;
    // Walks the path one name at a time: "/a/b/" yields "/", "a", "b" and an empty last part,
    // which is skipped below.
    for (const std::filesystem::path& part : std::filesystem::path(folder)) {
        partial /= part;
        if (part.empty() || part == "/" || IsFolder(partial))
            continue;
        // Another process may make the same folder at the same time.
        if (::mkdir(partial.c_str(), mode) != 0 && !(errno == EEXIST && IsFolder(partial)))
            return false;
    }
    return IsFolder(folder);
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/profile/FollowSymlinks.h"
#include <cerrno>
#include <sys/stat.h>

namespace fs = std::filesystem;

std::optional<fs::path> FollowSymlinks(fs::path path)
{
    constexpr int MaxHops = 40;  // the kernel's own limit
    for (int hop = 0; hop < MaxHops; ++hop) {
        struct stat info {};
        // A missing end of the chain is no error: that path is returned so the file can be created
        // there.
        if (::lstat(path.c_str(), &info) != 0)
            return errno == ENOENT ? std::optional(path) : std::nullopt;
        if (!S_ISLNK(info.st_mode))
            return path;
        std::error_code error;
        const fs::path target = fs::read_symlink(path, error);
        if (error) {
            errno = error.value();
            return std::nullopt;
        }
        // A relative target is taken from the link's folder: link "dir/cfg" pointing to "../x"
        // continues at "dir/../x".
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    errno = ELOOP;
    return std::nullopt;
}

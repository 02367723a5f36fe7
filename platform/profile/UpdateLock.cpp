// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/profile/UpdateLock.h"
#include "platform/profile/FollowSymlinks.h"
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>

TUpdateLock::TUpdateLock(const std::string& path)
{
    const std::optional<std::filesystem::path> target = FollowSymlinks(path);
    if (!target || target->filename().empty())
        return;
    std::string name(1, '.');
    name += target->filename().string();
    name += ".lock";
    std::filesystem::path lockPath = *target;
    lockPath.replace_filename(name);
    // Read access is enough for a lock; O_NONBLOCK keeps a FIFO at the name from blocking the open.
    File = TFileDescriptor(
        ::open(lockPath.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666));
    if (!File.IsOpen())
        return;
    int result = 0;
    while ((result = ::flock(File.Get(), LOCK_EX)) != 0 && errno == EINTR) {}
    Locked = result == 0;
}

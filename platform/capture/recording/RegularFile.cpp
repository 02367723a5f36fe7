// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/capture/recording/RegularFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int OpenRegularFile(const std::string& name, std::string& why)
{
    // O_NONBLOCK: opening a FIFO would otherwise wait for a writer.
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    // ENOENT and ENOTDIR both mean some part of the path does not exist; every other errno is
    // reported with its text.
    if (fd < 0) {
        why = errno == ENOENT || errno == ENOTDIR ? "it is not found"
                                                  : std::string("it cannot be opened (") + std::strerror(errno) + ")";
        return -1;
    }
    struct stat info {};
    // fstat checks the descriptor that was actually opened, so the name cannot be swapped between
    // the check and the read. A file that is not regular is closed before returning.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        why = "it is no regular file (a pipe or a device cannot be played)";
        return -1;
    }
    return fd;
}

std::unique_ptr<QFile> OpenRegularQFile(const std::string& name, std::string& why)
{
    const int fd = OpenRegularFile(name, why);
    if (fd < 0)
        return nullptr;
    auto file = std::make_unique<QFile>();
    // On success AutoCloseHandle makes the QFile close the descriptor. When open fails, it is
    // closed here.
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        why = "it cannot be opened (" + file->errorString().toStdString() + ")";
        return nullptr;
    }
    return file;
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/profile/ReadRegularFile.h"
#include "platform/profile/FileDescriptor.h"
#include <algorithm>
#include <cerrno>
#include <fcntl.h>

TFileContents ReadRegularFile(const std::string& path, std::size_t maxSize)
{
    TFileContents result;
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
    TFileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!file.IsOpen()) {
        result.State = (errno == ENOENT || errno == ENOTDIR) ? TFileState::Missing : TFileState::Unreadable;
        return result;
    }
    struct stat info {};
    if (::fstat(file.Get(), &info) != 0) {
        result.State = TFileState::Unreadable;
        return result;
    }
    result.Stamp = FileStampOf(info);
    // Set here so every early return below reports Unreadable while keeping the stamp.
    result.State = TFileState::Unreadable;
    if (!S_ISREG(info.st_mode) || static_cast<uint64_t>(info.st_size) > maxSize)
        return result;

    // The file may grow while we read; one byte past the limit is enough to know.
    std::string text(static_cast<std::size_t>(info.st_size) + 1, '\0');
    std::size_t length = 0;
    for (;;) {
        // The buffer is full: for a 10-byte file it holds 11 bytes, grows by doubling to at most
        // maxSize + 1, and filling that size proves the file too large.
        if (length == text.size()) {
            if (text.size() > maxSize)
                return result;
            text.resize(std::min(text.size() * 2, maxSize + 1));
        }
        const ssize_t got = ::read(file.Get(), text.data() + length, text.size() - length);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return result;
        // A read of 0 is the end of the file.
        if (got == 0)
            break;
        length += static_cast<std::size_t>(got);
    }
    // Cuts to the bytes actually read, as the file may have shrunk since fstat.
    text.resize(length);
    result.Text = std::move(text);
    result.State = TFileState::Read;
    return result;
}

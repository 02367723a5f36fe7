// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <unistd.h>
#include <utility>

// Closes a POSIX file descriptor when it goes out of scope.
class TFileDescriptor {
public:
    TFileDescriptor() = default;
    // Takes ownership of fd; a negative value means nothing is held, so -1 from a failed open can
    // be passed in directly.
    explicit TFileDescriptor(int fd) : Fd(fd) {}
    ~TFileDescriptor()
    {
        if (Fd >= 0)
            ::close(Fd);
    }
    TFileDescriptor(const TFileDescriptor&) = delete;
    TFileDescriptor& operator=(const TFileDescriptor&) = delete;
    // The source is left at -1, so only one object ever closes the descriptor.
    TFileDescriptor(TFileDescriptor&& other) noexcept : Fd(std::exchange(other.Fd, -1)) {}
    TFileDescriptor& operator=(TFileDescriptor&& other) noexcept
    {
        // A self-move is skipped; otherwise the descriptor would be closed while still being kept.
        if (this != &other) {
            if (Fd >= 0)
                ::close(Fd);
            Fd = std::exchange(other.Fd, -1);
        }
        return *this;
    }

    int Get() const { return Fd; }
    bool IsOpen() const { return Fd >= 0; }

private:
    int Fd = -1;
};

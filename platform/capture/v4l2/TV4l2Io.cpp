// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/capture/v4l2/TV4l2Io.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace {
class TSystemV4l2Io final : public TV4l2Io {
public:
    int Open(const std::string& path, int flags) override { return ::open(path.c_str(), flags); }
    int Close(int fd) override { return ::close(fd); }
    int Ioctl(int fd, unsigned long request, void* argument) override { return ::ioctl(fd, request, argument); }
    void* Mmap(size_t length, int protection, int flags, int fd, off_t offset) override
    {
        return ::mmap(nullptr, length, protection, flags, fd, offset);
    }
    int Munmap(void* address, size_t length) override { return ::munmap(address, length); }
    int Poll(pollfd* fds, nfds_t count, int timeoutMs) override { return ::poll(fds, count, timeoutMs); }
    std::vector<std::string> VideoNodes() override
    {
        std::vector<std::string> nodes;
        std::error_code error;
        std::filesystem::directory_iterator entry("/dev", error);
        for (; !error && entry != std::filesystem::directory_iterator(); entry.increment(error))
            if (entry->path().filename().string().starts_with("video"))
                nodes.push_back(entry->path().string());
        return nodes;
    }
};
}  // namespace

std::shared_ptr<TV4l2Io> SystemV4l2Io()
{
    static const std::shared_ptr<TV4l2Io> io = std::make_shared<TSystemV4l2Io>();
    return io;
}

int V4l2Ioctl(TV4l2Io& io, int fd, unsigned long request, void* argument)
{
    for (;;) {
        if (io.Ioctl(fd, request, argument) == 0)
            return 0;
        const int error = errno;
        if (error != EINTR)
            return error != 0 ? error : EIO;
    }
}

TV4l2Node::TV4l2Node(std::shared_ptr<TV4l2Io> io, int fd) : io_(std::move(io)), fd_(fd) {}

TV4l2Node::~TV4l2Node()
{
    io_->Close(fd_);
}

std::unique_ptr<TV4l2Node> TV4l2Node::Open(std::shared_ptr<TV4l2Io> io, const std::string& path)
{
    // Non-blocking: a frame that is not ready gives EAGAIN instead of a wait.
    const int fd = io->Open(path, O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    return std::make_unique<TV4l2Node>(std::move(io), fd);
}

int TV4l2Node::Ioctl(unsigned long request, void* argument) const
{
    return V4l2Ioctl(*io_, fd_, request, argument);
}

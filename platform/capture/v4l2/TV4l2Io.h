// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <poll.h>
#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

// The calls the V4L2 backend makes to device nodes, so that tests can put a fake
// device behind it. Each behaves like the system call of its name: on failure -1
// (MAP_FAILED for Mmap) with errno set.
class TV4l2Io {
public:
    virtual ~TV4l2Io() = default;
    virtual int Open(const std::string& path, int flags) = 0;
    virtual int Close(int fd) = 0;
    virtual int Ioctl(int fd, unsigned long request, void* argument) = 0;
    virtual void* Mmap(size_t length, int protection, int flags, int fd, off_t offset) = 0;
    virtual int Munmap(void* address, size_t length) = 0;
    virtual int Poll(pollfd* fds, nfds_t count, int timeoutMs) = 0;
    // The paths of the video device nodes present (/dev/video<N>), in any order.
    virtual std::vector<std::string> VideoNodes() = 0;
};

// The real device nodes.
std::shared_ptr<TV4l2Io> SystemV4l2Io();

// One ioctl: 0 on success, else the error number. Interrupted calls are repeated.
int V4l2Ioctl(TV4l2Io& io, int fd, unsigned long request, void* argument);

// An open device node, closed with the object.
class TV4l2Node {
public:
    TV4l2Node(std::shared_ptr<TV4l2Io> io, int fd);
    ~TV4l2Node();
    TV4l2Node(const TV4l2Node&) = delete;
    TV4l2Node& operator=(const TV4l2Node&) = delete;

    // Empty when the node cannot be opened.
    static std::unique_ptr<TV4l2Node> Open(std::shared_ptr<TV4l2Io> io, const std::string& path);

    TV4l2Io& Io() const { return *io_; }
    int Fd() const { return fd_; }
    // 0 or the error number.
    int Ioctl(unsigned long request, void* argument) const;

private:
    std::shared_ptr<TV4l2Io> io_;
    int fd_;
};

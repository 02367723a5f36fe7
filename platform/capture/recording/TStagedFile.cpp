// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/capture/recording/TStagedFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

namespace {
// Writes through the cache go in pieces of this many bytes at most: the kernel
// takes a larger one at a far higher cost per byte (a 1 MiB write measured
// five to ten times the processor time of four of 256 KiB).
constexpr size_t kCachedPieceBytes = size_t(256) << 10;
}  // namespace

TStagedFile::~TStagedFile()
{
    if (fd_ >= 0)
        ::close(fd_);
}

int TStagedFile::Open(const std::string& name, bool direct)
{
    fd_ = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0)
        return errno;
    stage_.reset(static_cast<uint8_t*>(std::aligned_alloc(kBlockBytes, kStageBytes)));
    if (!stage_)
        throw std::bad_alloc();
    if (direct)
        SetDirect(true);
    return 0;
}

// A file system without O_DIRECT refuses the flag (EINVAL): then every write
// goes through the cache.
void TStagedFile::SetDirect(bool direct)
{
    const int flags = ::fcntl(fd_, F_GETFL);
    direct_ = flags >= 0 && ::fcntl(fd_, F_SETFL, direct ? flags | O_DIRECT : flags & ~O_DIRECT) == 0 && direct;
}

int TStagedFile::Write(const uint8_t* data, size_t size, int64_t at)
{
    if (fd_ < 0)
        return EBADF;
    if (at >= stageAt_ && at <= stageAt_ + int64_t(staged_))
        return Gather(data, size, size_t(at - stageAt_));
    // Before what is gathered (or past the end): through the cache, after the
    // gathered bytes; those the write covers change with the file.
    if (const int error = Sync())
        return error;
    if (const int error = WriteOut(data, size, at, false))
        return error;
    const int64_t from = std::max(at, stageAt_), to = std::min(at + int64_t(size), stageAt_ + int64_t(staged_));
    if (from < to)
        std::memcpy(stage_.get() + (from - stageAt_), data + (from - at), size_t(to - from));
    if (at + int64_t(size) > size_) {
        // The file grew past the gathered bytes: gathering starts again at its
        // end, where no block begins, so without O_DIRECT from now on.
        size_ = at + int64_t(size);
        if (direct_)
            SetDirect(false);
        stageAt_ = size_;
        staged_ = 0;
    }
    return 0;
}

// `offset`: where in the gathered bytes the write starts.
int TStagedFile::Gather(const uint8_t* data, size_t size, size_t offset)
{
    while (size > 0) {
        if (offset == kStageBytes) {
            if (const int error = WriteOut(stage_.get(), kStageBytes, stageAt_, direct_))
                return error;
            stageAt_ += int64_t(kStageBytes);
            staged_ = offset = 0;
        }
        const size_t count = std::min(size, kStageBytes - offset);
        std::memcpy(stage_.get() + offset, data, count);
        offset += count;
        staged_ = std::max(staged_, offset);
        size_ = std::max(size_, stageAt_ + int64_t(staged_));
        data += count;
        size -= count;
    }
    return 0;
}

int TStagedFile::Sync()
{
    if (fd_ < 0)
        return EBADF;
    const size_t whole = direct_ ? staged_ / kBlockBytes * kBlockBytes : 0;
    if (whole > 0)
        if (const int error = WriteOut(stage_.get(), whole, stageAt_, true))
            return error;
    const size_t rest = staged_ - whole;
    if (rest > 0)
        if (const int error = WriteOut(stage_.get() + whole, rest, stageAt_ + int64_t(whole), false))
            return error;
    if (!direct_) {
        stageAt_ += int64_t(staged_);
        staged_ = 0;
        return 0;
    }
    // The partial last block stays gathered, to go out whole later.
    std::memmove(stage_.get(), stage_.get() + whole, rest);
    stageAt_ += int64_t(whole);
    staged_ = rest;
    return 0;
}

// `direct` false writes through the cache even while the file is open with
// O_DIRECT. A write that O_DIRECT leaves short goes on through the cache; one
// it refuses (EINVAL) too, and then the file is no longer written past it.
int TStagedFile::WriteOut(const uint8_t* data, size_t size, int64_t at, bool direct)
{
    bool keep = direct_;  // whether O_DIRECT is on again afterwards
    if (direct_ && !direct)
        SetDirect(false);
    int error = 0;
    while (size > 0) {
        const ssize_t wrote = ::pwrite(fd_, data, direct_ ? size : std::min(size, kCachedPieceBytes), off_t(at));
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote < 0 && errno == EINVAL && direct_) {
            SetDirect(false);
            keep = false;
            continue;
        }
        if (wrote <= 0) {
            error = wrote < 0 ? errno : ENOSPC;
            break;
        }
        data += wrote;
        size -= size_t(wrote);
        at += wrote;
        if (size > 0 && direct_)
            SetDirect(false);  // the rest of a short write no longer starts on a block
    }
    if (keep && !direct_)
        SetDirect(true);
    return error;
}

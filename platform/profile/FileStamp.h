// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <sys/stat.h>

// What tells one version of a file from the next without reading it. A file
// rewritten, replaced or given other permissions changes at least one field
// (the change time moves on every write and cannot be set back by tools).
struct TFileStamp {
    uint64_t Device = 0;
    uint64_t Inode = 0;
    int64_t Size = 0;
    int64_t ModifiedSeconds = 0;
    int64_t ModifiedNanoseconds = 0;
    int64_t ChangedSeconds = 0;
    int64_t ChangedNanoseconds = 0;

    bool operator==(const TFileStamp&) const = default;
};

inline TFileStamp FileStampOf(const struct stat& info)
{
    return {static_cast<uint64_t>(info.st_dev),         static_cast<uint64_t>(info.st_ino),
            static_cast<int64_t>(info.st_size),         static_cast<int64_t>(info.st_mtim.tv_sec),
            static_cast<int64_t>(info.st_mtim.tv_nsec), static_cast<int64_t>(info.st_ctim.tv_sec),
            static_cast<int64_t>(info.st_ctim.tv_nsec)};
}

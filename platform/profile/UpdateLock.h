// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "platform/profile/FileDescriptor.h"
#include <string>

// Serialises the read-modify-write updates of one file across processes: an
// exclusive lock (flock) on ".<file name>.lock" in the folder of the file at
// the end of any links, taken by the constructor, waiting for other holders,
// and released by the destructor. Hold it around one update only: a read, the
// edit and the replace of a small file. The lock file is made when missing and
// never removed (removing it would let two writers lock two different files).
// Where it cannot be made or locked (a folder we may not write, a file system
// without locks), the update goes on unlocked, as it would anyway.
class TUpdateLock {
public:
    explicit TUpdateLock(const std::string& path);

    bool Held() const { return Locked; }

private:
    TFileDescriptor File;
    bool Locked = false;
};

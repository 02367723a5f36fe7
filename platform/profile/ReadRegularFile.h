// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "platform/profile/FileStamp.h"
#include <cstddef>
#include <optional>
#include <string>

enum class TFileState {
    Missing,  // nothing at the path (or a folder on the way is missing)
    Unreadable,  // something is there, but not a regular file we may and will read whole
    Read,
};

struct TFileContents {
    TFileState State = TFileState::Missing;
    std::optional<TFileStamp> Stamp;  // of what was found, when it could be examined
    std::string Text;  // the bytes, when State is Read
};

// Reads the regular file at path whole when it holds at most maxSize bytes.
// Never blocks on a pipe or device found at the path: those count as unreadable.
TFileContents ReadRegularFile(const std::string& path, std::size_t maxSize);

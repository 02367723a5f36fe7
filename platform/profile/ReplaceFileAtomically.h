// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "platform/profile/FileStamp.h"
#include <optional>
#include <string>
#include <string_view>

// Gives the regular file at path the new contents all at once, by one
// TFileReplacement (FileReplacement.h says which files it refuses and how).
// On failure the old file stays as it was, nothing is left behind, the result
// is empty and errno tells why; else it is the stamp of the new file.
std::optional<TFileStamp> ReplaceFileAtomically(const std::string& path, std::string_view contents);

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <filesystem>
#include <optional>

// The file a chain of symbolic links starting at path ends at (which need not
// exist yet); empty, with errno set, when the chain cannot be followed.
std::optional<std::filesystem::path> FollowSymlinks(std::filesystem::path path);

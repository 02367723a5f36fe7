// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "platform/profile/IniParser.h"
#include "platform/profile/ReadRegularFile.h"
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// Reads and writes single keys of INI files by path, section and key, like the
// classic private-profile functions (syntax in IniParser.h, edits in
// IniEditor.h). Every call sees the file as it is now; the last file read is
// kept parsed and read again only when its stamp (FileStamp.h) changes, so a
// read costs one stat. A file that is not a regular file, cannot be read or is
// larger than MaxIniFileSize reads as missing and is never written.
//
// A write is one update under the file's TUpdateLock (UpdateLock.h): read,
// edit, replace. So writers in other processes, each with a profile of its
// own, never undo each other's keys.

enum class TIniWriteResult {
    Written,
    ReadOnlyFile,  // the user made the file read-only: it stays as it is
    ReadOnlyFolder,  // the folder allows no new file, so the file cannot be replaced
    Failed,  // anything else: not a file we read, too large, a value that
             // cannot be stored, a full disk, ...
};

class TIniProfile {
public:
    // Settings files hold a few dozen keys; this bounds the time and memory
    // that a stray large file can cost.
    static constexpr std::size_t MaxIniFileSize = 1 << 20;

    // The value of section/key; empty when the file, the section or the key
    // is missing or the file cannot be read.
    std::optional<std::string> ReadString(const std::string& path, std::string_view section, std::string_view key);

    // Sets section/key to value, replacing the file atomically
    // (FileReplacement.h). Anything but Written leaves the file as it was.
    //
    // A file in a folder that allows no new file is never rewritten in place
    // either: a crash or a full disk halfway through an in-place write would
    // leave neither the old settings nor the new ones.
    TIniWriteResult WriteString(const std::string& path, std::string_view section, std::string_view key,
                                std::string_view value);

private:
    // Brings the kept copy up to date with the file at path.
    void Refresh(const std::string& path);

    std::string CachedPath;
    TFileContents Cached;
    TIniDocument CachedDocument;
};

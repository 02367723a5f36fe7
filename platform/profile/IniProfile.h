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
class TIniProfile {
public:
    // Settings files hold a few dozen keys; this bounds the time and memory
    // that a stray large file can cost.
    static constexpr std::size_t MaxIniFileSize = 1 << 20;

    // The value of section/key; empty when the file, the section or the key
    // is missing or the file cannot be read.
    std::optional<std::string> ReadString(const std::string& path, std::string_view section,
                                          std::string_view key);

    // Sets section/key to value, replacing the file atomically
    // (ReplaceFileAtomically.h). False when the file was left as it was.
    bool WriteString(const std::string& path, std::string_view section, std::string_view key,
                     std::string_view value);

private:
    // Brings the kept copy up to date with the file at path.
    void Refresh(const std::string& path);

    std::string CachedPath;
    TFileContents Cached;
    TIniDocument CachedDocument;
};

// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/profile/IniProfile.h"
#include "platform/profile/IniEditor.h"
#include "platform/profile/FileReplacement.h"
#include "platform/profile/UpdateLock.h"
#include <cerrno>
#include <sys/stat.h>

void TIniProfile::Refresh(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        // ENOTDIR (a part of the path is a file) counts as missing, as in ReadRegularFile.
        const bool missing = errno == ENOENT || errno == ENOTDIR;
        CachedPath = path;
        // With no stamp, the next call cannot match and reads the file again once stat succeeds.
        Cached = {missing ? TFileState::Missing : TFileState::Unreadable, std::nullopt, {}};
        CachedDocument = {};
        return;
    }
    const TFileStamp stamp = FileStampOf(info);
    // An unchanged stamp for the same path means the kept parse is current.
    if (path == CachedPath && Cached.Stamp == stamp)
        return;

    CachedPath = path;
    Cached = ReadRegularFile(path, MaxIniFileSize);
    if (!Cached.Stamp && Cached.State == TFileState::Unreadable)
        Cached.Stamp = stamp;  // e.g. no read permission: try again once it changes
    // Missing and unreadable files both give an empty document, so every key reads as absent.
    CachedDocument = Cached.State == TFileState::Read ? ParseIni(Cached.Text) : TIniDocument{};
}

std::optional<std::string> TIniProfile::ReadString(const std::string& path, std::string_view section,
                                                   std::string_view key)
{
    Refresh(path);
    if (const TIniKey* found = CachedDocument.FindKey(section, key))
        return found->Value;
    return std::nullopt;
}

namespace {

TIniWriteResult ResultOfFailed(const TFileReplacement& replacement, int error)
{
    // Checked first because Prepare reports a read-only file as EACCES, the same code a read-only
    // folder gives.
    if (replacement.RefusedReadOnlyFile())
        return TIniWriteResult::ReadOnlyFile;
    if (error == EACCES || error == EPERM || error == EROFS)
        return TIniWriteResult::ReadOnlyFolder;
    return TIniWriteResult::Failed;
}

}  // namespace

TIniWriteResult TIniProfile::WriteString(const std::string& path, std::string_view section, std::string_view key,
                                         std::string_view value)
{
    // Held until return, so no writer can change the file between the read below and the rename.
    const TUpdateLock lock(path);
    Refresh(path);
    // A missing file passes: its text is empty and SetIniValue builds a new one.
    if (Cached.State == TFileState::Unreadable)
        return TIniWriteResult::Failed;
    std::optional<std::string> text = SetIniValue(Cached.Text, section, key, value);
    // Checked on the edited text, so a write never leaves a file that would then read as too
    // large.
    if (!text || text->size() > MaxIniFileSize)
        return TIniWriteResult::Failed;
    TFileReplacement replacement;
    int error = replacement.Prepare(path, *text);
    if (error == 0)
        error = replacement.Commit();
    if (error != 0)
        return ResultOfFailed(replacement, error);
    // The kept copy takes the text just written with its new stamp, so the next read needs no
    // reread.
    Cached = {TFileState::Read, replacement.Stamp(), std::move(*text)};
    CachedDocument = ParseIni(Cached.Text);
    return TIniWriteResult::Written;
}

#include "platform/profile/IniProfile.h"
#include "platform/profile/IniEditor.h"
#include "platform/profile/ReplaceFileAtomically.h"
#include <cerrno>
#include <sys/stat.h>

void TIniProfile::Refresh(const std::string& path)
{
    struct stat info{};
    if (::stat(path.c_str(), &info) != 0) {
        const bool missing = errno == ENOENT || errno == ENOTDIR;
        CachedPath = path;
        Cached = {missing ? TFileState::Missing : TFileState::Unreadable, std::nullopt, {}};
        CachedDocument = {};
        return;
    }
    const TFileStamp stamp = FileStampOf(info);
    if (path == CachedPath && Cached.Stamp == stamp)
        return;

    CachedPath = path;
    Cached = ReadRegularFile(path, MaxIniFileSize);
    if (!Cached.Stamp && Cached.State == TFileState::Unreadable)
        Cached.Stamp = stamp; // e.g. no read permission: try again once it changes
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

bool TIniProfile::WriteString(const std::string& path, std::string_view section, std::string_view key,
                              std::string_view value)
{
    Refresh(path);
    if (Cached.State == TFileState::Unreadable)
        return false;
    std::optional<std::string> text = SetIniValue(Cached.Text, section, key, value);
    if (!text || text->size() > MaxIniFileSize)
        return false;
    const std::optional<TFileStamp> stamp = ReplaceFileAtomically(path, *text);
    if (!stamp)
        return false;
    Cached = {TFileState::Read, stamp, std::move(*text)};
    CachedDocument = ParseIni(Cached.Text);
    return true;
}

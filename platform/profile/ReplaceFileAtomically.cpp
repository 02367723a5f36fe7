// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/profile/ReplaceFileAtomically.h"
#include "platform/profile/FileReplacement.h"
#include <cerrno>

std::optional<TFileStamp> ReplaceFileAtomically(const std::string& path, std::string_view contents)
{
    TFileReplacement replacement;
    int error = replacement.Prepare(path, contents);
    if (error == 0)
        error = replacement.Commit();
    if (error != 0) {
        errno = error;
        return std::nullopt;
    }
    return replacement.Stamp();
}

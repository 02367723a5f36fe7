// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/profile/ReplaceFilesTogether.h"
#include "platform/profile/FileReplacement.h"

TFileSetOutcome ReplaceFilesTogether(const std::vector<TFileToWrite>& files)
{
    std::vector<TFileReplacement> prepared(files.size());
    for (std::size_t i = 0; i < files.size(); ++i)
        if (const int error = prepared[i].Prepare(files[i].Path, files[i].Contents))
            return {error, i, 0};
    for (std::size_t i = 0; i < files.size(); ++i)
        if (const int error = prepared[i].Commit())
            return {error, i, i};
    return {0, 0, files.size()};
}

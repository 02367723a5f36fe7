// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct TFileToWrite {
    std::string Path;
    std::string_view Contents;
};

struct TFileSetOutcome {
    int Error = 0;  // 0, or the errno of the first file that failed
    std::size_t Failed = 0;  // that file's index
    std::size_t Committed = 0;  // how many files took their new contents
};

// Writes a set of files all or none: every new version is written and flushed
// beside its file first (FileReplacement.h), and only when all are ready are
// they renamed into place, in order. A failure while writing leaves every file
// as it was and no temporary file behind. Only a rename failing after all were
// written (which the same folder all but rules out) can leave the files before
// it replaced: Committed tells how many.
TFileSetOutcome ReplaceFilesTogether(const std::vector<TFileToWrite>& files);

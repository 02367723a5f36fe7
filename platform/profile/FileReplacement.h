// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "platform/profile/FileDescriptor.h"
#include "platform/profile/FileStamp.h"
#include <filesystem>
#include <string>
#include <string_view>

// A new version of a regular file, written and flushed to disk under a
// temporary name in the file's folder (with the old file's permissions), that
// takes the file's place by one rename when committed. Dropped uncommitted, it
// removes its temporary file and the file stays as it was.
//
// A symbolic link at the path is followed and its target replaced, so the link
// stays a link; a missing file is created. A file that its owner made
// read-only (no write permission for anybody, or none for this process) is
// never replaced: the rename would need only the folder's permission, but the
// user said no. Temporary files are named ".<file name>.<12 hex digits>" and
// locked (flock) while they exist; those left by a writer that died before its
// rename are removed by the next writer of the same file, never one that a
// running writer still holds.
class TFileReplacement {
public:
    TFileReplacement() = default;
    ~TFileReplacement();
    TFileReplacement(TFileReplacement&& other) noexcept;
    TFileReplacement& operator=(TFileReplacement&& other) noexcept;
    TFileReplacement(const TFileReplacement&) = delete;
    TFileReplacement& operator=(const TFileReplacement&) = delete;

    // Writes the new contents for the file at path. Returns 0, or the errno of
    // what failed (EACCES for a read-only file, EISDIR for a folder or a path
    // ending in "/", EINVAL for another kind of file); after a failure nothing
    // is left behind.
    int Prepare(const std::string& path, std::string_view contents);

    // Moves the prepared version into place. Returns 0, or the errno of the
    // rename, after which the old file stays and the temporary file is gone.
    int Commit();

    // The file that is replaced (the end of any links).
    const std::filesystem::path& Target() const { return TargetPath; }
    // The stamp of the new file once committed.
    const TFileStamp& Stamp() const { return NewStamp; }
    // The last Prepare failed because the file is read-only (not because of
    // its folder or the disk).
    bool RefusedReadOnlyFile() const { return ReadOnlyTarget; }

private:
    int Fail(int error);
    void Discard();

    std::filesystem::path TargetPath;
    std::filesystem::path TempPath;
    TFileDescriptor File;
    TFileStamp NewStamp;
    bool ReadOnlyTarget = false;
};

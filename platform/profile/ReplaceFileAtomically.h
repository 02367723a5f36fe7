#pragma once
#include "platform/profile/FileStamp.h"
#include <optional>
#include <string>
#include <string_view>

// Gives the regular file at path the new contents all at once: they go to a
// temporary file in the same folder (with the old file's permissions), which is
// flushed to disk and renamed over the old one. A symbolic link at path is
// followed and its target replaced, so the link stays a link. A missing file is
// created. On any failure the old file stays as it was and the temporary file
// is removed; the result is then empty, else the stamp of the new file.
// A writer killed before its rename leaves its temporary file behind; every
// write removes those of earlier writers to the same file, never one that a
// running writer still holds.
std::optional<TFileStamp> ReplaceFileAtomically(const std::string& path, std::string_view contents);

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>
#include <sys/types.h>

// Creates every missing folder on the way to and including `folder`, each with
// the given permissions (less the umask), like `mkdir -p -m`. True when the
// folder exists afterwards; folders made before a failure stay.
bool CreateMissingFolders(const std::string& folder, mode_t mode);

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>

#include <QStringList>

// The message of an export file that could not be written: its path and what
// the system said (errno), in the user's words where there are some.
std::string ExportFailureText(const std::string& path, int error);

// The paths of the list at which something exists already (a dangling link too).
QStringList ExistingFiles(const QStringList& paths);

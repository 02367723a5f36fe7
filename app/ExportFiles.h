// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>

#include <QDateTime>
#include <QStringList>

// The message of an export file that could not be written: its path and what
// the system said (errno), in the user's words where there are some.
std::string ExportFailureText(const std::string& path, int error);

// The paths of the list at which something exists already (a dangling link too).
QStringList ExistingFiles(const QStringList& paths);

// The base name the export dialog suggests, to which each file adds its own
// ending: a recording's name without its ending ("brownian" for brownian.mkv,
// the folder's name for a folder of pictures), beside it when its folder may be
// written; otherwise, and for a camera or a still picture (no recording), the
// date and time ("korvan-2026-12-17-1405") in `folder`.
QString SuggestedExportBase(const QString& recording, const QDateTime& now, const QString& folder);

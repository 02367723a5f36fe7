// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>
#include <vector>

#include <QDateTime>
#include <QStringList>

#include "modes/SearchMode.h"

// The message of an export file that could not be written: its path and what
// the system said (errno), in the user's words where there are some.
std::string ExportFailureText(const std::string& path, int error);

// The paths of the list at which something exists already (a dangling link too).
QStringList ExistingFiles(const QStringList& paths);

// The name a recording's exported files start with: the recording's name
// without its ending ("brownian" for brownian.mkv, "run.2" for run.2.tif), the
// folder's name for a folder of pictures; empty when the path names none.
QString ExportBaseName(const QString& recording);

// The base name the export dialog suggests, to which each file adds its own
// ending: ExportBaseName beside the recording when its folder may be written;
// otherwise, and for a camera or a still picture (no recording), the date and
// time ("korvan-2026-12-17-1405") in `folder`.
QString SuggestedExportBase(const QString& recording, const QDateTime& now, const QString& folder);

// The path of each file of the export: the base followed by the file's ending.
QStringList ExportPaths(const QString& base, const std::vector<TExportFile>& files);

// Writes the files to their paths (ExportPaths) all or none, each replaced
// atomically. Throws std::runtime_error with ExportFailureText of the first
// file that could not be written, and the files written all the same if any.
void WriteExportFiles(const QStringList& paths, const std::vector<TExportFile>& files);

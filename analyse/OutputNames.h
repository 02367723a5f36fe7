// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QStringList>

// The name each recording's files start with in the output folder, one per
// recording in the order given: its own name (ExportBaseName; "recording"
// where the path names none). Names are made unique: the first recording of a
// name keeps it, each later one of that name takes the first of NAME-2,
// NAME-3, ... that no recording has as its own name and none took before, so
// that no recording's files replace another's.
QStringList UniqueOutputNames(const QStringList& recordings);

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <functional>

#include <QString>

// What the options dialog shows beside the test file field: where the name
// typed is found, and what the file is.
struct TTestFileFacts {
    QString Found;  // the full path of the file found; empty when none is
    QString Folder;  // where a browse dialog starts: the found file's folder, else the samples
    QString Description;  // "запись, 250 кадров", "рисунок 640 x 480", "не найден"
};

// Looks up a test file name as the program will when it loads it.
using TTestFileProbe = std::function<TTestFileFacts(const QString& name)>;

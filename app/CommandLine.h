// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>
#include <QStringList>
#include <string>

// What the command line asks for.
struct TCommandLine {
    bool Run = true;  // false: the program ends at once with ExitCode
    int ExitCode = 0;
    QString Output;  // for standard output (help, version)
    QString Error;  // for standard error
    std::string SettingsFile;  // --settings FILE; empty when not given
};

// Reads the arguments (the program's name first): --help, --version and
// --settings FILE; every other single-dash option is left for the application
// object, which takes Qt's own (-platform, -style, -nograb, ...). An unknown option or a missing value ends the program
// with Qt's usual message and exit code 1. Needs no application object, so
// --help and --version work without a display.
TCommandLine ParseCommandLine(const QStringList& arguments);

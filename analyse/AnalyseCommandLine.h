// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include <QString>
#include <QStringList>

#include "platform/raster/TCanvas.h"

enum class TAnalysisMode { Tracking, Hyperbola };

// The mode's name on the command line and in the summary: "tracking", "hyperbola".
const char* AnalysisModeName(TAnalysisMode mode);

// What the command line of korvan-analyse asks for.
struct TAnalyseOptions {
    TAnalysisMode Mode = TAnalysisMode::Tracking;
    QString SettingsFile;  // --settings; empty: the defaults
    std::optional<TRect> Selection;  // --selection; else the settings' own
    int32_t From = 1;  // --from: the first frame analysed, 1 = the first
    std::optional<int32_t> To;  // --to: the last one; none: to the end
    int Jobs = 1;  // -j: recordings analysed at once
    QString OutputFolder;  // --out
    QStringList Recordings;

    // Options the command gives the copies of itself that analyse one
    // recording each; not for users, and not in the help.
    QString WorkerOutput;  // the path the recording's files start with; set: this is a worker
    int WorkerCpu = -1;  // the processor the worker keeps to; -1: any
    QString StepTimesFile;  // where the batch writes the CPU time of each step, as CSV
};

// The outcome of reading the command line.
struct TAnalyseCommand {
    bool Run = true;  // false: end at once with ExitCode
    int ExitCode = 0;  // 0 for --help and --version, 2 for a usage error
    QString Output;  // for standard output (help, version)
    QString Error;  // for standard error: what was wrong
    TAnalyseOptions Options;
};

// Reads the arguments (the program's name first). `cores` is the default of
// -j. Every usage error ends with exit code 2 and a message that names it.
// Needs no application object.
TAnalyseCommand ParseAnalyseCommandLine(const QStringList& arguments, int cores);

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include <QByteArray>

#include "analyse/RecordingAnalysis.h"

// What a worker (the command run again on one recording) tells the batch on
// its standard output, one line each: how far it is, and at the end its
// outcome. Warnings go to its standard error as they are.

struct TWorkerProgress {
    int64_t Done = 0;  // frames analysed
    int64_t Total = 0;  // frames to analyse; 0 until known
};

std::string ProgressLine(const TWorkerProgress& progress);
std::string OutcomeLine(const TAnalysisOutcome& outcome);

// A line as the worker wrote it (without its line end): the progress or the
// outcome it tells, nothing for any other line.
std::optional<TWorkerProgress> ReadProgressLine(const QByteArray& line);
std::optional<TAnalysisOutcome> ReadOutcomeLine(const QByteArray& line);

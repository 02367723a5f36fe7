// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QString>

#include "analyse/AnalyseCommandLine.h"
#include "analyse/SummaryCsv.h"
#include "platform/raster/TCanvas.h"

// One recording to analyse.
struct TAnalysisJob {
    QString Recording;  // as the user named it
    TAnalysisMode Mode = TAnalysisMode::Tracking;
    std::string SettingsText;  // the settings file's contents; empty: the defaults
    std::optional<TRect> Selection;  // none: the settings' General/Selection, else none
    int32_t From = 1;  // first frame, 1 = the first
    std::optional<int32_t> To;  // last frame; none: the recording's last
    QString OutputBase;  // the path the export files start with
};

// The CPU time a recording took, by step, in seconds: decoding (with the
// reader's own threads), the frame pipeline (smoothing and storing the frame),
// the mode's steps (its first included), what else the frames cost on their
// way (the playback's bookkeeping, the progress), and the rest (the program's
// start, opening the recording, the export).
struct TStepTimes {
    double Decode = 0;
    double Frame = 0;
    double Mode = 0;
    double Loop = 0;
    double Rest = 0;

    double Steps() const { return Decode + Frame + Mode + Loop; }
};

struct TAnalysisOutcome {
    TSummaryRow Row;  // its Error says why the recording failed
    std::vector<std::string> Warnings;  // for standard error (frames that could not be read)
    TStepTimes Times;
};

// Told the frames analysed so far and the frames to analyse in all (0 until known).
using TFrameProgress = std::function<void(int64_t done, int64_t total)>;

// Analyses one recording as the window does when it plays it to the end: the
// image window (never shown) with the settings of the job, a private copy of
// them that nothing else sees, the recording as its test file, the selection,
// and the working mode's object stepping on every frame from From to To;
// writes the mode's export files (those of File > Export) to OutputBase and
// gives the summary. Needs the application object (QApplication), and uses
// the program's one image window and settings store while it runs, so only one
// analysis runs in a process at a time. A failure is told in the row.
TAnalysisOutcome AnalyseRecording(const TAnalysisJob& job, const TFrameProgress& progress = {});

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <memory>
#include <vector>

#include <QElapsedTimer>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include "analyse/AnalyseCommandLine.h"
#include "analyse/ProgressLine.h"
#include "analyse/RecordingAnalysis.h"

class QProcess;

// The batch: each recording analysed by a worker, the program itself run
// again on that recording alone (the image window and the settings store are
// one per process), Jobs of them at once, each kept to one of `cpus` in turn.
// Collects their outcomes in the order the recordings were given, relays their
// warnings and tells each failure on standard error, shows the progress line
// while standard error is a terminal, and writes summary.csv.
class TBatchRun {
public:
    // `names`: the output names of the recordings (UniqueOutputNames).
    TBatchRun(const TAnalyseOptions& options, const QStringList& names, std::vector<int> cpus);
    ~TBatchRun();
    TBatchRun(const TBatchRun&) = delete;
    TBatchRun& operator=(const TBatchRun&) = delete;

    // Runs the batch in the event loop of the application object there must
    // be; the exit code: 0 when every recording was analysed and the summary
    // written, 1 otherwise.
    int Exec();

private:
    struct TWorker;

    void Start(std::size_t slot, std::size_t recording);
    void ReadOutput(TWorker& worker);
    void ReadErrors(TWorker& worker);
    void Finish(std::size_t slot);
    void Print(const std::string& text);
    void ShowProgress();
    bool WriteSummary();
    void WriteStepTimes();

    const TAnalyseOptions& options_;
    QStringList names_;
    std::vector<int> cpus_;
    std::vector<std::unique_ptr<TWorker>> workers_;  // one per slot, null while free
    std::vector<TAnalysisOutcome> outcomes_;
    std::size_t next_ = 0;  // the next recording to start
    std::size_t running_ = 0;
    TProgressLine progress_;
    bool terminal_ = false;
    bool progressShown_ = false;
    QElapsedTimer clock_;
    QTimer tick_;
};

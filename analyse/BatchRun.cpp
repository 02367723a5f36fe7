// SPDX-License-Identifier: GPL-3.0-or-later
#include "analyse/BatchRun.h"

#include <cerrno>
#include <cstdio>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <unistd.h>

#include "analyse/WorkerReport.h"
#include "modes/ExportFiles.h"
#include "modes/MeasurementCsv.h"
#include "platform/profile/ReplaceFileAtomically.h"
#include "settings/SelectionSetting.h"

namespace {

// The progress line is redrawn every 250 ms, that is four times a second, while standard error is
// a terminal.
constexpr int kProgressMs = 250;

// The lines complete in `buffer`, taken out of it.
QList<QByteArray> TakeLines(QByteArray& buffer)
{
    // Each complete line is returned without its '\n', and an unfinished tail stays in `buffer`
    // for the next read. For example, "a\nb\nc" gives "a" and "b" and leaves "c".
    QList<QByteArray> lines;
    for (qsizetype end = buffer.indexOf('\n'); end >= 0; end = buffer.indexOf('\n')) {
        lines << buffer.left(end);
        buffer.remove(0, end + 1);
    }
    return lines;
}

}  // namespace

// A worker's process goes once its signals are done with it.
struct TBatchRun::TWorker {
    // The process has no parent and belongs to this worker.
    TWorker() = default;
    ~TWorker()
    {
        // The process is disconnected first, so none of its later signals reach Finish or
        // ReadOutput for a worker that no longer exists. deleteLater is used because the worker
        // may be destroyed from inside one of the process's own signals.
        QObject::disconnect(Process, nullptr, nullptr, nullptr);
        Process->deleteLater();
    }
    TWorker(const TWorker&) = delete;
    TWorker& operator=(const TWorker&) = delete;

    // The recording's index into options.Recordings and the batch's outcomes.
    std::size_t Recording = 0;
    QProcess* Process = new QProcess;
    // The output lines not yet complete, carried over from one read to the next.
    QByteArray Output, Errors;
    // Set from an outcome line. If it is still empty at Finish, the recording is counted as
    // failed.
    std::optional<TAnalysisOutcome> Outcome;
    // The last frame count reported. It becomes the Frames column of a failed recording.
    int64_t Done = 0;
};

// `options` is held by reference and must outlive the batch. Outcomes and progress have one entry
// per recording, and there is at least one slot even when Jobs is 0.
TBatchRun::TBatchRun(const TAnalyseOptions& options, const QStringList& names, std::vector<int> cpus)
    : options_(options), names_(names), cpus_(std::move(cpus)), outcomes_(std::size_t(options.Recordings.size())),
      progress_(std::size_t(options.Recordings.size())), terminal_(isatty(STDERR_FILENO) != 0)
{
    workers_.resize(std::size_t(std::max(options.Jobs, 1)));
    tick_.setInterval(kProgressMs);
    QObject::connect(&tick_, &QTimer::timeout, [this] { ShowProgress(); });
}

TBatchRun::~TBatchRun() = default;

// Fills as many slots as there are recordings, up to Jobs. With Jobs 4 and 2 recordings, slots 2
// and 3 stay empty. The event loop runs only while a worker runs, and Finish leaves it when the
// last one ends.
int TBatchRun::Exec()
{
    clock_.start();
    for (std::size_t slot = 0; slot < workers_.size() && next_ < outcomes_.size(); ++slot)
        Start(slot, next_++);
    if (terminal_) {
        tick_.start();
        ShowProgress();
    }
    if (running_ > 0)
        QCoreApplication::exec();
    // Deletes the processes whose deleteLater was still pending when the loop returned.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    tick_.stop();
    // Erases the progress line so that nothing printed after it shares its line.
    if (progressShown_)
        std::fputs("\r\033[K", stderr);
    WriteStepTimes();
    bool failed = !WriteSummary();
    for (const TAnalysisOutcome& outcome : outcomes_)
        failed = failed || !outcome.Row[TSummaryColumn::Error].empty();
    return failed ? 1 : 0;
}

// The worker is this program on one recording, with the batch's options.
void TBatchRun::Start(std::size_t slot, std::size_t recording)
{
    auto worker = std::make_unique<TWorker>();
    worker->Recording = recording;
    QStringList arguments{QStringLiteral("--mode"), QString::fromLatin1(AnalysisModeName(options_.Mode)),
                          QStringLiteral("--worker-output"),
                          QDir(options_.OutputFolder).filePath(names_[qsizetype(recording)])};
    if (!options_.SettingsFile.isEmpty())
        arguments << QStringLiteral("--settings") << QDir().absoluteFilePath(options_.SettingsFile);
    if (options_.Selection)
        arguments << QStringLiteral("--selection") << QString::fromStdString(SelectionText(*options_.Selection));
    arguments << QStringLiteral("--from") << QString::number(options_.From);
    if (options_.To)
        arguments << QStringLiteral("--to") << QString::number(*options_.To);
    if (!cpus_.empty())
        arguments << QStringLiteral("--worker-cpu") << QString::number(cpus_[slot % cpus_.size()]);
    arguments << QStringLiteral("--") << options_.Recordings[qsizetype(recording)];

    // The lambdas capture `w` by reference. This holds because the TWorker object keeps its
    // address when its unique_ptr moves into workers_, and its destructor disconnects them.
    TWorker& w = *worker;
    QObject::connect(w.Process, &QProcess::readyReadStandardOutput, [this, &w] { ReadOutput(w); });
    QObject::connect(w.Process, &QProcess::readyReadStandardError, [this, &w] { ReadErrors(w); });
    // A process that fails to start reports through errorOccurred instead of finished, so both
    // paths lead to Finish. Finish ignores a slot that is already empty.
    QObject::connect(w.Process, &QProcess::finished, [this, slot] { Finish(slot); });
    QObject::connect(w.Process, &QProcess::errorOccurred, [this, slot](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            Finish(slot);
    });
    // The worker is stored and counted before start, so a Finish reached from start's own signals
    // finds both.
    workers_[slot] = std::move(worker);
    ++running_;
    w.Process->start(QCoreApplication::applicationFilePath(), arguments);
}

// Progress lines update the worker and the progress line, and outcome lines replace the stored
// outcome. Any other line is dropped.
void TBatchRun::ReadOutput(TWorker& worker)
{
    worker.Output += worker.Process->readAllStandardOutput();
    for (const QByteArray& line : TakeLines(worker.Output)) {
        if (const std::optional<TWorkerProgress> progress = ReadProgressLine(line)) {
            worker.Done = progress->Done;
            progress_.Frames(worker.Recording, progress->Done, progress->Total);
        } else if (std::optional<TAnalysisOutcome> outcome = ReadOutcomeLine(line)) {
            worker.Outcome = std::move(outcome);
        }
    }
}

// Each complete line of the worker's standard error is relayed through Print, under the progress
// line.
void TBatchRun::ReadErrors(TWorker& worker)
{
    worker.Errors += worker.Process->readAllStandardError();
    for (const QByteArray& line : TakeLines(worker.Errors))
        Print(line.toStdString() + '\n');
}

// A worker that ended without an outcome failed with the recording.
void TBatchRun::Finish(std::size_t slot)
{
    std::unique_ptr<TWorker> worker = std::move(workers_[slot]);
    if (!worker)
        return;
    // Drains what is left before judging the outcome. The added '\n' makes a last unterminated
    // error line complete, so it is printed too.
    ReadOutput(*worker);
    if (!worker->Errors.isEmpty()) {
        worker->Errors += '\n';
        ReadErrors(*worker);
    }
    // The outcome is stored at the recording's index, so the summary keeps the given order
    // whatever order the workers end in.
    TAnalysisOutcome& outcome = outcomes_[worker->Recording];
    if (worker->Outcome) {
        outcome = std::move(*worker->Outcome);
    } else {
        outcome.Row[TSummaryColumn::File] =
            QFile::encodeName(options_.Recordings[qsizetype(worker->Recording)]).toStdString();
        outcome.Row[TSummaryColumn::Frames] = std::to_string(worker->Done);
        outcome.Row[TSummaryColumn::Mode] = AnalysisModeName(options_.Mode);
        const QProcess& process = *worker->Process;
        // Causes are checked in this order: it never started, then it crashed, then it exited
        // without an outcome line.
        outcome.Row[TSummaryColumn::Error] = process.error() == QProcess::FailedToStart
            ? "the analysis could not start: " + process.errorString().toStdString()
            : process.exitStatus() == QProcess::CrashExit
            ? "the analysis crashed"
            : "the analysis ended with exit code " + std::to_string(process.exitCode()) + " and no result";
    }
    const std::string& error = outcome.Row[TSummaryColumn::Error];
    if (!error.empty())
        Print(QCoreApplication::applicationName().toStdString() + ": " + outcome.Row[TSummaryColumn::File] + ": " +
              error + '\n');
    // running_ drops and the old worker is destroyed, disconnecting its process, before a new
    // worker takes the slot.
    progress_.Finished(worker->Recording);
    --running_;
    worker.reset();
    if (next_ < outcomes_.size())
        Start(slot, next_++);
    ShowProgress();
    if (running_ == 0)
        QCoreApplication::exit(0);
}

// A line for standard error; the progress line is drawn again under it.
void TBatchRun::Print(const std::string& text)
{
    if (progressShown_)
        std::fputs("\r\033[K", stderr);
    std::fputs(text.c_str(), stderr);
    progressShown_ = false;
    if (terminal_ && running_ > 0)
        ShowProgress();
}

void TBatchRun::ShowProgress()
{
    if (!terminal_)
        return;
    const std::string text = progress_.Text(double(clock_.elapsed()) / 1000);
    std::fprintf(stderr, "\r%s\033[K", text.c_str());
    std::fflush(stderr);
    progressShown_ = true;
}

// Rows keep the order of the recordings. errno is read straight after the failed write, before
// Print can change it.
bool TBatchRun::WriteSummary()
{
    std::vector<TSummaryRow> rows;
    for (const TAnalysisOutcome& outcome : outcomes_)
        rows.push_back(outcome.Row);
    const QString path = QDir(options_.OutputFolder).filePath(QStringLiteral("summary.csv"));
    if (ReplaceFileAtomically(QFile::encodeName(path).toStdString(), SummaryCsv(rows)))
        return true;
    const int error = errno;
    Print(QCoreApplication::applicationName().toStdString() + ": " + ExportFailureText(path.toStdString(), error) +
          '\n');
    return false;
}

// The CPU time of each step of each recording, and the batch's time on the
// clock, for the benchmark of the batch.
void TBatchRun::WriteStepTimes()
{
    if (options_.StepTimesFile.isEmpty())
        return;
    std::string text = "file,frames,decode_s,frame_s,mode_s,loop_s,rest_s\r\n";
    for (const TAnalysisOutcome& outcome : outcomes_) {
        const TStepTimes& t = outcome.Times;
        text += CsvField(outcome.Row[TSummaryColumn::File]) + ',' + outcome.Row[TSummaryColumn::Frames] + ',' +
            CsvNumber(t.Decode) + ',' + CsvNumber(t.Frame) + ',' + CsvNumber(t.Mode) + ',' + CsvNumber(t.Loop) + ',' +
            CsvNumber(t.Rest) + "\r\n";
    }
    text += "# wall_s = " + CsvNumber(double(clock_.elapsed()) / 1000) + ", jobs = " + std::to_string(options_.Jobs) +
        "\r\n";
    if (!ReplaceFileAtomically(QFile::encodeName(options_.StepTimesFile).toStdString(), text)) {
        const int error = errno;
        Print(QCoreApplication::applicationName().toStdString() + ": " +
              ExportFailureText(options_.StepTimesFile.toStdString(), error) + '\n');
    }
}

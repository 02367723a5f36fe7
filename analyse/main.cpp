// SPDX-License-Identifier: GPL-3.0-or-later
// korvan-analyse: the working modes on recordings without a window.
#include <chrono>
#include <cstdio>
#include <thread>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "analyse/AnalyseCommandLine.h"
#include "analyse/BatchRun.h"
#include "analyse/CpuSet.h"
#include "analyse/OutputNames.h"
#include "analyse/RecordingAnalysis.h"
#include "analyse/SettingsText.h"
#include "analyse/WorkerReport.h"

namespace {

constexpr int kUsageError = 2;
constexpr auto kProgressEvery = std::chrono::milliseconds(200);

// The application object sees only the program's name: no argument of the
// user's is taken for one of Qt's options.
int qtArgc = 1;
char qtName[] = "korvan-analyse";
char* qtArgv[] = {qtName, nullptr};

int UsageError(const std::string& text)
{
    std::fprintf(stderr, "%s: %s\n", qtName, text.c_str());
    return kUsageError;
}

// Qt's own notes (such as a missing runtime folder under the offscreen
// platform) are no message of the analysis; its critical errors are.
void QtMessages(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "%s: %s\n", qtName, text.toLocal8Bit().constData());
}

// One recording, in a process of its own: its progress and outcome on
// standard output, its warnings on standard error.
int RunWorker(const TAnalyseOptions& options)
{
    if (options.WorkerCpu >= 0)
        KeepToCpu(options.WorkerCpu);
    qInstallMessageHandler(QtMessages);
    QApplication application(qtArgc, qtArgv);
    TAnalysisJob job{options.Recordings.front(), options.Mode, {}, options.Selection, options.From, options.To,
                     options.WorkerOutput};
    TSettingsText settings;
    if (!options.SettingsFile.isEmpty())
        settings = ReadSettingsText(options.SettingsFile);
    job.SettingsText = settings.Text;
    auto told = std::chrono::steady_clock::now() - kProgressEvery;
    const auto tell = [&](int64_t done, int64_t total) {
        const auto now = std::chrono::steady_clock::now();
        if (now - told < kProgressEvery)
            return;
        told = now;
        std::fputs(ProgressLine({done, total}).c_str(), stdout);
        std::fflush(stdout);
    };
    TAnalysisOutcome outcome;
    if (settings.Error.empty()) {
        outcome = AnalyseRecording(job, tell);
    } else {
        outcome.Row[TSummaryColumn::File] = QFile::encodeName(job.Recording).toStdString();
        outcome.Row[TSummaryColumn::Mode] = AnalysisModeName(job.Mode);
        outcome.Row[TSummaryColumn::Frames] = "0";
        outcome.Row[TSummaryColumn::Error] = settings.Error;
    }
    for (const std::string& warning : outcome.Warnings)
        std::fprintf(stderr, "%s: %s\n", qtName, warning.c_str());
    // The rest is all the process did besides the frames' steps.
    outcome.Times.Rest = std::max(ProcessCpuSeconds() - outcome.Times.Steps(), 0.0);
    std::fputs(OutcomeLine(outcome).c_str(), stdout);
    std::fflush(stdout);
    return 0;
}

int RunBatch(const TAnalyseOptions& options, const std::vector<int>& cpus)
{
    if (!options.SettingsFile.isEmpty()) {
        const TSettingsText settings = ReadSettingsText(options.SettingsFile);
        if (!settings.Error.empty())
            return UsageError(settings.Error + ".");
    }
    const QString& folder = options.OutputFolder;
    if (!QDir().mkpath(folder))
        return UsageError("cannot make the output folder " + folder.toStdString() + ".");
    if (!QFileInfo(folder).isWritable())
        return UsageError("the output folder " + folder.toStdString() + " may not be written.");
    QCoreApplication application(qtArgc, qtArgv);
    TBatchRun batch(options, UniqueOutputNames(options.Recordings), cpus);
    return batch.Exec();
}

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication::setApplicationName(QString::fromLatin1(qtName));
    QCoreApplication::setApplicationVersion(QStringLiteral(KORVAN_VERSION));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const std::vector<int> cpus = AllowedCpus();
    const int cores = cpus.empty() ? int(std::max(std::thread::hardware_concurrency(), 1u)) : int(cpus.size());
    const TAnalyseCommand command = ParseAnalyseCommandLine(arguments, cores);
    if (!command.Run) {
        std::fputs(command.Output.toLocal8Bit().constData(), stdout);
        std::fputs(command.Error.toLocal8Bit().constData(), stderr);
        return command.ExitCode;
    }
    if (!command.Options.WorkerOutput.isEmpty())
        return RunWorker(command.Options);
    return RunBatch(command.Options, cpus);
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "analyse/RecordingAnalysis.h"

#include <algorithm>
#include <memory>
#include <stdexcept>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QTemporaryDir>

#include "analyse/CpuSet.h"
#include "modes/ExportFiles.h"
#include "modes/MeasurementCsv.h"
#include "modes/MeasurementText.h"
#include "modes/SearchBrownUnit.h"
#include "modes/SearchKlinUnit.h"
#include "platform/capture/VfwCapture.h"
#include "platform/capture/recording/RecordingErrors.h"
#include "platform/controls/MessageBox.h"
#include "settings/Calibration.h"
#include "settings/SelectionSetting.h"
#include "settings/SettingsKeys.h"
#include "video/VideoImageFrm.h"

namespace {

// The settings store, the image window's global and the message boxes point
// at the analysis while it lives and back where they were after.
class TAnalysisScope {
public:
    explicit TAnalysisScope(std::string settingsFile)
        : settings_(std::exchange(IniFileName, std::move(settingsFile))), form_(VideoImageForm),
          sink_(SetMessageSink([this](const std::string& text, TMessageIcon icon) {
              (icon == TMessageIcon::Error && Error.empty() ? Error : Warnings.emplace_back()) = text;
          }))
    {
    }
    ~TAnalysisScope()
    {
        SetMessageSink(sink_);
        VideoImageForm = form_;
        IniFileName = settings_;
    }
    TAnalysisScope(const TAnalysisScope&) = delete;
    TAnalysisScope& operator=(const TAnalysisScope&) = delete;

    // An error box ends the analysis with its text.
    void ThrowError() const
    {
        if (!Error.empty())
            throw std::runtime_error(Error);
    }

    std::string Error;
    std::vector<std::string> Warnings;

private:
    std::string settings_;
    TVideoImageForm* form_;
    TMessageSink sink_;
};

// The CPU time of the steps of the frames handed over: the capture window's
// frame callback runs the frame pipeline, which calls the mode's hook.
struct TStepClock {
    double GrabStart = 0;
    double FrameStart = 0;
    double ModeStart = 0;
    double Decode = 0;
    double Frame = 0;
    double Mode = 0;
};
TStepClock* stepClock = nullptr;

intptr_t TimedFrameCallback(HWND window, VIDEOHDR* header)
{
    if (stepClock != nullptr) {
        stepClock->FrameStart = ThreadCpuSeconds();
        stepClock->Decode += stepClock->FrameStart - stepClock->GrabStart;
    }
    return FrameCallback(window, header);
}

void TimeModeStep(TVideoImageForm& form)
{
    TFrameHook step = std::move(form.OnFrame);
    form.OnFrame = [step](QObject* sender, TVideoImageForm* shown) {
        stepClock->ModeStart = ThreadCpuSeconds();
        stepClock->Frame += stepClock->ModeStart - stepClock->FrameStart;
        step(sender, shown);
        stepClock->Mode += ThreadCpuSeconds() - stepClock->ModeStart;
    };
}

// A private copy of the settings, with the recording as the test file and the
// working mode chosen as the window would have them.
void WriteSettings(const QString& path, const TAnalysisJob& job, const QString& recording)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(job.SettingsText.data(), qint64(job.SettingsText.size())) != qint64(job.SettingsText.size()))
        throw std::runtime_error("cannot copy the settings to " + path.toStdString());
    file.close();
    const bool tracking = job.Mode == TAnalysisMode::Tracking;
    WriteIniString(kGeneralTestMode, "1");
    WriteIniString(kGeneralTestFile, QFile::encodeName(recording).toStdString());
    WriteIniString(kGeneralMode, tracking ? "SearchBrown" : "SearchKlin");
    WriteIniString(kGeneralShowRight, tracking ? "1" : "0");
}

// The selection, clipped to the frame as a drag in the window is.
void Select(TVideoImageForm& form, const TRect& selection)
{
    const TRect clipped = form.CornersToRect({selection.Left, selection.Top}, {selection.Right, selection.Bottom});
    if (clipped.IsEmpty())
        throw std::runtime_error("the selection " + SelectionText(selection) + " lies outside the frame (" +
                                 std::to_string(form.FrameBitmap().Width()) + " x " +
                                 std::to_string(form.FrameBitmap().Height()) + ")");
    form.SelectionRect = clipped;
}

void FillTracking(const TSearchBrown& brown, const TCalibration& calibration, TSummaryRow& row)
{
    const TTrackMeasurement& measurement = brown.Measurement();
    const TDiffusionMle& mle = measurement.ExactMle();
    row[TSummaryColumn::N] = std::to_string(mle.Points > 0 ? mle.Points : measurement.Points());
    if (mle.Points > 0) {
        const TDiffusionValue value = DiffusionInUnits(mle.D, mle.DError, calibration);
        row[TSummaryColumn::D] = CsvNumber(value.D);
        row[TSummaryColumn::DError] = CsvNumber(value.Error);
        row[TSummaryColumn::DUnit] = value.AsciiUnit;
    }
    const TDiffusionFit& fit = measurement.MsdFit();
    if (fit.Lags > 0) {
        row[TSummaryColumn::Lags] = std::to_string(fit.Lags);
        row[TSummaryColumn::X] = CsvNumber(fit.ReducedError);
    }
}

void FillHyperbola(const TSearchKlin& klin, TSummaryRow& row)
{
    const THyperbolaFit& fit = klin.Fit();
    if (fit.Points < 2)
        return;
    row[TSummaryColumn::A] = CsvNumber(fit.A);
    row[TSummaryColumn::B] = CsvNumber(fit.B);
    row[TSummaryColumn::Rms] = CsvNumber(fit.RmsResidual);
    row[TSummaryColumn::Asymptote] = std::to_string(fit.Asymptote);
    if (fit.HasErrors) {
        row[TSummaryColumn::AError] = CsvNumber(fit.AError);
        row[TSummaryColumn::BError] = CsvNumber(fit.BError);
    }
}

// Restores the capture window's frame callback and the step clock however
// the frames end.
class TTimedFrames {
public:
    TTimedFrames(TVideoImageForm& form, TStepClock& clock) : form_(form)
    {
        stepClock = &clock;
        TimeModeStep(form);
        capSetCallbackOnFrame(form.CaptureWnd, &TimedFrameCallback);
    }
    ~TTimedFrames()
    {
        capSetCallbackOnFrame(form_.CaptureWnd, nullptr);
        stepClock = nullptr;
    }
    TTimedFrames(const TTimedFrames&) = delete;
    TTimedFrames& operator=(const TTimedFrames&) = delete;

private:
    TVideoImageForm& form_;
};

class TAnalysis {
public:
    TAnalysis(const TAnalysisJob& job, const TFrameProgress& progress, TAnalysisOutcome& outcome)
        : job_(job), progress_(progress), outcome_(outcome)
    {
    }

    void Run();
    int64_t Frames() const { return frames_; }

private:
    void GoToFirstFrame(TVideoImageForm& form, bool recording);
    std::unique_ptr<TSearchMode> StartMode(TVideoImageForm& form);
    void StepToTheEnd(TVideoImageForm& form, TAnalysisScope& scope);
    void Finish(TVideoImageForm& form, const TSearchMode& mode);
    void Tell() const
    {
        if (progress_)
            progress_(frames_, total_);
    }

    const TAnalysisJob& job_;
    const TFrameProgress& progress_;
    TAnalysisOutcome& outcome_;
    QString recording_;  // the absolute path
    int64_t frames_ = 0;  // frames analysed
    int64_t total_ = 0;  // frames to analyse
};

void TAnalysis::Run()
{
    const QFileInfo file(job_.Recording);
    if (!file.exists())
        throw std::runtime_error("no such file or folder");
    recording_ = file.absoluteFilePath();
    QTemporaryDir folder;
    if (!folder.isValid())
        throw std::runtime_error("no temporary folder for the settings: " + folder.errorString().toStdString());
    const QString settings = folder.filePath(QStringLiteral("korvan.ini"));
    TAnalysisScope scope(QFile::encodeName(settings).toStdString());
    WriteSettings(settings, job_, recording_);

    // The Video menu's items, which the image window reads and sets; the
    // driver items it would add go to the menu.
    QObject owner;
    QMenu driverMenu;
    const TVideoMenuItems items{new QAction(&owner), new QAction(&owner), new QAction(&owner), new QAction(&owner)};
    items.Preview->setCheckable(true);
    items.Overlay->setCheckable(true);
    TVideoImageForm form(nullptr, items);
    VideoImageForm = &form;
    form.ConnectSource(&driverMenu);
    scope.ThrowError();
    const bool recording = form.Playback().Recording;
    GoToFirstFrame(form, recording);
    scope.ThrowError();
    const std::optional<TRect> selection =
        job_.Selection ? job_.Selection : ParseSelection(ReadIniString(kGeneralSelection, ""));
    if (selection)
        Select(form, *selection);
    form.ClearOverlay();
    const double modeStart = ThreadCpuSeconds();
    const std::unique_ptr<TSearchMode> mode = StartMode(form);
    outcome_.Times.Mode += ThreadCpuSeconds() - modeStart;
    scope.ThrowError();
    if (recording)
        StepToTheEnd(form, scope);
    Finish(form, *mode);
    outcome_.Warnings = scope.Warnings;
}

// The recording shows its first frame once connected; a later first frame is
// sought as the window's frame slider seeks it.
void TAnalysis::GoToFirstFrame(TVideoImageForm& form, bool recording)
{
    if (!recording) {
        if (job_.From > 1)
            throw std::runtime_error("a still picture has one frame only");
        total_ = 1;
        return;
    }
    TPlaybackPosition position;
    if (job_.From > 1)
        form.SeekFrame(job_.From);
    if (!capGetPlaybackPosition(form.CaptureWnd, &position) || position.Frame < job_.From)
        throw std::runtime_error("it has " + std::to_string(position.Count) + " frames, fewer than --from " +
                                 std::to_string(job_.From));
    const int64_t last = job_.To ? std::min<int64_t>(*job_.To, position.Count) : position.Count;
    total_ = std::max<int64_t>(last - position.Frame + 1, 1);
}

// The mode as the window makes it when it is chosen; the tracking mode takes
// its first step on the frame shown then, the hyperbola mode is given one.
std::unique_ptr<TSearchMode> TAnalysis::StartMode(TVideoImageForm& form)
{
    std::unique_ptr<TSearchMode> mode;
    if (job_.Mode == TAnalysisMode::Tracking) {
        mode = std::make_unique<TSearchBrown>(&form);
    } else {
        mode = std::make_unique<TSearchKlin>(&form);
        mode->ProcessFrame(nullptr, &form);
    }
    frames_ = 1;
    Tell();
    return mode;
}

// Hands the recording's frames over one after the other, as fast as they come,
// up to frame To or the end.
void TAnalysis::StepToTheEnd(TVideoImageForm& form, TAnalysisScope& scope)
{
    TStepClock clock;
    const double processStart = ProcessCpuSeconds();
    const double threadStart = ThreadCpuSeconds();
    TPlaybackPosition position;
    capGetPlaybackPosition(form.CaptureWnd, &position);
    {
        const TTimedFrames timed(form, clock);
        while (!job_.To || position.Frame < *job_.To) {
            clock.GrabStart = ThreadCpuSeconds();
            if (!capGrabFrameNoStop(form.CaptureWnd))
                break;
            scope.ThrowError();
            capGetPlaybackPosition(form.CaptureWnd, &position);
            ++frames_;
            Tell();
        }
    }
    // The reader's own threads decode: the time of every thread but this one.
    const double loop = ProcessCpuSeconds() - processStart;
    const double others = loop - (ThreadCpuSeconds() - threadStart);
    TStepTimes& times = outcome_.Times;
    times.Decode = clock.Decode + others;
    times.Frame = clock.Frame;
    times.Mode += clock.Mode;
    times.Loop = std::max(loop - times.Decode - times.Frame - clock.Mode, 0.0);
    capGetPlaybackPosition(form.CaptureWnd, &position);
    if (!position.Ended && (!job_.To || position.Frame < *job_.To))
        throw std::runtime_error("it could not be read beyond frame " + std::to_string(position.Frame) + " of " +
                                 std::to_string(position.Count));
    if (position.Skipped > 0)
        scope.Warnings.push_back(SkippedFramesNotice(QFile::encodeName(recording_).toStdString(), position.Skipped));
}

// The figures of the summary, then the files of the window's export.
void TAnalysis::Finish(TVideoImageForm& form, const TSearchMode& mode)
{
    const TCalibration calibration = ReadCalibration(capGetFrameInterval(form.CaptureWnd));
    if (const auto* brown = dynamic_cast<const TSearchBrown*>(&mode))
        FillTracking(*brown, calibration, outcome_.Row);
    if (const auto* klin = dynamic_cast<const TSearchKlin*>(&mode))
        FillHyperbola(*klin, outcome_.Row);
    const std::vector<TExportFile> files = mode.ExportFiles(calibration);
    if (!files.empty())
        WriteExportFiles(ExportPaths(job_.OutputBase, files), files);
}

}  // namespace

TAnalysisOutcome AnalyseRecording(const TAnalysisJob& job, const TFrameProgress& progress)
{
    TAnalysisOutcome outcome;
    outcome.Row[TSummaryColumn::File] = QFile::encodeName(job.Recording).toStdString();
    outcome.Row[TSummaryColumn::Mode] = AnalysisModeName(job.Mode);
    const double start = ProcessCpuSeconds();
    TAnalysis analysis(job, progress, outcome);
    try {
        analysis.Run();
    } catch (const std::exception& error) {
        outcome.Row[TSummaryColumn::Error] = error.what();
    }
    outcome.Row[TSummaryColumn::Frames] = std::to_string(analysis.Frames());
    outcome.Times.Rest = std::max(ProcessCpuSeconds() - start - outcome.Times.Steps(), 0.0);
    return outcome;
}

// SPDX-License-Identifier: GPL-3.0-or-later
// korvan-analyse as a user runs it, without a display: its files against the
// window's own export of the same recording, failures, names and exit codes.
#include <map>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

#include "analyse/SummaryCsv.h"
#include "app/MainFrm.h"
#include "data/SyntheticExperiment.h"
#include "modes/TrackPlots.h"
#include "platform/capture/fake/TFakeCapture.h"
#include "platform/controls/MessageBox.h"
#include "settings/Calibration.h"
#include "settings/OptionsFrm.h"
#include "settings/SelectionSetting.h"
#include "settings/SettingsKeys.h"
#include "tests/EventPump.h"
#include "tests/SettingsFileScope.h"
#include "video/VideoImageFrm.h"

namespace {

struct TRun {
    int ExitCode = -1;  // -1: it crashed or did not end
    QString Errors;
};

// The command with no display and no Qt platform chosen.
TRun RunAnalyse(const QStringList& arguments)
{
    // The child gets the test's environment without the display and Qt platform variables, so it
    // must start with no display at all.
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        environment.remove(name);
    process.setProcessEnvironment(environment);
    // KORVAN_ANALYSE_PROGRAM names the program to start; only standard error is kept, standard
    // output is never read.
    process.start(KORVAN_ANALYSE_PROGRAM, arguments);
    // 600000 ms is ten minutes; if the program has not ended by then, or it crashed, ExitCode
    // keeps -1, though the errors written so far are still read.
    const bool ended = process.waitForFinished(600000);
    TRun run;
    run.Errors = QString::fromLocal8Bit(process.readAllStandardError());
    if (ended && process.exitStatus() == QProcess::NormalExit)
        run.ExitCode = process.exitCode();
    return run;
}

// The files of a folder by name, with their bytes.
std::map<QString, QByteArray> FolderContents(const QString& path)
{
    // Only the folder's files are listed, not its subfolders; a file that will not open is
    // reported as a failure under its name.
    std::map<QString, QByteArray> contents;
    const QDir folder(path);
    for (const QString& name : folder.entryList(QDir::Files)) {
        QFile file(folder.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        contents[name] = file.readAll();
    }
    return contents;
}

// The records of summary.csv (whose fields here hold no comma or quote), header first.
std::vector<QStringList> SummaryRecords(const QString& folder)
{
    // The file is split on bare newlines, so each record's CR is its last byte, checked and then
    // cut off; empty pieces, such as the one after the last newline, are skipped.
    QFile file(QDir(folder).filePath("summary.csv"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    std::vector<QStringList> records;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (!line.isEmpty()) {
            EXPECT_TRUE(line.endsWith('\r'));
            records.push_back(QString::fromUtf8(line.chopped(1)).split(','));
        }
    }
    return records;
}

QString Field(const std::vector<QStringList>& records, size_t row, TSummaryColumn column)
{
    // The column's enum value is its index in the record; a record shorter than that gives an
    // empty string through value().
    return records.at(row).value(qsizetype(column));
}

TExperimentSetup SmallWalk(uint32_t seed)
{
    // A small generated walk of 30 frames at 64 x 48; the seed alone tells two walks apart.
    TExperimentSetup setup;
    setup.Width = 64;
    setup.Height = 48;
    setup.Frames = 30;
    setup.Diffusion = 0.5;
    setup.ParticleSigma = 2;
    setup.FringePeriod = 24;
    setup.Seed = seed;
    return setup;
}

// A case of the batch against the window.
struct TWindowCase {
    const char* Name;
    bool Sample;  // the shipped recording; else a small generated walk
    const char* Mode;  // the window's (General/Mode)
    TRect Selection;  // dragged in the window; empty: none
    bool SelectionAsOption;  // given to the batch as --selection rather than kept in the settings
    // From and To go together: the batch gets --from and --to only when From is set.
    int From, To;  // 0: not given
    std::vector<std::pair<TSettingKey, const char*>> Settings;
};

// Googletest prints a parameter through this, so failures show the case's name.
void PrintTo(const TWindowCase& c, std::ostream* out)
{
    *out << c.Name;
}

class BatchAgainstWindow : public testing::TestWithParam<TWindowCase> {};

// The window plays the recording (or steps from From to To) with the
// selection dragged before the mode is chosen, and exports; the batch, given
// the same settings file, writes the same files byte for byte, and its summary
// gives the figures of those files.
TEST_P(BatchAgainstWindow, WritesTheWindowsExportByteForByte)
{
    const TWindowCase& c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString settingsFile = dir.filePath("korvan.ini");
    // Declared after dir, so it is destroyed before the folder is removed, and every setting
    // written below goes to korvan.ini inside it.
    const TSettingsFileScope settings(settingsFile.toStdString());
    // Any message box the window would show becomes a test failure with its text; the old sink is
    // put back once the window is gone.
    const TMessageSink previousSink =
        SetMessageSink([](const std::string& text, TMessageIcon) { ADD_FAILURE() << text; });
    TFakeCapture capture;
    QString recording = KORVAN_SAMPLE_RECORDING;
    // The generated walk is written as an ffv1 video beside the settings file.
    if (!c.Sample) {
        recording = dir.filePath("walk.mkv");
        WriteVideo(recording.toStdString(), "ffv1", MakeExperiment(SmallWalk(7)));
    }
    // The settings are written before the window is made: test mode with this recording as the
    // test file, then the case's own keys on top.
    WriteIniString(kGeneralTestMode, "1");
    WriteIniString(kGeneralTestFile, recording.toStdString());
    WriteIniString(kGeneralFramesPerSec, "1000");
    WriteIniString(kGeneralRecordedRate, "0");
    WriteIniString(kGeneralMode, c.Mode);
    for (const auto& [key, value] : c.Settings)
        WriteIniString(key, value);

    const QString windowFolder = dir.filePath("window");
    ASSERT_TRUE(QDir().mkpath(windowFolder));
    {
        // The window lives only in this block, so its destruction, and the settings it writes when
        // it closes, come before the stored selection is checked.
        auto form = std::make_unique<TMainForm>();
        // The save dialog answers windowFolder/walk, so every exported file starts with walk.
        form->SaveDataDialog = [&](QWidget*, const QString&) { return std::optional<QString>(windowFolder + "/walk"); };
        form->show();
        // When a part is asked for, the window first moves to frame From.
        if (c.From > 0)
            VideoImageForm->SeekFrame(c.From);
        // The drag is a press at the top-left corner, a move, and a release at the bottom-right
        // corner.
        if (!c.Selection.IsEmpty()) {
            TImage* overlay = VideoImageForm->ImageControl;
            VideoImageForm->ImageControlMouseDown(overlay, Qt::LeftButton, {}, c.Selection.Left, c.Selection.Top);
            VideoImageForm->ImageControlMouseMove(overlay, {}, c.Selection.Right, c.Selection.Bottom);
            VideoImageForm->ImageControlMouseUp(overlay, Qt::LeftButton, {}, c.Selection.Right, c.Selection.Bottom);
        }
        // SearchBrown is the tracking mode; any other Mode picks the hyperbola one, as the batch's
        // --mode below does.
        if (std::string(c.Mode) == "SearchBrown")
            form->MenuItem_BrownClick();
        else
            form->MenuItem_KlinClick();
        // With To set, the window steps one frame at a time until playback reaches To; otherwise
        // the preview plays until its menu item unchecks itself, waiting at most 120000 ms, two
        // minutes.
        if (c.To > 0) {
            while (VideoImageForm->Playback().Frame < c.To)
                VideoImageForm->StepFrame(1);
        } else {
            form->ToolButtonPreview->click();
            ASSERT_TRUE(PumpUntil([&] { return !form->MenuItem_VideoPreview->isChecked(); }, 120000));
        }
        form->MenuItem_ExportClick();
    }
    // SelectionText of an empty rectangle is empty, so the cases without a drag expect no stored
    // selection.
    EXPECT_EQ(ReadIniString(kGeneralSelection, ""), SelectionText(c.Selection)) << "the window keeps the selection";
    SetMessageSink(previousSink);

    QStringList arguments{"--mode",     std::string(c.Mode) == "SearchBrown" ? "tracking" : "hyperbola",
                          "--settings", settingsFile,
                          "--out",      dir.filePath("batch")};
    // The stored selection is cleared, so the batch can take it only from --selection.
    if (c.SelectionAsOption) {
        WriteIniString(kGeneralSelection, "");
        arguments << "--selection" << QString::fromStdString(SelectionText(c.Selection));
    }
    if (c.From > 0)
        arguments << "--from" << QString::number(c.From) << "--to" << QString::number(c.To);
    // The settings file's bytes are kept before the run to prove afterwards that the batch did not
    // change them.
    QFile settingsBytes(settingsFile);
    ASSERT_TRUE(settingsBytes.open(QIODevice::ReadOnly));
    const QByteArray settingsBefore = settingsBytes.readAll();
    settingsBytes.close();
    const TRun run = RunAnalyse(arguments << recording);
    EXPECT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
    ASSERT_TRUE(settingsBytes.open(QIODevice::ReadOnly));
    EXPECT_EQ(settingsBytes.readAll(), settingsBefore) << "the settings file is only read";
    EXPECT_EQ(run.Errors, "") << "no progress line off a terminal";

    const std::map<QString, QByteArray> window = FolderContents(windowFolder);
    std::map<QString, QByteArray> batch = FolderContents(dir.filePath("batch"));
    ASSERT_TRUE(batch.contains("summary.csv"));
    // summary.csv is the batch's own; without it both folders must hold the same set of files.
    batch.erase("summary.csv");
    ASSERT_GE(window.size(), 4u) << "the window exported nothing to compare";
    // The batch names the files after the recording.
    const QString name = QFileInfo(recording).completeBaseName();
    ASSERT_EQ(batch.size(), window.size());
    for (const auto& [file, bytes] : window) {
        // The window's names start with walk, four characters: walk-msd.csv gives -msd.csv, which
        // the batch puts after the recording's complete base name.
        const QString batchName = name + file.mid(4);
        ASSERT_TRUE(batch.contains(batchName)) << batchName.toStdString();
        EXPECT_TRUE(batch.at(batchName) == bytes) << file.toStdString() << " differs";
    }

    const std::vector<QStringList> records = SummaryRecords(dir.filePath("batch"));
    // The header and one record for the one recording.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].join(','),
              "file,frames,mode,D,D_error,D_unit,N,lags,x,a,a_error,b,b_error,rms,asymptote,error");
    // The file field holds the recording path exactly as it was passed.
    EXPECT_EQ(Field(records, 1, TSummaryColumn::File), recording);
    EXPECT_EQ(Field(records, 1, TSummaryColumn::Error), "");
    if (std::string(c.Mode) == "SearchBrown") {
        // The summary's D, its error, unit and N must match the figures the window wrote in the
        // comment line of walk-msd.csv, and tracking leaves the fit columns empty.
        const QString line = "# D = " + Field(records, 1, TSummaryColumn::D) + " +- " +
            Field(records, 1, TSummaryColumn::DError) + " " + Field(records, 1, TSummaryColumn::DUnit) +
            " (N = " + Field(records, 1, TSummaryColumn::N) + ")";
        EXPECT_TRUE(window.at("walk-msd.csv").contains(line.toUtf8())) << line.toStdString();
        EXPECT_EQ(Field(records, 1, TSummaryColumn::A), "");
    } else {
        // For the hyperbola mode a, b and the asymptote R must match the fit line in
        // walk-points.csv, and D stays empty.
        const QString line = "# y = a / (x - R) + b: a = " + Field(records, 1, TSummaryColumn::A) +
            " px^2, b = " + Field(records, 1, TSummaryColumn::B) +
            " px, R = " + Field(records, 1, TSummaryColumn::Asymptote);
        EXPECT_TRUE(window.at("walk-points.csv").contains(line.toUtf8())) << line.toStdString();
        EXPECT_EQ(Field(records, 1, TSummaryColumn::D), "");
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Recordings, BatchAgainstWindow, testing::Values(
    TWindowCase{"SampleTracking", true, "SearchBrown", {}, false, 0, 0, {}},
    TWindowCase{"SampleHyperbola", true, "SearchKlin", {20, 10, 120, 110}, true, 0, 0, {}},
    TWindowCase{"WalkTrackingSmoothedAndCalibrated", false, "SearchBrown", {8, 6, 48, 36}, false, 0, 0,
                {{kGeneralTimeMA, "1"}, {kGeneralTimeMAPeriod, "3"}, {kGeneralHorzMA, "1"},
                 {kGeneralHorzMAPeriod, "2"}, {kCalibrationMicronsPerPixel, "0.2"}}},
    TWindowCase{"WalkTrackingPart", false, "SearchBrown", {8, 6, 48, 36}, false, 5, 21, {}},
    TWindowCase{"WalkHyperbola", false, "SearchKlin", {4, 4, 56, 40}, false, 0, 0, {}}),
    [](const testing::TestParamInfo<TWindowCase>& param) { return std::string(param.param.Name); });
// clang-format on

// A folder of recordings with one broken file, more jobs than recordings, and
// two recordings of one name: the broken one's record says why and the
// command ends with 1; the others are analysed in full under names of their own.
TEST(BatchCommand, ABrokenRecordingFailsItsRecordOnly)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Two walks named walk.mkv in different folders, a file of plain text posing as a video, and a
    // path that does not exist make four recordings for six jobs.
    ASSERT_TRUE(QDir().mkpath(dir.filePath("in/a")) && QDir().mkpath(dir.filePath("in/b")));
    const TExperimentSetup walk = SmallWalk(3);
    WriteVideo(dir.filePath("in/a/walk.mkv").toStdString(), "ffv1", MakeExperiment(walk));
    WriteVideo(dir.filePath("in/b/walk.mkv").toStdString(), "ffv1", MakeExperiment(SmallWalk(4)));
    QFile broken(dir.filePath("in/broken.mkv"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("no video at all");
    broken.close();

    const QStringList recordings{dir.filePath("in/a/walk.mkv"), dir.filePath("in/broken.mkv"),
                                 dir.filePath("in/b/walk.mkv"), dir.filePath("in/none.mkv")};
    const TRun run =
        RunAnalyse(QStringList{"--mode", "tracking", "-j", "6", "--out", dir.filePath("out")} + recordings);
    // A failed recording ends the run with 1, not the 2 of a usage error, and the rest are still
    // analysed.
    EXPECT_EQ(run.ExitCode, 1);
    // Each failure is told on standard error after the program name and the recording's path; the
    // missing one says why in words.
    EXPECT_TRUE(run.Errors.contains("korvan-analyse: " + recordings[1] + ": ")) << run.Errors.toStdString();
    EXPECT_TRUE(run.Errors.contains("korvan-analyse: " + recordings[3] + ": no such file or folder"))
        << run.Errors.toStdString();
    EXPECT_FALSE(run.Errors.contains('\r')) << "no progress line off a terminal";

    const std::vector<QStringList> records = SummaryRecords(dir.filePath("out"));
    // A header and one record per recording, in the order given whatever the number of jobs.
    ASSERT_EQ(records.size(), 5u);
    for (size_t row = 1; row < records.size(); ++row) {
        EXPECT_EQ(Field(records, row, TSummaryColumn::File), recordings[qsizetype(row - 1)]);
        EXPECT_EQ(Field(records, row, TSummaryColumn::Mode), "tracking");
        // Rows 1 and 3 are the two walks; the broken and the missing file have 0 frames, an error,
        // no D and no unit.
        const bool good = row == 1 || row == 3;
        EXPECT_EQ(Field(records, row, TSummaryColumn::Error).isEmpty(), good) << row;
        EXPECT_EQ(Field(records, row, TSummaryColumn::Frames), good ? QString::number(walk.Frames) : "0") << row;
        EXPECT_EQ(Field(records, row, TSummaryColumn::D).isEmpty(), !good) << row;
        EXPECT_EQ(Field(records, row, TSummaryColumn::DUnit), good ? "px^2/frame" : "") << row;
    }
    const std::map<QString, QByteArray> out = FolderContents(dir.filePath("out"));
    EXPECT_EQ(out.size(), 17u) << "8 files for each walk and the summary";
    // The second walk.mkv gets its files under walk-2.
    for (const char* name : {"walk-track.csv", "walk-2-track.csv", "walk-r2.pdf", "walk-2-r2.pdf"})
        EXPECT_TRUE(out.contains(name)) << name;
    // Seeds 3 and 4 give different walks, so equal tracks would mean one analysis was written
    // twice.
    EXPECT_NE(out.at("walk-track.csv"), out.at("walk-2-track.csv"));
}

// A PDF plot carries no time of its making: the batch's equals the window's
// whatever the second each was written in.
TEST(BatchCommand, APdfPlotIsTheSameAtAnyTime)
{
    TTrackMeasurement measurement;
    // Five points whose first two values run 0,1,2,0,1 and 0,0,1,1,2.
    for (int step = 0; step < 5; ++step)
        measurement.Add({double(step % 3), double(step / 2), 0.1, 0.1, true, false, step, false});
    const std::string pdf = MsdPlot(measurement, ReadCalibration(0)).Pdf();
    // No /CreationDate entry, yet the text still starts with the PDF header and holds a startxref,
    // so a whole file was made.
    EXPECT_EQ(pdf.find("/CreationDate"), std::string::npos);
    EXPECT_EQ(pdf.rfind("%PDF-", 0), 0u);
    EXPECT_NE(pdf.find("startxref"), std::string::npos);
}

TEST(BatchCommand, UsageErrorsEndWithTwo)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // An empty file named file, so file/out cannot be made as a folder.
    QFile blocker(dir.filePath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Each case must exit with 2 and begin its standard error with the message; in the first two,
    // --out points at the temporary folder itself.
    const std::pair<QStringList, QString> cases[] = {
        {{"--out", dir.path(), "a.mkv"}, "korvan-analyse: --mode is missing"},
        {{"--mode", "tracking", "--settings", dir.filePath("none.ini"), "--out", dir.path(), "a.mkv"},
         "korvan-analyse: the settings file " + dir.filePath("none.ini") + " does not exist."},
        {{"--mode", "tracking", "--out", dir.filePath("file/out"), "a.mkv"},
         "korvan-analyse: cannot make the output folder " + dir.filePath("file/out") + "."},
    };
    for (const auto& [arguments, message] : cases) {
        const TRun run = RunAnalyse(arguments);
        EXPECT_EQ(run.ExitCode, 2) << message.toStdString();
        EXPECT_TRUE(run.Errors.startsWith(message)) << run.Errors.toStdString();
    }
    // Afterwards the folder holds only the blocker: no summary or output folder was written in any
    // case.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList({"file"}))
        << "nothing written";
}

}  // namespace

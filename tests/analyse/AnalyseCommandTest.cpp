// SPDX-License-Identifier: GPL-3.0-or-later
// The pieces of korvan-analyse: its command line, the names of its files, its
// summary, what its workers tell and its progress line.
#include <gtest/gtest.h>

#include "analyse/AnalyseCommandLine.h"
#include "analyse/OutputNames.h"
#include "analyse/ProgressLine.h"
#include "analyse/SummaryCsv.h"
#include "analyse/WorkerReport.h"
#include "settings/SelectionSetting.h"

namespace {

TEST(AnalyseCommandLine, ReadsEveryOption)
{
    // The last argument is the count -j falls back to, here overridden by -j 3; everything after
    // "--" is a recording, so -b.mkv is not read as an option.
    const TAnalyseCommand command = ParseAnalyseCommandLine(
        {"korvan-analyse", "--mode", "hyperbola", "--settings", "lab.ini", "--selection", "10,20,30,40", "--from", "5",
         "--to", "9", "-j", "3", "--out", "out", "a.mkv", "--", "-b.mkv"},
        2);
    ASSERT_TRUE(command.Run) << command.Error.toStdString();
    const TAnalyseOptions& options = command.Options;
    EXPECT_EQ(options.Mode, TAnalysisMode::Hyperbola);
    EXPECT_EQ(options.SettingsFile, "lab.ini");
    // --selection gives x,y,w,h while TRect holds edges: 10,20,30,40 makes right 10 + 30 = 40 and
    // bottom 20 + 40 = 60.
    EXPECT_EQ(options.Selection, (TRect{10, 20, 40, 60}));
    EXPECT_EQ(options.From, 5);
    EXPECT_EQ(options.To, 9);
    EXPECT_EQ(options.Jobs, 3);
    EXPECT_EQ(options.OutputFolder, "out");
    EXPECT_EQ(options.Recordings, QStringList({"a.mkv", "-b.mkv"}));
    // WorkerOutput is set by none of the options a user gives here.
    EXPECT_TRUE(options.WorkerOutput.isEmpty());

    const TAnalyseCommand defaults =
        ParseAnalyseCommandLine({"korvan-analyse", "--mode", "tracking", "--out", "o", "a.mkv"}, 6);
    ASSERT_TRUE(defaults.Run);
    EXPECT_EQ(defaults.Options.Jobs, 6) << "-j defaults to the cores";
    // Without --from the first frame is 1; To and Selection stay unset rather than zero.
    EXPECT_EQ(defaults.Options.From, 1);
    EXPECT_FALSE(defaults.Options.To);
    EXPECT_FALSE(defaults.Options.Selection);
}

// Every usage error ends with exit code 2 and names what was wrong.
TEST(AnalyseCommandLine, UsageErrorsSayWhatWasWrong)
{
    // Each case pairs the options after the program name with a piece the error text must contain;
    // a zero width fails like a missing fourth number, and an unknown option is named without its
    // dashes.
    const std::pair<QStringList, const char*> cases[] = {
        {{}, "--mode is missing"},
        {{"--out", "o", "a.mkv"}, "--mode is missing"},
        {{"--mode", "phase", "--out", "o", "a.mkv"}, "--mode must be tracking or hyperbola, not 'phase'"},
        {{"--mode", "tracking", "a.mkv"}, "--out DIR is missing"},
        {{"--mode", "tracking", "--out", "o"}, "no recording given"},
        {{"--mode", "tracking", "--out", "o", "--selection", "1,2,3", "a.mkv"}, "--selection must be four"},
        {{"--mode", "tracking", "--out", "o", "--selection", "1,2,0,4", "a.mkv"}, "--selection must be four"},
        {{"--mode", "tracking", "--out", "o", "--from", "0", "a.mkv"}, "--from must be a frame number from 1"},
        {{"--mode", "tracking", "--out", "o", "--from", "5", "--to", "4", "a.mkv"}, "--to must be a frame number"},
        {{"--mode", "tracking", "--out", "o", "-j", "0", "a.mkv"}, "-j must be a whole number from 1"},
        {{"--mode", "tracking", "--out", "o", "-j", "many", "a.mkv"}, "-j must be a whole number from 1"},
        {{"--mode", "tracking", "--out", "o", "--frames", "a.mkv"}, "Unknown option 'frames'"},
        {{"--mode"}, "Missing value after '--mode'"},
        {{"--mode", "tracking", "--settings", "", "--out", "o", "a.mkv"}, "--settings needs a file name"},
    };
    for (const auto& [arguments, message] : cases) {
        // Each case gets the program name in front and a core count of 2.
        const TAnalyseCommand command = ParseAnalyseCommandLine(QStringList{"korvan-analyse"} + arguments, 2);
        EXPECT_FALSE(command.Run) << arguments.join(' ').toStdString();
        EXPECT_EQ(command.ExitCode, 2) << arguments.join(' ').toStdString();
        // Containment, not equality, so the error may say more around the expected words.
        EXPECT_TRUE(command.Error.contains(message)) << command.Error.toStdString();
    }
}

TEST(AnalyseCommandLine, HelpNamesEveryOptionAndTheSummaryColumns)
{
    const TAnalyseCommand command = ParseAnalyseCommandLine({"korvan-analyse", "--help"}, 2);
    // Help is no error: Run is false yet the exit code is 0, and the text goes to Output.
    EXPECT_FALSE(command.Run);
    EXPECT_EQ(command.ExitCode, 0);
    for (const char* text : {"--mode <mode>", "--settings <file>", "--selection <x,y,w,h>", "--from <frame>",
                             "--to <frame>", "-j <n>", "--out <dir>", "RECORDING...",
                             "file,frames,mode,D,D_error,D_unit,N,lags,x,a,a_error,b,b_error,rms,asymptote,error",
                             "NAME-2", "Exit status"})
        EXPECT_TRUE(command.Output.contains(text)) << text;
    EXPECT_FALSE(command.Output.contains("worker")) << "the worker's options are not the user's";
}

TEST(SelectionSetting, ReadsFourWholeNumbers)
{
    // Spaces around the numbers are allowed; a negative edge, a zero width, a non-number or a
    // count other than four is refused, as are a left edge at the int maximum, which 2147483647 +
    // 1 would pass, and 99999999999, which no int holds.
    const std::pair<const char*, std::optional<TRect>> cases[] = {
        {"10,20,30,40", TRect{10, 20, 40, 60}},
        {" 0 , 0 , 1 , 1 ", TRect{0, 0, 1, 1}},
        {"", std::nullopt},
        {"1,2,3", std::nullopt},
        {"1,2,3,4,5", std::nullopt},
        {"-1,2,3,4", std::nullopt},
        {"1,2,0,4", std::nullopt},
        {"1,2,3,x", std::nullopt},
        {"2147483647,0,1,1", std::nullopt},
        {"99999999999,0,1,1", std::nullopt},
    };
    for (const auto& [text, selection] : cases)
        EXPECT_EQ(ParseSelection(text), selection) << text;
    EXPECT_EQ(SelectionText(TRect{10, 20, 40, 60}), "10,20,30,40");
    // A rectangle of zero size gives the empty text, the same as no selection.
    EXPECT_EQ(SelectionText(TRect{70, 80, 70, 80}), "") << "a click selects nothing";
}

TEST(OutputNames, EachRecordingGetsANameOfItsOwn)
{
    // A name is the recording's base name without its last suffix (run.2.tif gives run.2), a
    // trailing slash is dropped and "/" becomes recording; clashes take the next free -N:
    // b/run.avi skips run-2, which run-2.tif itself claims, to get run-3, and c/run.mkv gets
    // run-4.
    const std::pair<QStringList, QStringList> cases[] = {
        {{"a/run.mkv", "b/run.avi", "run-2.tif", "c/run.mkv"}, {"run", "run-3", "run-2", "run-4"}},
        {{"frames/", "x/frames", "brownian.mkv"}, {"frames", "frames-2", "brownian"}},
        {{"/", "run.2.tif"}, {"recording", "run.2"}},
        {{"same.mkv", "same.mkv"}, {"same", "same-2"}},
    };
    for (const auto& [recordings, names] : cases)
        EXPECT_EQ(UniqueOutputNames(recordings), names) << recordings.join(' ').toStdString();
}

TEST(SummaryCsv, QuotesWhatRfc4180Quotes)
{
    TSummaryRow row;
    // The file name holds a quote, a comma and a newline, each of which forces quoting.
    row[TSummaryColumn::File] = "a \"b\", c\nd.mkv";
    row[TSummaryColumn::Frames] = "12";
    row[TSummaryColumn::Mode] = "tracking";
    row[TSummaryColumn::D] = "0.25";
    row[TSummaryColumn::Error] = "plain";
    // Quotes are doubled inside the quoted field, the newline stays bare inside it, each record
    // ends in CRLF, and the eleven unset columns between D and error come out empty.
    EXPECT_EQ(SummaryCsv({row}),
              "file,frames,mode,D,D_error,D_unit,N,lags,x,a,a_error,b,b_error,rms,asymptote,error\r\n"
              "\"a \"\"b\"\", c\nd.mkv\",12,tracking,0.25,,,,,,,,,,,,plain\r\n");
}

// A worker's outcome reaches the batch whole, whatever its fields hold.
TEST(WorkerReport, LinesCarryProgressAndOutcome)
{
    TAnalysisOutcome outcome;
    // Non-ASCII text, quotes, a comma and newlines in the fields must not break the one-line form.
    outcome.Row[TSummaryColumn::File] = "ü \"x\"\n,y.mkv";
    outcome.Row[TSummaryColumn::Error] = "line\nbreak";
    // Five times in order; the checks read the first as Decode and the last as Rest.
    outcome.Times = {1.5, 0.25, 2, 0.5, 0.125};
    const std::string line = OutcomeLine(outcome);
    ASSERT_EQ(line.find('\n'), line.size() - 1) << "one line";
    // The reader is given the line without its final newline.
    const std::optional<TAnalysisOutcome> read =
        ReadOutcomeLine(QByteArray::fromStdString(line.substr(0, line.size() - 1)));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->Row.Fields, outcome.Row.Fields);
    EXPECT_EQ(read->Times.Decode, 1.5);
    EXPECT_EQ(read->Times.Rest, 0.125);

    // A progress line is "frames", the frames done and the total, separated by single spaces.
    const std::optional<TWorkerProgress> progress = ReadProgressLine("frames 12 250");
    ASSERT_TRUE(progress);
    EXPECT_EQ(progress->Done, 12);
    EXPECT_EQ(progress->Total, 250);
    EXPECT_EQ(ProgressLine({12, 250}), "frames 12 250\n");
    // Each malformed line is refused by both readers, so neither kind of line is taken for the
    // other.
    for (const char* other : {"frames 12", "frames x 3", "outcome {", "hello"}) {
        EXPECT_FALSE(ReadProgressLine(other)) << other;
        EXPECT_FALSE(ReadOutcomeLine(other)) << other;
    }
}

TEST(ProgressLine, CountsRecordingsRateAndTimeLeft)
{
    // Four recordings are expected in all; Text takes the seconds since the start, and at 0 only
    // the count shows.
    TProgressLine progress(4);
    EXPECT_EQ(progress.Text(0), "0/4 recordings");
    // Frames takes a recording's index, frames done and total: 100 + 50 = 150 done in all, 200 -
    // 50 = 150 left of the second, and the 450 frames left at 100 frames/s make 4.5 s, shown as
    // 0:05.
    progress.Frames(0, 100, 100);
    progress.Finished(0);
    progress.Frames(1, 50, 200);
    // 150 frames in 1.5 s; left: 150 of the second and 150 guessed for each of two unknown.
    EXPECT_EQ(progress.Text(1.5), "1/4 recordings, 100 frames/s, 0:05 left");
}

}  // namespace

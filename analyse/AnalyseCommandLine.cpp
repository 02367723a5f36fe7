// SPDX-License-Identifier: GPL-3.0-or-later
#include "analyse/AnalyseCommandLine.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include "settings/SelectionSetting.h"

namespace {

// The exit code of every usage error, returned through UsageError; --help and --version end with 0
// instead.
constexpr int kUsageError = 2;

// What --help says after the options.
constexpr char kHelpEnd[] = R"(
Each recording is analysed as the window analyses it when it plays it to the
end: the settings file's smoothing, calibration and other keys apply, the
selection is --selection or else the one last drawn in the window
(General/Selection of the settings file), and the working mode's step runs on
every frame from --from to --to, in order, as fast as the machine allows.
Each recording is analysed on one core.

Files written in DIR (made when missing), each replaced atomically:
  NAME-track.csv, NAME-msd.csv, NAME-msd.png/.svg/.pdf, NAME-r2.png/.svg/.pdf
    for tracking, and NAME-points.csv, NAME-points.png/.svg/.pdf for the
    hyperbola of the last frame (when a fringe was found): the files, names
    and contents of the window's File > Export for the same recording and
    settings.
  summary.csv: one record per recording, in the order given (RFC 4180, '.'
    as the decimal point), with the columns
    file,frames,mode,D,D_error,D_unit,N,lags,x,a,a_error,b,b_error,rms,asymptote,error
    (empty where they do not apply): D by maximum likelihood and its standard
    error in D_unit, N the track points, lags the MSD lags fitted, x the
    reduced localisation error; the hyperbola's a, b, their standard errors,
    the RMS residual and the asymptote's column; error why a recording failed.
NAME is the recording's name without its ending (a folder's own name). Where
recordings share a name, the first keeps it and each later one takes NAME-2,
NAME-3, ... (the first that is no other recording's name). Files of an
earlier run in DIR are replaced.

A recording that cannot be read or analysed is reported in its record and on
standard error; the others go on. On a terminal a progress line shows the
recordings done, the frames per second and the time left.

Exit status: 0 when every recording was analysed, 1 when some failed, 2 for a
usage error. Qt's platform is QT_QPA_PLATFORM's, offscreen when it is unset:
no display is needed.
)";

// Builds a command that must not run: the caller only writes `output` to standard output, `error`
// to standard error and exits with `exitCode`. Help, version and every usage error end through
// here.
TAnalyseCommand Ending(int exitCode, QString output, QString error)
{
    TAnalyseCommand command;
    command.Run = false;
    command.ExitCode = exitCode;
    command.Output = std::move(output);
    command.Error = std::move(error);
    return command;
}

// The message names the program, then the fault, then a hint on a second line. For example, with
// the name NAME and the text "no recording given.", the result is "NAME: no recording given."
// followed by "Try 'NAME --help' for more information.".
TAnalyseCommand UsageError(const QString& text)
{
    const QString name = QCoreApplication::applicationName();
    return Ending(kUsageError, {},
                  name + QStringLiteral(": ") + text + QStringLiteral("\nTry '") + name +
                      QStringLiteral(" --help' for more information.\n"));
}

// A whole number from `least` up, or nothing.
std::optional<int32_t> WholeNumber(const QString& text, int32_t least)
{
    // Text that is not a number, that does not fit an int, or that is empty leaves ok false. So an
    // unset option's empty value gives nothing, as does "abc"; "0" with `least` 1 gives nothing
    // too.
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < least)
        return std::nullopt;
    return value;
}

}  // namespace

// Any value other than Tracking gives "hyperbola". These are exactly the two words the parser
// accepts for --mode, which is why the batch can hand the name back to a worker unchanged.
const char* AnalysisModeName(TAnalysisMode mode)
{
    return mode == TAnalysisMode::Tracking ? "tracking" : "hyperbola";
}

// Registers the options, parses, answers --help and --version first, then checks each option in
// turn. It returns at the first fault, so only one usage error is ever reported.
TAnalyseCommand ParseAnalyseCommandLine(const QStringList& arguments, int cores)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Analyses recordings without a window: the working mode on every frame, the window's "
                       "export files for each recording and a summary of all in one table."));
    // -h/--help is built here and added with the other options. When it is set, its text is
    // returned for the caller to print rather than shown by the parser.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Displays help on commandline options."));
    // Registers -v and --version. This is checked only after help, so when both are given, help
    // wins.
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption mode(QStringLiteral("mode"),
                                  QStringLiteral("The working mode: tracking (particle tracking) or hyperbola "
                                                 "(hyperbola reconstruction)."),
                                  QStringLiteral("mode"));
    const QCommandLineOption settings(QStringLiteral("settings"),
                                      QStringLiteral("Take the program's settings from <file> (an INI file as the "
                                                     "window keeps, only read). Without it, the defaults."),
                                      QStringLiteral("file"));
    const QCommandLineOption selection(QStringLiteral("selection"),
                                       QStringLiteral("The selection: left and top edge, width and height in "
                                                      "pixels. Without it, the settings' (else the whole frame)."),
                                       QStringLiteral("x,y,w,h"));
    const QCommandLineOption from(QStringLiteral("from"),
                                  QStringLiteral("The first frame analysed (default 1, the first)."),
                                  QStringLiteral("frame"));
    const QCommandLineOption to(QStringLiteral("to"),
                                QStringLiteral("The last frame analysed (default: the recording's last)."),
                                QStringLiteral("frame"));
    const QCommandLineOption jobs(QStringLiteral("j"),
                                  QStringLiteral("Analyse <n> recordings at once (default: the number of cores "
                                                 "this process may use)."),
                                  QStringLiteral("n"));
    const QCommandLineOption out(QStringLiteral("out"),
                                 QStringLiteral("The folder the files go to (made when missing)."),
                                 QStringLiteral("dir"));
    // These stay non-const because setFlags changes them. addOptions takes copies, so the flags
    // must be set before it is called.
    QCommandLineOption workerOutput(QStringLiteral("worker-output"), {}, QStringLiteral("base"));
    QCommandLineOption workerCpu(QStringLiteral("worker-cpu"), {}, QStringLiteral("cpu"));
    QCommandLineOption stepTimes(QStringLiteral("step-times"), {}, QStringLiteral("file"));
    for (QCommandLineOption* hidden : {&workerOutput, &workerCpu, &stepTimes})
        hidden->setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOptions({help, mode, settings, selection, from, to, jobs, out, workerOutput, workerCpu, stepTimes});
    parser.addPositionalArgument(QStringLiteral("recordings"),
                                 QStringLiteral("Video files, TIFF stacks or folders of pictures."),
                                 QStringLiteral("RECORDING..."));

    // parse() only reports unknown options or missing values as text. The exit is therefore left
    // to the caller through UsageError.
    if (!parser.parse(arguments))
        return UsageError(parser.errorText());
    // Help is answered before any validation, so "--help" alone succeeds even though --mode and
    // --out are missing.
    if (parser.isSet(help)) {
        QString text = parser.helpText();
        // Without an application object Qt cannot tell the program's name.
        text.replace(QStringLiteral("<executable_name>"), arguments.value(0, QCoreApplication::applicationName()));
        return Ending(0, text + QString::fromLatin1(kHelpEnd), {});
    }
    if (parser.isSet(version))
        return Ending(0, QCoreApplication::applicationName() + u' ' + QCoreApplication::applicationVersion() + u'\n',
                      {});

    TAnalyseCommand command;
    TAnalyseOptions& options = command.Options;
    // With `cores` 0 or negative, for example when no processor list could be read, the default is
    // still one job.
    options.Jobs = std::max(cores, 1);
    const QString modeName = parser.value(mode);
    // --mode is required of users and workers alike. The batch always passes it on to each worker.
    if (!parser.isSet(mode))
        return UsageError(QStringLiteral("--mode is missing (tracking or hyperbola)."));
    if (modeName == QLatin1String("tracking"))
        options.Mode = TAnalysisMode::Tracking;
    else if (modeName == QLatin1String("hyperbola"))
        options.Mode = TAnalysisMode::Hyperbola;
    else
        return UsageError(QStringLiteral("--mode must be tracking or hyperbola, not '%1'.").arg(modeName));
    // An explicitly empty value, as in --settings=, is an error rather than "use the defaults".
    if (parser.isSet(settings)) {
        options.SettingsFile = parser.value(settings);
        if (options.SettingsFile.isEmpty())
            return UsageError(QStringLiteral("--settings needs a file name."));
    }
    // On failure the message quotes the text as typed, not what ParseSelection made of it.
    if (parser.isSet(selection)) {
        options.Selection = ParseSelection(parser.value(selection).toStdString());
        if (!options.Selection)
            return UsageError(QStringLiteral("--selection must be four whole numbers X,Y,W,H (X, Y from 0, W, H "
                                             "from 1), not '%1'.")
                                  .arg(parser.value(selection)));
    }
    if (parser.isSet(from)) {
        const std::optional<int32_t> value = WholeNumber(parser.value(from), 1);
        if (!value)
            return UsageError(
                QStringLiteral("--from must be a frame number from 1, not '%1'.").arg(parser.value(from)));
        options.From = *value;
    }
    // --to is checked against From as parsed above, so the earlier lines must run first. With
    // --from 5 --to 3 the lower bound is 5 and the message names it; without --from, any --to from
    // 1 is accepted.
    if (parser.isSet(to)) {
        options.To = WholeNumber(parser.value(to), options.From);
        if (!options.To)
            return UsageError(QStringLiteral("--to must be a frame number from --from (%1) on, not '%2'.")
                                  .arg(options.From)
                                  .arg(parser.value(to)));
    }
    if (parser.isSet(jobs)) {
        const std::optional<int32_t> value = WholeNumber(parser.value(jobs), 1);
        if (!value)
            return UsageError(QStringLiteral("-j must be a whole number from 1, not '%1'.").arg(parser.value(jobs)));
        options.Jobs = *value;
    }
    // The hidden worker options are taken without validation. A --worker-cpu that is unset,
    // negative or not a number becomes -1, meaning any processor.
    options.WorkerOutput = parser.value(workerOutput);
    options.WorkerCpu = WholeNumber(parser.value(workerCpu), 0).value_or(-1);
    options.StepTimesFile = parser.value(stepTimes);
    // Everything after "--" is positional, so a recording whose path starts with '-' is still read
    // as a recording.
    options.Recordings = parser.positionalArguments();
    // --out is required only outside a worker. A worker writes to the WorkerOutput base and leaves
    // OutputFolder empty.
    if (options.WorkerOutput.isEmpty()) {
        options.OutputFolder = parser.value(out);
        if (options.OutputFolder.isEmpty())
            return UsageError(QStringLiteral("--out DIR is missing: the folder the files go to."));
    }
    // Because --out is checked first, a command line missing both --out and recordings reports
    // --out.
    if (options.Recordings.isEmpty())
        return UsageError(QStringLiteral("no recording given."));
    // The batch starts each worker on a single recording, and this enforces that contract.
    if (!options.WorkerOutput.isEmpty() && options.Recordings.size() != 1)
        return UsageError(QStringLiteral("a worker analyses one recording."));
    return command;
}

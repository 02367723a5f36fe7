// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CommandLine.h"
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>

namespace {

// The options QGuiApplication and QApplication take out of the command line
// themselves: accepted here without a word in the help.
void AcceptQtOptions(QCommandLineParser& parser)
{
    for (const char* name : {"platform", "platformpluginpath", "platformtheme", "plugin", "display", "geometry",
                             "qwindowgeometry", "qwindowicon", "qwindowtitle", "session", "style", "stylesheet"}) {
        QCommandLineOption option(QString::fromLatin1(name), QString(), QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    for (const char* name : {"reverse", "widgetcount"}) {
        QCommandLineOption option(QString::fromLatin1(name));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
}

TCommandLine Ending(int exitCode, QString output, QString error)
{
    return {false, exitCode, std::move(output), std::move(error), {}};
}

}  // namespace

TCommandLine ParseCommandLine(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Live camera frames or recordings of a laboratory experiment: brightness profile, "
                       "fringe and particle tracking, phase difference."));
    // Qt's own options have one dash and long names.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // Qt's own help option would add --help-all, which needs an application
    // object to list Qt's options.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Displays help on commandline options."));
    parser.addOption(help);
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption settings(QStringLiteral("settings"),
                                      QStringLiteral("Keep the settings in <file> instead of the usual one."),
                                      QStringLiteral("file"));
    parser.addOption(settings);
    AcceptQtOptions(parser);

    const QString name = QCoreApplication::applicationName();
    if (!parser.parse(arguments))
        return Ending(1, {}, name + QStringLiteral(": ") + parser.errorText() + u'\n');
    if (parser.isSet(help)) {
        // Without an application object Qt cannot tell the program's name.
        QString text = parser.helpText();
        text.replace(QStringLiteral("<executable_name>"), arguments.value(0, name));
        return Ending(0, text, {});
    }
    if (parser.isSet(version))
        return Ending(0, name + u' ' + QCoreApplication::applicationVersion() + u'\n', {});
    TCommandLine line;
    if (parser.isSet(settings)) {
        line.SettingsFile = QFile::encodeName(parser.value(settings)).toStdString();
        if (line.SettingsFile.empty())
            return Ending(1, {}, name + QStringLiteral(": --settings needs a file name.\n"));
    }
    return line;
}

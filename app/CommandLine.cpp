// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CommandLine.h"
#include <algorithm>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>

namespace {

// The program's option of that name (without dashes), or null.
const QCommandLineOption* OwnOption(const QList<QCommandLineOption>& options, const QString& name)
{
    const auto found = std::find_if(options.begin(), options.end(),
                                    [&](const QCommandLineOption& option) { return option.names().contains(name); });
    return found != options.end() ? &*found : nullptr;
}

// Single-dash options belong to Qt unless they are the program's own: Qt takes
// its own (-platform, -style, -nograb, ...) out of the command line when the
// application object is made, and leaves alone what it does not know. Their
// values stay behind as plain arguments, which the program does not read. The
// value of one of the program's own options is kept whatever it looks like.
QStringList WithoutQtOptions(const QStringList& arguments, const QList<QCommandLineOption>& options)
{
    QStringList own;
    bool valueNext = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == QLatin1String("--") && !valueNext)
            return own + arguments.mid(i);
        const bool option = i > 0 && !valueNext && argument.size() > 1 && argument[0] == u'-';
        valueNext = false;
        if (!option) {
            own << argument;
            continue;
        }
        const bool singleDash = argument[1] != u'-';
        const QString name = argument.mid(singleDash ? 1 : 2).section(u'=', 0, 0);
        const QCommandLineOption* known = OwnOption(options, name);
        if (singleDash && known == nullptr)
            continue;
        own << argument;
        valueNext = known != nullptr && !known->valueName().isEmpty() && !argument.contains(u'=');
    }
    return own;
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

    const QString name = QCoreApplication::applicationName();
    if (!parser.parse(WithoutQtOptions(arguments, {help, version, settings})))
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

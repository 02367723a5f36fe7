// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CommandLine.h"
#include "app/KorvanApplication.h"
#include <gtest/gtest.h>

namespace {

TCommandLine Parse(const QStringList& options)
{
    // Name and version are set before each parse; the --version case expects "korvan " and
    // KORVAN_VERSION back.
    TKorvanApplication::SetNameAndVersion();
    // The program name goes first, as in a real argument list.
    return ParseCommandLine(QStringList{QStringLiteral("korvan")} + options);
}

TEST(CommandLine, RunsWithTheSettingsFileNamedOrTheUsualOne)
{
    // An empty expected name means no --settings; Qt's own options such as -platform, -style or
    // -nograb are let through, a later --settings wins over an earlier one, the single-dash
    // -settings and the --settings= form work too, a value may start with a dash, and nothing
    // after "--" counts as an option.
    const std::pair<QStringList, std::string> cases[] = {
        {{}, ""},
        {{"--settings", "lab/laser.ini"}, "lab/laser.ini"},
        {{"--settings=/lab/прибор.ini"}, "/lab/прибор.ini"},
        {{"-platform", "offscreen", "-style", "Fusion", "-reverse"}, ""},
        {{"--settings", "a.ini", "--settings", "b.ini"}, "b.ini"},
        {{"-nograb", "-dograb", "-qwindowtitle", "Лаборатория", "-settings", "c.ini"}, "c.ini"},
        {{"-plugin", "evdevmouse", "-platformtheme=xdgdesktopportal", "-widgetcount"}, ""},
        {{"--settings", "-x.ini"}, "-x.ini"},
        {{"--", "-nograb"}, ""},
    };
    for (const auto& [options, settings] : cases) {
        const TCommandLine line = Parse(options);
        EXPECT_TRUE(line.Run) << options.join(' ').toStdString();
        EXPECT_EQ(line.SettingsFile, settings) << options.join(' ').toStdString();
        EXPECT_TRUE(line.Output.isEmpty() && line.Error.isEmpty());
    }
}

TEST(CommandLine, HelpAndVersionEndTheProgramWell)
{
    for (const char* option : {"--help", "-h"}) {
        const TCommandLine line = Parse({option});
        EXPECT_FALSE(line.Run);
        EXPECT_EQ(line.ExitCode, 0);
        EXPECT_TRUE(line.Output.startsWith("Usage: ")) << line.Output.toStdString();
        EXPECT_TRUE(line.Output.contains("--settings <file>")) << line.Output.toStdString();
        // Help lists only the program's options, none of Qt's platform ones.
        EXPECT_FALSE(line.Output.contains("platform")) << line.Output.toStdString();
    }
    for (const char* option : {"--version", "-v"}) {
        // --version wins wherever it stands among other valid options.
        const TCommandLine line = Parse({"-nograb", option, "-dograb", "--settings", "x.ini"});
        EXPECT_FALSE(line.Run);
        EXPECT_EQ(line.ExitCode, 0);
        EXPECT_EQ(line.Output.toStdString(), "korvan " KORVAN_VERSION "\n");
    }
}

TEST(CommandLine, AnUnknownOptionOrAMissingValueEndsItWithExitCodeOne)
{
    // Usage errors end with 1 here; an unknown option outweighs --help, and --nograb with two
    // dashes is unknown although -nograb is accepted.
    const std::pair<QStringList, QString> cases[] = {
        {{"--bogus"}, "korvan: Unknown option 'bogus'.\n"},
        {{"--settings"}, "korvan: Missing value after '--settings'.\n"},
        {{"--settings="}, "korvan: --settings needs a file name.\n"},
        {{"--help", "--bogus"}, "korvan: Unknown option 'bogus'.\n"},
        {{"--help-all"}, "korvan: Unknown option 'help-all'.\n"},
        {{"-nograb", "--nograb"}, "korvan: Unknown option 'nograb'.\n"},
    };
    for (const auto& [options, message] : cases) {
        const TCommandLine line = Parse(options);
        EXPECT_FALSE(line.Run);
        EXPECT_EQ(line.ExitCode, 1);
        // The error must match exactly, with the korvan: prefix and the final newline.
        EXPECT_EQ(line.Error, message);
        EXPECT_TRUE(line.Output.isEmpty());
    }
}

}  // namespace

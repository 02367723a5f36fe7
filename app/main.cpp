// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CommandLine.h"
#include "app/KorvanApplication.h"
#include "app/MainFrm.h"
#include "settings/IniPathRule.h"
#include "settings/OptionsFrm.h"

#include <cstdio>

int main(int argc, char* argv[])
{
    TKorvanApplication::SetNameAndVersion();
    QStringList arguments;
    // argv[0] is kept as the first argument; each argument is decoded from the local 8-bit
    // encoding.
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const TCommandLine line = ParseCommandLine(arguments);
    // When the command line does not ask to run, its output and errors are printed and the program
    // exits before any application object exists.
    if (!line.Run) {
        std::fputs(line.Output.toLocal8Bit().constData(), stdout);
        std::fputs(line.Error.toLocal8Bit().constData(), stderr);
        return line.ExitCode;
    }
    // Decided once, before anything reads a setting.
    IniFileName = IniPathForThisProgram(line.SettingsFile);

    TKorvanApplication app(argc, argv);
    int result = 0;
    {
        TMainForm mainForm;
        mainForm.show();
        result = app.exec();
    }
    return result;
}

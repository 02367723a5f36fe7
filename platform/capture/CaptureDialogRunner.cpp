// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/capture/CaptureDialogRunner.h"

#include <QDialog>

namespace {
TDialogRunner& Installed()
{
    static TDialogRunner runner;
    return runner;
}
}  // namespace

int RunCaptureDialog(QDialog& dialog)
{
    if (Installed())
        return Installed()(dialog);
    return dialog.exec();
}

TDialogRunner SetCaptureDialogRunner(TDialogRunner runner)
{
    TDialogRunner previous = std::move(Installed());
    Installed() = std::move(runner);
    return previous;
}

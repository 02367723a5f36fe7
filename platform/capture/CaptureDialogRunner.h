// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <functional>

class QDialog;

// Runs the driver dialogs (modal by default). Tests install a runner that answers
// the dialog without a modal loop; it returns the dialog's result code.
using TDialogRunner = std::function<int(QDialog& dialog)>;

int RunCaptureDialog(QDialog& dialog);
// Installs `runner` (empty puts the modal loop back); returns the one it replaces.
TDialogRunner SetCaptureDialogRunner(TDialogRunner runner);

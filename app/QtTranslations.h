// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <memory>

#include <QTranslator>

// The program speaks Russian; Qt's own texts (the buttons of dialogs and
// message boxes, the file dialogs) follow it through Qt's translations of
// itself, as the system installed them. Installs them into the application and
// returns them (they stay in force while the object lives); null when the
// system has none, and Qt's texts stay English.
std::unique_ptr<QTranslator> InstallQtTranslations();

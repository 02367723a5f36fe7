// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/KorvanApplication.h"

#include <QFont>
#include <QIcon>

#include "app/QtTranslations.h"
#include "platform/controls/MessageBox.h"

void TKorvanApplication::SetNameAndVersion()
{
    setApplicationName(QStringLiteral("korvan"));
    setApplicationVersion(QStringLiteral(KORVAN_VERSION));
}

TKorvanApplication::TKorvanApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    SetNameAndVersion();
    // The installed menu entry and icon (korvan.desktop, the icon theme's korvan).
    setDesktopFileName(QStringLiteral("korvan"));
    setWindowIcon(QIcon::fromTheme(QStringLiteral("korvan")));
    // Kept as a member so that Qt's translations stay installed for as long as the application
    // lives; it is null when none were found.
    qtTranslations_ = InstallQtTranslations();
    QFont font("DejaVu Sans");
    // A pixel size, not a point size, so the text keeps the same height in pixels whatever the
    // screen's resolution.
    font.setPixelSize(11);
    setFont(font);
}

bool TKorvanApplication::notify(QObject* receiver, QEvent* event)
{
    bool handled = false;
    // If the handler throws, handled stays false, so the event is reported as not handled.
    GuardEvent([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}

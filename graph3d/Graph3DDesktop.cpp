// SPDX-License-Identifier: GPL-3.0-or-later
#include "graph3d/Graph3DDesktop.h"

#include <QCoreApplication>
#include <QCursor>
#include <QThread>
#include <QWidget>

// Fills the desktop hooks with the live desktop: Qt's global cursor position, the widget's
// mapFromGlobal, one processEvents pass over pending events, and a sleep of the calling thread
// that a zero pause skips.
TDesktopHooks DefaultDesktopHooks()
{
    TDesktopHooks hooks;
    hooks.CursorPos = [] { return QCursor::pos(); };
    hooks.ScreenToClient = [](const QWidget& widget, QPoint screen) { return widget.mapFromGlobal(screen); };
    hooks.ProcessMessages = [] { QCoreApplication::processEvents(); };
    hooks.Pause = [](unsigned milliseconds) {
        if (milliseconds > 0)
            QThread::msleep(milliseconds);
    };
    return hooks;
}

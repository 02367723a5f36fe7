// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <functional>

#include <QPoint>

class QWidget;

// What the scroll loop asks of the desktop. Tests replace these to drive the
// cursor, the event pump and the pause without real time passing.
struct TDesktopHooks {
    std::function<QPoint()> CursorPos;  // screen coordinates
    std::function<QPoint(const QWidget& widget, QPoint screen)> ScreenToClient;
    std::function<void()> ProcessMessages;  // all pending events
    std::function<void(unsigned milliseconds)> Pause;
};

// The real cursor, mapFromGlobal, QCoreApplication::processEvents and a sleep.
TDesktopHooks DefaultDesktopHooks();

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
class QAction;
class QMenu;

// The main window's Video menu items that the image window reads and sets when
// it connects the frame source. The main window owns them and hands them over,
// so the image window never needs to know the main window.
struct TVideoMenuItems {
    QAction* Preview = nullptr;
    QAction* Overlay = nullptr;
    QAction* Source = nullptr;
    QAction* Format = nullptr;
};

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// An image window for the benchmarks of a frame step: shown under the
// offscreen platform, painted once, with a settings file of its own in a
// temporary folder. Needs a QApplication (WindowBenchMain.cpp).
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <utility>

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QTemporaryDir>
#include <QWindow>

#include "settings/OptionsFrm.h"
#include "video/VideoImageFrm.h"

class TBenchWindow {
public:
    // `general`: keys of section General written before the window reads them.
    TBenchWindow(int32_t width, int32_t height, std::initializer_list<std::pair<const char*, const char*>> general)
    {
        IniFileName = (folder_.path() + "/korvan.ini").toStdString();
        for (const auto& [key, value] : general)
            WriteIniString("General", key, value);
        QAction* items[4];
        for (QAction*& item : items)
            item = menu_.addAction("item");
        form_ = std::make_unique<TVideoImageForm>(nullptr, TVideoMenuItems{items[0], items[1], items[2], items[3]});
        form_->FrameBitmap().SetSize(width, height);
        form_->UpdateLayout();
        form_->ClearOverlay();
        form_->show();
        // The window is painted only once the platform has exposed it.
        while (!form_->windowHandle()->isExposed())
            QCoreApplication::processEvents();
        form_->repaint();
    }

    TVideoImageForm& Form() { return *form_; }

private:
    QTemporaryDir folder_;
    QMenu menu_;
    std::unique_ptr<TVideoImageForm> form_;
};

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <memory>
#include <string>
#include <vector>

#include <QAction>
#include <QMenu>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "platform/capture/fake/TFakeCapture.h"
#include "platform/controls/MessageBox.h"
#include "settings/OptionsFrm.h"
#include "tests/SettingsFileScope.h"
#include "video/VideoImageFrm.h"

// An image window with its own Video menu, fake capture drivers (none until a
// test adds them), a temporary settings file and a message sink that records
// the message boxes instead of showing them.
class VideoFormFixture : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        capture = std::make_unique<TFakeCapture>();
        previousSink = SetMessageSink([this](const std::string& text, TMessageIcon) { messages.push_back(text); });
        menu = std::make_unique<QMenu>("&Видео");
        source = menu->addAction("Video &Source");
        format = menu->addAction("Video &Format");
        menu->addSeparator();
        preview = menu->addAction("&Preview");
        overlay = menu->addAction("&Overlay");
        menu->addSeparator();
        for (QAction* item : menu->actions())
            item->setParent(&owner);
        preview->setCheckable(true);
        overlay->setCheckable(true);
        form = std::make_unique<TVideoImageForm>(nullptr, TVideoMenuItems{preview, overlay, source, format});
        VideoImageForm = form.get();
    }

    void TearDown() override
    {
        form.reset();
        capture.reset();
        SetMessageSink(previousSink);
    }

    std::string Path(const std::string& name) const
    {
        return (dir.path() + "/" + QString::fromStdString(name)).toStdString();
    }

    // The driver items the form appended, in menu order.
    std::vector<QAction*> DriverItems() const
    {
        std::vector<QAction*> items;
        for (QAction* item : menu->actions())
            if (item->parent() == menu.get())
                items.push_back(item);
        return items;
    }

    QTemporaryDir dir;
    TSettingsFileScope settings{Path("korvan.ini")};
    std::unique_ptr<TFakeCapture> capture;
    std::vector<std::string> messages;
    TMessageSink previousSink;
    QObject owner;
    std::unique_ptr<QMenu> menu;
    QAction* source = nullptr;
    QAction* format = nullptr;
    QAction* preview = nullptr;
    QAction* overlay = nullptr;
    std::unique_ptr<TVideoImageForm> form;
};

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <memory>

#include <QApplication>
#include <QTranslator>

// The application object: the last guard against an error that escapes an
// event handler. Its message is shown in the error box and the program goes on.
class TKorvanApplication : public QApplication {
public:
    TKorvanApplication(int& argc, char** argv);
    // The program's name and version (the build's project version), for the
    // command line before the application object exists.
    static void SetNameAndVersion();
    bool notify(QObject* receiver, QEvent* event) override;

private:
    std::unique_ptr<QTranslator> qtTranslations_;
};

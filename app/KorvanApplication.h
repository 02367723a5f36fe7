#pragma once
#include <QApplication>

// The application object: the last guard against an error that escapes an
// event handler. Its message is shown in the error box and the program goes on.
class TKorvanApplication : public QApplication {
public:
    TKorvanApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/controls/MessageBox.h"

#include <QApplication>
#include <QMessageBox>
#include <exception>

namespace {
// As a function-local static, the sink is built on first use, whatever order static objects start
// in.
TMessageSink& Sink()
{
    static TMessageSink sink;
    return sink;
}
}  // namespace

void ShowMessageBox(const std::string& text, TMessageIcon icon)
{
    // An installed sink takes every message, and no box is made.
    if (Sink()) {
        Sink()(text, icon);
        return;
    }
    QMessageBox box(icon == TMessageIcon::Warning ? QMessageBox::Warning : QMessageBox::Critical,
                    QApplication::applicationName(), QString::fromStdString(text), QMessageBox::Ok,
                    QApplication::activeWindow());
    box.exec();
}

TMessageSink SetMessageSink(TMessageSink sink)
{
    // The old sink is moved out and returned. An empty argument makes ShowMessageBox use the modal
    // box again.
    TMessageSink previous = std::move(Sink());
    Sink() = std::move(sink);
    return previous;
}

namespace {
std::string MessageOf(std::exception_ptr error)
{
    try {
        // Rethrowing is how the exception's type is reached. Anything not derived from
        // std::exception gets a fixed text.
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "Unknown error";
    }
}
}  // namespace

void GuardEvent(const std::function<void()>& body)
{
    try {
        body();
    } catch (...) {
        ShowMessageBox(MessageOf(std::current_exception()), TMessageIcon::Error);
    }
}

void GuardPaint(const std::function<void()>& body)
{
    try {
        body();
    } catch (...) {
        const std::string text = MessageOf(std::current_exception());
        // The queued call runs from the event loop after the paint returns. `text` is captured by
        // value because the local is gone by then.
        QMetaObject::invokeMethod(
            qApp, [text] { ShowMessageBox(text, TMessageIcon::Error); }, Qt::QueuedConnection);
    }
}

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <functional>
#include <string>

// The program's modal message boxes, all titled with the application title
// ("korvan") and carrying one OK button. Tests replace the sink so that no
// modal box blocks them and the messages can be checked.
enum class TMessageIcon { Warning, Error };

void ShowMessageBox(const std::string& text, TMessageIcon icon);

using TMessageSink = std::function<void(const std::string& text, TMessageIcon icon)>;
// Installs a replacement for the modal box; an empty sink restores it.
// Returns the sink that was installed before.
TMessageSink SetMessageSink(TMessageSink sink);

// Runs one event handler's body. An exception that leaves it ends the handler
// and its message is shown in the error box; the program goes on. Exceptions
// must never unwind through Qt's own frames.
void GuardEvent(const std::function<void()>& body);
// The same for paint handlers: the box is shown once the paint has finished,
// since a modal loop must not run inside a paint event.
void GuardPaint(const std::function<void()>& body);

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Every message box of the environment goes through showMessage, so that tests
// can capture them and the command-line mode can print them to standard error.

#include <QString>
#include <functional>

class QWidget;

namespace qel {

class RunConsole;

enum class MessageIcon { None, Information, Warning, Error, Question };
enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryDiscardCancel };
enum class MessageResult { Ok, Cancel, Yes, No, Retry, Discard };

struct Message {
    QString text;
    QString caption;  // empty: the application title "Qelwright"
    MessageIcon icon = MessageIcon::None;
    MessageButtons buttons = MessageButtons::Ok;
    bool systemModal = false;
};

// Shows the box and returns the button pressed.  Callable from any thread: a
// call from a worker thread blocks until the user-interface thread has shown
// the box and it was closed.
MessageResult showMessage(const Message& message, QWidget* parent = nullptr);

// Convenience form: an OK box with the application title.
MessageResult showMessage(const QString& text, MessageIcon icon = MessageIcon::None);

// Replaces the boxes: the handler receives every message and returns the
// button "pressed".  Used by tests and by the command-line mode.  Passing an
// empty function restores the real boxes.
using MessageHandler = std::function<MessageResult(const Message&)>;
void setMessageHandler(MessageHandler handler);

// Handler that writes each message as one line to standard error and answers
// with the default button (OK, No in Yes/No boxes, Cancel where Retry and
// Discard are offered).
MessageResult printMessageToStderr(const Message& message);

// Text of a system error number in the user's language.
QString systemErrorText(int errorNumber);

// Shows the text of the system error `errorNumber`: as a line of its own in
// `console` when there is one, else in an information box captioned
// "GetLastError".
void showSystemError(int errorNumber, RunConsole* console);

}  // namespace qel

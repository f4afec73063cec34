// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/message_box.h"

#include "core/run_console.h"

#include <QApplication>
#include <QGridLayout>
#include <QMessageBox>
#include <QMetaObject>
#include <QThread>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace qel {
namespace {

// Sends a message to an installed handler, to standard error when there is no QApplication, or to
// a modal box on the user-interface thread. showMessage makes that choice in this order, and toQt
// and fromQt translate between the program's enumerations and Qt's. The handler may be replaced
// from any thread, so s_handler is touched only under s_handlerLock.
std::mutex s_handlerLock;
MessageHandler s_handler;

QMessageBox::Icon toQt(MessageIcon icon) {
    switch (icon) {
    case MessageIcon::Information: return QMessageBox::Information;
    case MessageIcon::Warning: return QMessageBox::Warning;
    case MessageIcon::Error: return QMessageBox::Critical;
    case MessageIcon::Question: return QMessageBox::Question;
    case MessageIcon::None: break;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons toQt(MessageButtons buttons) {
    switch (buttons) {
    case MessageButtons::OkCancel: return QMessageBox::Ok | QMessageBox::Cancel;
    case MessageButtons::YesNo: return QMessageBox::Yes | QMessageBox::No;
    case MessageButtons::YesNoCancel: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case MessageButtons::RetryDiscardCancel: return QMessageBox::Retry | QMessageBox::Discard | QMessageBox::Cancel;
    case MessageButtons::Ok: break;
    }
    return QMessageBox::Ok;
}

// Closing a box by Escape gives the code of its escape button, so an OK/Cancel box dismissed this
// way returns Cancel.
MessageResult fromQt(int button) {
    switch (button) {
    case QMessageBox::Cancel: return MessageResult::Cancel;
    case QMessageBox::Yes: return MessageResult::Yes;
    case QMessageBox::No: return MessageResult::No;
    case QMessageBox::Retry: return MessageResult::Retry;
    case QMessageBox::Discard: return MessageResult::Discard;
    default: return MessageResult::Ok;
    }
}

// A box sizes itself by its text alone, so a window manager cuts a longer
// caption short ("Insert File...o Project"); widen the box until the
// caption fits beside the title bar's buttons.
void fitCaption(QMessageBox& box) {
    // In pixels: a caption 200 wide asks for a row of 320.
    constexpr int kTitleBarButtons = 120;
    const int captionWidth = box.fontMetrics().horizontalAdvance(box.windowTitle()) + kTitleBarButtons;
    // A spacer of zero height in a new row across all columns widens the box without making it
    // taller. If the layout is not a grid, the box keeps its own width.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(captionWidth, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0,
                      1, grid->columnCount());
}

MessageResult showBox(const Message& m, QWidget* parent) {
    QMessageBox box(toQt(m.icon), m.caption.isEmpty() ? QStringLiteral("Qelwright") : m.caption, m.text,
                    toQt(m.buttons), parent);
    fitCaption(box);
    if (m.systemModal)
        box.setWindowModality(Qt::ApplicationModal);
    // exec runs a nested event loop, so other events are handled before this returns.
    return fromQt(box.exec());
}

}  // namespace

MessageResult showMessage(const Message& message, QWidget* parent) {
    MessageHandler handler;
    {
        // The handler is copied under the lock and called outside it, so it may itself call
        // showMessage or setMessageHandler without deadlock.
        std::lock_guard lock(s_handlerLock);
        handler = s_handler;
    }
    if (handler)
        return handler(message);
    auto* app = QCoreApplication::instance();
    // Widgets need a QApplication; the cast gives null both without an application object and with
    // one of a non-widget class.
    if (!qobject_cast<QApplication*>(app))
        return printMessageToStderr(message);
    // The direct call is necessary here: a blocking queued call to the current thread would wait
    // for itself forever.
    if (QThread::currentThread() == app->thread())
        return showBox(message, parent);
    MessageResult result = MessageResult::Ok;
    // The lambda may write to the local result because this thread waits until it has run. The
    // caller's parent is not used on this path.
    QMetaObject::invokeMethod(
        app, [&] { result = showBox(message, nullptr); }, Qt::BlockingQueuedConnection);
    return result;
}

MessageResult showMessage(const QString& text, MessageIcon icon) {
    Message m;
    m.text = text;
    m.icon = icon;
    return showMessage(m);
}

void setMessageHandler(MessageHandler handler) {
    // Calls already running keep the copy they took; the new handler counts from the next message.
    std::lock_guard lock(s_handlerLock);
    s_handler = std::move(handler);
}

MessageResult printMessageToStderr(const Message& message) {
    QString line = message.text;
    // Keeps the output to one line: "Cannot open\nfile\n" becomes "Cannot open file", with the
    // trailing blank trimmed below.
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QString caption = message.caption.isEmpty() ? QStringLiteral("Qelwright") : message.caption;
    std::fprintf(stderr, "%s: %s\n", caption.toLocal8Bit().constData(), line.trimmed().toLocal8Bit().constData());
    std::fflush(stderr);
    // No one is there to answer, so callers must expect these fixed results: OK/Cancel goes ahead
    // with Ok, while a Yes/No question is declined.
    switch (message.buttons) {
    case MessageButtons::YesNo:
    case MessageButtons::YesNoCancel: return MessageResult::No;
    case MessageButtons::RetryDiscardCancel: return MessageResult::Cancel;
    case MessageButtons::OkCancel:
    case MessageButtons::Ok: break;
    }
    return MessageResult::Ok;
}

QString systemErrorText(int errorNumber) {
    char buffer[256] = {};
    // The GNU variant may return a static text instead of filling the buffer.
    const char* text = strerror_r(errorNumber, buffer, sizeof buffer);
    // The text may lie in the local buffer, so it is converted to a QString before the function
    // returns.
    return QString::fromLocal8Bit(text ? text : buffer);
}

void showSystemError(int errorNumber, RunConsole* console) {
    const QString text = systemErrorText(errorNumber);
    // In the console the text is a line of its own, as the system's own
    // message texts end with a line break.
    if (console) {
        // toStdString yields UTF-8. This path bypasses showMessage, so an installed handler does
        // not receive the text.
        console->writeString((text + QLatin1Char('\n')).toStdString());
        return;
    }
    Message message;
    message.text = text;
    message.caption = QStringLiteral("GetLastError");
    message.icon = MessageIcon::Information;
    showMessage(message);
}

}  // namespace qel

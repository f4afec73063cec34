// SPDX-License-Identifier: GPL-3.0-or-later
#include "setup/message_box.h"

#include <QApplication>
#include <QMessageBox>

namespace setup {
namespace {

// Shows the setup's messages in a modal box, or passes them to a handler put in its place. The
// handler is one static object shared by the whole program and looked up at each message. While it
// is set, no box is built and the parent goes unused.
MessageSink& messageHandler() {
    static MessageSink handler;
    return handler;
}

QMessageBox::Icon boxIcon(MessageIcon icon) {
    switch (icon) {
    case MessageIcon::Exclamation: return QMessageBox::Warning;
    case MessageIcon::Stop: return QMessageBox::Critical;
    case MessageIcon::None: break;
    }
    return QMessageBox::NoIcon;
}

// The installation runs under a wait cursor; the box itself gets the normal
// one so that its button looks clickable.
class ArrowCursorWhileShown final {
public:
    ArrowCursorWhileShown() { QApplication::setOverrideCursor(Qt::ArrowCursor); }
    ~ArrowCursorWhileShown() { QApplication::restoreOverrideCursor(); }
    ArrowCursorWhileShown(const ArrowCursorWhileShown&) = delete;
    ArrowCursorWhileShown& operator=(const ArrowCursorWhileShown&) = delete;
};

}  // namespace

void showSetupMessage(const SetupMessage& message, QWidget* parent) {
    if (messageHandler()) {
        messageHandler()(message);
        return;
    }
    QMessageBox box(boxIcon(message.icon), QString::fromLatin1(kSetupCaption), QString::fromStdString(message.text),
                    QMessageBox::Ok, parent);
    // Lives until the box has closed. Override cursors form a stack, so its destructor brings back
    // the wait cursor set before, even if exec throws.
    ArrowCursorWhileShown cursor;
    box.exec();
}

void setSetupMessageHandler(MessageSink handler) { messageHandler() = std::move(handler); }

}  // namespace setup

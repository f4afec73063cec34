// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ui_thread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

namespace qel {

// Compares the calling thread with the one that owns the application object. From elsewhere the
// task moves into that thread's event queue and the caller does not wait.
void onUiThread(std::function<void()> task) {
    QCoreApplication* application = QCoreApplication::instance();
    if (!application)
        return;
    if (QThread::currentThread() == application->thread())
        task();
    else
        QMetaObject::invokeMethod(application, std::move(task), Qt::QueuedConnection);
}

}  // namespace qel

// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/live_check.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

namespace qel {

LiveChecker::LiveChecker(Snapshot snapshot, QObject* parent) : QObject(parent), m_snapshot(std::move(snapshot)) {
    m_timer.setSingleShot(true);
    m_timer.setInterval(kDelayMs);
    connect(&m_timer, &QTimer::timeout, this, &LiveChecker::CheckNow);
}

void LiveChecker::TextChanged() {
    ++m_nGeneration;
    m_timer.start();
}

void LiveChecker::CheckNow() {
    m_timer.stop();
    // One check at a time: a long text is not compiled again and again
    // while an earlier compile of it still runs.
    if (m_bChecking) {
        m_bCheckAgain = true;
        return;
    }
    std::optional<Request> request = m_snapshot ? m_snapshot() : std::nullopt;
    const quint64 generation = m_nGeneration;
    if (!request) {
        Apply(generation, {}, {});
        return;
    }
    m_bChecking = true;
    QPointer<LiveChecker> self(this);
    QThreadPool::globalInstance()->start([self, generation, request = std::move(*request)] {
        vrk::MemoryCompile result =
            vrk::checkSource(request.path, request.bytes, request.options, request.standardDirs);
        // The pointer is looked at on the user-interface thread only, where
        // the checker is destroyed.
        QCoreApplication* application = QCoreApplication::instance();
        if (!application)
            return;
        QMetaObject::invokeMethod(
            application,
            [self, generation, result = std::move(result), path = request.path] {
                if (self)
                    self->Finished(generation, result, path);
            },
            Qt::QueuedConnection);
    });
}

void LiveChecker::Finished(quint64 generation, const vrk::MemoryCompile& result, const std::string& path) {
    m_bChecking = false;
    if (m_bCheckAgain) {
        m_bCheckAgain = false;
        CheckNow();
    }
    Apply(generation, result, path);
}

void LiveChecker::Apply(quint64 generation, const vrk::MemoryCompile& result, const std::string& path) {
    if (generation != m_nGeneration)
        return;
    m_nApplied = generation;
    emit checked(result, path);
}

}  // namespace qel

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A window started for a file hands the file to the window that is open
// already for the same user on the same display, so that opening a file from
// the desktop adds it to the running window instead of starting another.
//
// The windows meet on a local socket in the user's private runtime folder.
// The running window greets every caller with one line, reads one request
// line (a JSON object {"open": PATH, "activation": TOKEN}), answers it with
// {"ok": true} or {"error": TEXT} and closes.  Either side gives up on the
// other after a bounded time and a bounded number of bytes, and talks only to
// a peer of its own user.

#include <QObject>
#include <QString>
#include <QStringList>
#include <chrono>
#include <deque>
#include <functional>

class QFileSystemWatcher;
class QLocalServer;
class QLocalSocket;
class QTimer;

namespace qel {

// The socket of the windows on `display` (X11's ":0" and ":0.0" are one
// display) of the window system `platform`, in `runtimeFolder`; empty when
// there is no runtime folder.
QString windowSocketPath(const QString& runtimeFolder, const QString& platform, const QString& display);

// The same for this process's window system, with the X display named by
// `displayOption` (the -display option) when it is not empty.  Empty when the
// user has no private runtime folder.
QString currentWindowSocketPath(const QString& displayOption);

enum class HandOverStatus {
    Done,      // the running window took the file
    NoWindow,  // nobody listens: no socket, or one a window left behind
    NoAnswer,  // something listens but did not answer in time, or not as a window does
    Refused,   // the running window answered that it cannot open the file
};

struct HandOverResult {
    HandOverStatus status = HandOverStatus::NoWindow;
    QString message;  // why, for NoAnswer and Refused
};

// Hands `file` (an absolute path) to the window listening on `socketPath`,
// waiting no longer than `patience` in all.  `activationToken` lets the
// running window come to the front where the window system asks for one.
HandOverResult handFileToRunningWindow(const QString& socketPath, const QString& file, const QString& activationToken,
                                       std::chrono::milliseconds patience);

// The running window's side.
class HandOverListener final : public QObject {
    Q_OBJECT
public:
    // Called with each file handed over and its caller's activation token.
    using Opener = std::function<void(const QString& file, const QString& activationToken)>;

    // Files whose suffix is not among `suffixes` are refused.
    HandOverListener(QStringList suffixes, Opener open, QObject* parent = nullptr);
    ~HandOverListener() override;

    // Listens on `socketPath`.  A socket nobody listens on is replaced; one
    // where another window listens is left to it (false) unless `takeOver`.
    bool Listen(const QString& socketPath, bool takeOver);
    // Why Listen failed, empty when another window listens.
    QString ErrorString() const { return m_error; }

    // Files are answered at once but opened only from now on, and not while
    // `busy` says so (by default: while a modal dialog is open).
    void StartOpening(std::function<bool()> busy = {});

private:
    struct Handed {
        QString file;
        QString activationToken;
    };

    void ListenAgain();
    void Accept();
    void Read(QLocalSocket& socket);
    QString Take(const QByteArray& request);
    void OpenPending();

    QStringList m_suffixes;
    Opener m_open;
    std::function<bool()> m_busy;
    QLocalServer* m_server;
    QTimer* m_retry;
    QFileSystemWatcher* m_watcher;
    std::deque<Handed> m_pending;
    int m_calls = 0;
    QString m_error;
};

}  // namespace qel

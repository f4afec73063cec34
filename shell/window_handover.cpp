// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/window_handover.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>
#include <optional>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qel {
namespace {

// Implements both ends of the handover between a newly started window and one already open. Both
// derive the same socket path from the runtime folder, window system and display. The caller
// connects, checks the peer's user and the greeting, sends one JSON line and turns the reply into
// a HandOverResult, blocking under a single deadline. The listener works from the event loop:
// Accept greets, Read takes the line, Take checks and queues the file, and OpenPending passes
// queued files to the opener once StartOpening has been called and nothing is busy.
const QByteArray kGreeting = QByteArrayLiteral("qelwright-window 1\n");
// A path is at most 4096 bytes; the rest is the object around it.
constexpr qint64 kMaxRequest = 16 * 1024;
// Limits each line the caller reads, the greeting as well as the reply.
constexpr qint64 kMaxReply = 4 * 1024;
// A caller that says nothing is dropped after this, and never more are
// served at once than this.
constexpr int kCallTimeLimitMs = 5000;
constexpr int kMaxCalls = 16;
// How often files waiting for a dialog to close look again.
constexpr int kRetryMs = 200;

// X11 names a display "host:number.screen"; the screens of one display are
// one place to meet, and "unix:0" is ":0".
QString xDisplayKey(const QString& display) {
    // The last colon is the one before the number, since a host may contain colons itself.
    // "unix:0.1" splits into "unix" and "0.1", loses the screen and the host, and ends as ":0".
    const qsizetype colon = display.lastIndexOf(QLatin1Char(':'));
    if (colon < 0)
        return display;
    QString host = display.left(colon);
    QString number = display.mid(colon + 1);
    if (const qsizetype dot = number.indexOf(QLatin1Char('.')); dot >= 0)
        number.truncate(dot);
    if (host == QLatin1String("unix"))
        host.clear();
    return host + QLatin1Char(':') + number;
}

// A file name for `key`: anything but plain characters becomes '_', and a key
// too long for a socket's path is replaced by its digest.
QString fileNameFor(const QString& key) {
    // A slash becomes '_' too, so a display given as a path still yields a single name inside the
    // runtime folder.
    QString name = key;
    for (QChar& c : name)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('.') && c != QLatin1Char('-') &&
            c != QLatin1Char(':'))
            c = QLatin1Char('_');
    // Unix socket paths have a small fixed limit, about a hundred bytes including the folder. The
    // digest is taken from the untouched key, so long keys that differ only in replaced characters
    // still get different names.
    if (name.size() > 48)
        name = QString::fromLatin1(QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex().left(32));
    return name;
}

// Asks the kernel who is at the other end, so the answer does not depend on anything the peer
// sends. Both the caller and the listener use it before they read a byte. A failed query counts as
// another user.
bool peerIsThisUser(const QLocalSocket& socket) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    const int descriptor = static_cast<int>(socket.socketDescriptor());
    return ::getsockopt(descriptor, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 &&
           credentials.uid == ::geteuid();
}

// Qt's wait functions take -1 as no time limit, so a negative value must never reach them.
int remainingMs(const QDeadlineTimer& deadline) {
    return static_cast<int>(std::max<qint64>(0, deadline.remainingTime()));
}

// One line of at most `limit` bytes, or nothing when none came in time.
std::optional<QByteArray> readLine(QLocalSocket& socket, const QDeadlineTimer& deadline, qint64 limit) {
    // Ends without a line when the peer sends more than the limit with no newline, when time runs
    // out, or when the connection closes.
    while (!socket.canReadLine()) {
        if (socket.bytesAvailable() > limit || deadline.hasExpired() || !socket.waitForReadyRead(remainingMs(deadline)))
            return std::nullopt;
    }
    // The extra byte leaves room for the newline. A longer line comes back cut off, without its
    // newline, and is rejected below.
    QByteArray line = socket.readLine(limit + 1);
    if (!line.endsWith('\n'))
        return std::nullopt;
    return line;
}

// Compact JSON holds no raw newline, because one inside a string is escaped. Even a path
// containing a newline therefore stays on one line, which the line-based reading relies on.
QByteArray jsonLine(const QJsonObject& object) { return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n'; }

// stat follows symbolic links, so a link to a regular file passes, while folders, pipes and
// devices do not.
bool isRegularFile(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode);
}

// Tells a live socket from a file left behind by trying to connect; it can block for up to a
// second. A listening window sees the probe as a call that ends without a request.
bool someoneListens(const QString& socketPath) {
    QLocalSocket probe;
    probe.connectToServer(socketPath);
    const bool connected = probe.waitForConnected(1000);
    probe.abort();
    return connected;
}

HandOverResult noAnswer(const QString& why) { return {HandOverStatus::NoAnswer, why}; }

}  // namespace

QString windowSocketPath(const QString& runtimeFolder, const QString& platform, const QString& display) {
    if (runtimeFolder.isEmpty())
        return {};
    QString key = platform;
    // Prefixes are compared so that variants of a platform name meet on one socket. For "xcb" and
    // ":0.0" the name ends in "x11-:0"; for "wayland" with no display it ends in
    // "wayland-wayland-0", the usual default display.
    if (platform.startsWith(QLatin1String("xcb")))
        key = QStringLiteral("x11-") + xDisplayKey(display);
    else if (platform.startsWith(QLatin1String("wayland")))
        key = QStringLiteral("wayland-") + (display.isEmpty() ? QStringLiteral("wayland-0") : display);
    else if (!display.isEmpty())
        key += QLatin1Char('-') + display;
    return QDir(runtimeFolder).filePath(QStringLiteral("qelwright-window-") + fileNameFor(key));
}

QString currentWindowSocketPath(const QString& displayOption) {
    const QString platform = QGuiApplication::platformName();
    QString display;
    if (platform.startsWith(QLatin1String("xcb")))
        display = displayOption.isEmpty() ? qEnvironmentVariable("DISPLAY") : displayOption;
    else if (platform.startsWith(QLatin1String("wayland")))
        display = qEnvironmentVariable("WAYLAND_DISPLAY");
    // Qt makes sure the folder is the user's own and closed to others, and
    // answers nothing when it cannot.
    return windowSocketPath(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation), platform, display);
}

HandOverResult handFileToRunningWindow(const QString& socketPath, const QString& file, const QString& activationToken,
                                       std::chrono::milliseconds patience) {
    // One deadline covers connecting, greeting, request and reply, so slow steps use up each
    // other's time instead of each getting the full patience.
    const QDeadlineTimer deadline(patience);
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(remainingMs(deadline))) {
        // A missing socket or a refused connection means that no window listens, and the default
        // result says NoWindow. Other failures, a timeout among them, mean that something may be
        // there, so they become NoAnswer.
        const QLocalSocket::LocalSocketError error = socket.error();
        if (error == QLocalSocket::ServerNotFoundError || error == QLocalSocket::ConnectionRefusedError)
            return {};
        return noAnswer(socket.errorString());
    }
    if (!peerIsThisUser(socket))
        return noAnswer(QStringLiteral("%1 belongs to another user").arg(socketPath));
    const std::optional<QByteArray> greeting = readLine(socket, deadline, kMaxReply);
    if (!greeting)
        return noAnswer(QStringLiteral("the open window did not answer"));
    // Checked before the file name is sent, so a different program or protocol version on this
    // socket never receives it.
    if (*greeting != kGreeting)
        return noAnswer(QStringLiteral("%1 does not answer as a window does").arg(socketPath));

    QJsonObject request{{QStringLiteral("open"), file}};
    if (!activationToken.isEmpty())
        request.insert(QStringLiteral("activation"), activationToken);
    socket.write(jsonLine(request));
    while (socket.bytesToWrite() > 0)
        if (!socket.waitForBytesWritten(remainingMs(deadline)))
            return noAnswer(QStringLiteral("the open window did not take the request"));

    const std::optional<QByteArray> reply = readLine(socket, deadline, kMaxReply);
    // A missing or malformed reply gives an empty object, which falls through both tests below to
    // NoAnswer.
    const QJsonObject answer = reply ? QJsonDocument::fromJson(*reply).object() : QJsonObject();
    if (answer.value(QStringLiteral("ok")).toBool())
        return {HandOverStatus::Done, {}};
    if (const QJsonValue error = answer.value(QStringLiteral("error")); error.isString())
        return {HandOverStatus::Refused, error.toString()};
    return noAnswer(reply ? QStringLiteral("the open window's answer was not understood")
                          : QStringLiteral("the open window did not answer"));
}

HandOverListener::HandOverListener(QStringList suffixes, Opener open, QObject* parent)
    : QObject(parent),
      m_suffixes(std::move(suffixes)),
      m_open(std::move(open)),
      m_server(new QLocalServer(this)),
      m_retry(new QTimer(this)),
      m_watcher(new QFileSystemWatcher(this)) {
    // Restricts the socket file to the user who owns it; Accept checks each peer's user as well.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &HandOverListener::Accept);
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this, &HandOverListener::ListenAgain);
    m_retry->setSingleShot(true);
    m_retry->setInterval(kRetryMs);
    connect(m_retry, &QTimer::timeout, this, &HandOverListener::OpenPending);
}

// The server removes its socket when it closes.
HandOverListener::~HandOverListener() = default;

bool HandOverListener::Listen(const QString& socketPath, bool takeOver) {
    m_error.clear();
    // False with an empty error tells the caller that another window listens; a failure of listen
    // itself fills m_error.
    if (!takeOver && someoneListens(socketPath))
        return false;
    // A leftover socket file would make listen fail with an address in use.
    QLocalServer::removeServer(socketPath);
    if (m_server->listen(socketPath)) {
        // Watching the socket file is what lets ListenAgain notice that it has been removed.
        m_watcher->addPath(socketPath);
        return true;
    }
    m_error = m_server->errorString();
    return false;
}

// A window that took the socket over from one that did not answer loses it
// when that one ends, for a server removes its socket by name; it then
// listens again, unless another window has come.
void HandOverListener::ListenAgain() {
    const QString socketPath = m_server->fullServerName();
    // The name is empty when the server is not listening, and then there is nothing to restore.
    if (socketPath.isEmpty())
        return;
    if (QFileInfo::exists(socketPath)) {
        // The watcher drops a path once its file is removed, so a file that has reappeared must be
        // added again.
        if (!m_watcher->files().contains(socketPath))
            m_watcher->addPath(socketPath);
        return;
    }
    // A server that still counts as listening refuses a second listen, so it is closed first.
    m_server->close();
    Listen(socketPath, false);
}

void HandOverListener::StartOpening(std::function<bool()> busy) {
    // m_busy stays empty until this call, and that is what holds OpenPending back. An empty
    // argument selects the modal dialog test, so m_busy is set from here on.
    m_busy = busy ? std::move(busy) : [] { return QApplication::activeModalWidget() != nullptr; };
    OpenPending();
}

void HandOverListener::Accept() {
    // One signal may stand for several waiting connections, so the queue is emptied each time.
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (m_calls >= kMaxCalls || !peerIsThisUser(*socket)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        ++m_calls;
        // Counts socket objects until they are destroyed, not just until they disconnect, so the
        // limit also covers those still waiting for deletion.
        connect(socket, &QObject::destroyed, this, [this] { --m_calls; });
        // One byte over the limit must fit into the buffer; otherwise bytesAvailable() could never
        // exceed kMaxRequest and Read would not see an overlong request.
        socket->setReadBufferSize(kMaxRequest + 1);
        // The timer is the socket's child and goes with it. It covers the whole call, including
        // the sending of the reply.
        auto* limit = new QTimer(socket);
        limit->setSingleShot(true);
        connect(limit, &QTimer::timeout, socket, &QLocalSocket::abort);
        limit->start(kCallTimeLimitMs);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { Read(*socket); });
        socket->write(kGreeting);
    }
}

void HandOverListener::Read(QLocalSocket& socket) {
    // After the reply the socket is closing, so further data is ignored and each call gets one
    // request at most.
    if (socket.state() != QLocalSocket::ConnectedState)
        return;
    QString error;
    if (socket.canReadLine())
        error = Take(socket.readLine(kMaxRequest + 1));
    else if (socket.bytesAvailable() > kMaxRequest)
        error = QStringLiteral("the request is longer than %1 bytes").arg(kMaxRequest);
    else
        return;
    socket.write(error.isEmpty() ? jsonLine({{QStringLiteral("ok"), true}})
                                 : jsonLine({{QStringLiteral("error"), error}}));
    // Unlike abort, this sends the bytes still waiting before it closes, so the reply gets out.
    socket.disconnectFromServer();
}

// Checks a request and queues its file; the reason when it is refused.
QString HandOverListener::Take(const QByteArray& request) {
    // Malformed JSON gives an empty object and is refused below as naming no file.
    const QJsonObject object = QJsonDocument::fromJson(request).object();
    const QJsonValue open = object.value(QStringLiteral("open"));
    if (!open.isString())
        return QStringLiteral("the request names no file to open");
    const QString file = open.toString();
    // A relative path would be resolved against this window's working folder, which need not be
    // the caller's.
    if (!QDir::isAbsolutePath(file))
        return QStringLiteral("%1 is not an absolute path").arg(file);
    if (!QFileInfo::exists(file))
        return QStringLiteral("%1 does not exist").arg(file);
    if (!isRegularFile(file))
        return QStringLiteral("%1 is not a regular file").arg(file);
    // suffix() is the part after the last dot, so "a.tar.gz" gives "gz"; the comparison is
    // case-sensitive.
    if (!m_suffixes.contains(QFileInfo(file).suffix()))
        return QStringLiteral("%1 is not a file the window opens").arg(file);
    m_pending.push_back({file, object.value(QStringLiteral("activation")).toString()});
    // Opening waits for the next turn of the event loop, so Read can write its reply first and the
    // caller does not wait for the file to open.
    QTimer::singleShot(0, this, &HandOverListener::OpenPending);
    return {};
}

// Opens files in the order they came, asking m_busy again before each one, because opening a file
// may itself bring up a dialog. While busy, the rest stay queued and the retry timer calls back.
void HandOverListener::OpenPending() {
    while (m_busy && !m_pending.empty()) {
        if (m_busy()) {
            m_retry->start();
            return;
        }
        // Copied and removed before the opener runs: if the opener spins an event loop, this
        // method can be entered again and must not find the same file.
        const Handed next = m_pending.front();
        m_pending.pop_front();
        m_open(next.file, next.activationToken);
    }
}

}  // namespace qel

// SPDX-License-Identifier: GPL-3.0-or-later
// A file a new window is started for goes to the window that is open already:
// where the windows meet, the exchange and what either side does with a peer
// that misbehaves, and two real windows.

#include "editor/input_window.h"
#include "platform/message_box.h"
#include "shell/gui_entry.h"
#include "shell/main_frame.h"
#include "shell/qel_app.h"
#include "shell/window_handover.h"
#include "test_env.h"
#include "workspace/project.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <chrono>
#include <future>
#include <optional>
#include <thread>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace std::chrono_literals;
using qel::HandOverStatus;

namespace {

// Tests both ends of the exchange against a real and a scripted peer. RawCall sends chosen bytes
// to a real listener, FakeWindow plays chosen bytes to the real caller, and the last tests start
// the program itself. The exchange is one line each way after a greeting: the window greets, the
// caller sends a JSON request, the window answers. The listener lives on the test's thread and
// needs its event loop, so calls to it run on a second thread through whileServing. Files it opens
// collect in m_opened, which is emptied before each test.
constexpr int kProcessTimeoutMs = 60000;

// Returns the path, or an empty string when the file cannot be opened or not all bytes are taken,
// so a caller can check the result with isEmpty().
QString writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return path;
}

sockaddr_un addressOf(const QString& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    // Copies at most one byte less than the field holds. The structure was zeroed above, so the
    // name always ends in a zero byte.
    std::memcpy(address.sun_path, name.constData(), std::min<std::size_t>(name.size(), sizeof address.sun_path - 1));
    return address;
}

// A socket descriptor connected to `path`; -1 on failure.
int connectedSocket(const QString& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const sockaddr_un address = addressOf(path);
    // A socket that was created but not connected is closed again, so -1 never leaves a descriptor
    // behind.
    if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// A socket descriptor bound to `path`, listening or not; -1 on failure.
int boundSocket(const QString& path, bool listening) {
    // bind() is what creates the socket file. Without listen() the file exists but connections to
    // it are refused, which is the state leaveStaleSocket needs.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const sockaddr_un address = addressOf(path);
    if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        (listening && ::listen(fd, 4) != 0)) {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    return fd;
}

// The socket file a window left behind when it ended without closing.
bool leaveStaleSocket(const QString& path) {
    // Closing a Unix socket does not remove its file, so the name stays behind with nobody
    // listening.
    const int fd = boundSocket(path, false);
    return fd >= 0 && ::close(fd) == 0;
}

// Reads up to a line feed, end of file, `limit` bytes or a long silence.
QByteArray readLineFrom(int fd, std::size_t limit = 64 * 1024) {
    QByteArray line;
    char c = 0;
    pollfd wait{fd, POLLIN, 0};
    // Reads one byte at a time so that nothing after the line feed is taken from the socket. The
    // timeout starts anew for each byte. When the peer hangs up, poll() returns and read() gives
    // 0, which ends the loop with what has arrived so far; a complete line keeps its line feed.
    while (line.size() < qsizetype(limit) && ::poll(&wait, 1, kProcessTimeoutMs) == 1 && ::read(fd, &c, 1) == 1) {
        line += c;
        if (c == '\n')
            break;
    }
    return line;
}

void sendAll(int fd, const QByteArray& bytes) {
    for (qsizetype sent = 0; sent < bytes.size();) {
        // One call may take just part of the bytes, hence the loop. MSG_NOSIGNAL turns writing to
        // a closed connection into an error instead of a signal that would end the test program.
        // That matters for the oversized request, where the window may stop reading early.
        const ssize_t n = ::send(fd, bytes.constData() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        sent += n;
    }
}

// A caller that speaks the bytes it is given: the greeting it got and the
// answer to `request`.
struct RawCall {
    // Both fields stay empty when the connection fails, so a test sees that as a wrong greeting.
    QByteArray greeting;
    QByteArray reply;
};
RawCall rawCall(const QString& path, const QByteArray& request) {
    RawCall call;
    const int fd = connectedSocket(path);
    if (fd < 0)
        return call;
    // The window speaks first, so the greeting is read before the request is sent; otherwise it
    // would be taken for the reply.
    call.greeting = readLineFrom(fd);
    sendAll(fd, request);
    call.reply = readLineFrom(fd);
    ::close(fd);
    return call;
}

// A window that speaks the given bytes: `greeting` to each caller and,
// after its request line, `reply`.
class FakeWindow {
public:
    // The socket is already listening when the constructor returns. A caller can therefore connect
    // at once, even if the thread has not reached accept() yet.
    FakeWindow(const QString& path, QByteArray greeting, QByteArray reply) : m_fd(boundSocket(path, true)) {
        m_thread = std::thread([this, greeting = std::move(greeting), reply = std::move(reply)] {
            pollfd wait{m_fd, POLLIN, 0};
            // Gives up when nobody calls, so that the destructor's join() cannot wait forever. One
            // caller is served, then the thread ends.
            if (::poll(&wait, 1, kProcessTimeoutMs) != 1)
                return;
            const int caller = ::accept(m_fd, nullptr, nullptr);
            sendAll(caller, greeting);
            // The reply waits for a request line. With an empty greeting and an empty reply the
            // window accepts the connection and stays silent, which is how the tests play a window
            // that hangs.
            if (!reply.isEmpty() && !readLineFrom(caller).isEmpty())
                sendAll(caller, reply);
            readLineFrom(caller);  // until the caller hangs up
            ::close(caller);
        });
    }
    ~FakeWindow() {
        ::shutdown(m_fd, SHUT_RDWR);
        // The thread uses the descriptor until it ends, so it is joined before the descriptor is
        // closed.
        m_thread.join();
        ::close(m_fd);
    }
    // The object owns a descriptor and a thread that holds its address, so a copy would close the
    // one twice and leave the other pointing at the wrong object.
    FakeWindow(const FakeWindow&) = delete;
    FakeWindow& operator=(const FakeWindow&) = delete;

private:
    int m_fd;
    std::thread m_thread;
};

// Runs `work` on a thread of its own while this thread's events go on, as a
// second program would call the window.
template <typename Work>
auto whileServing(Work work) -> decltype(work()) {
    // std::launch::async is needed: with the default policy the work could be deferred, wait_for()
    // would then never report ready, and the loop below would not end.
    std::future<decltype(work())> result = std::async(std::launch::async, std::move(work));
    while (result.wait_for(0s) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Also rethrows an exception that `work` let out on its thread.
    return result.get();
}

// Calls the real sending side and blocks until it has an outcome. A listener in this process
// therefore has to be served meanwhile through whileServing; a FakeWindow or another process needs
// no such help. The fixed token is the one the tests expect back in Opened.
qel::HandOverResult handOver(const QString& socket, const QString& file, std::chrono::milliseconds patience = 10s) {
    return qel::handFileToRunningWindow(socket, file, QStringLiteral("token"), patience);
}

struct Opened {
    QString file;
    QString token;
    // Lets whole lists of Opened be compared with QCOMPARE.
    bool operator==(const Opened&) const = default;
};

// Finds a workspace by the file it was itself loaded from, whereas workspaceListing below looks
// for a file inside a workspace. Both return nullptr until there is a match, so a test can poll
// them.
CProject* workspaceAt(CQelApp& app, const QString& path) {
    for (CProject* project : app.MainFrame()->Workspaces())
        if (project->GetPathName() == path)
            return project;
    return nullptr;
}

CProject* workspaceListing(CQelApp& app, const QString& path) {
    for (CProject* project : app.MainFrame()->Workspaces())
        for (const auto& entry : *project->GetFileList())
            if (entry->GetPath() == path)
                return project;
    return nullptr;
}

}  // namespace

// QtTest calls initTestCase once, and init and cleanup around each test and each of its data rows,
// so no row sees the listener or the opened files of the one before.
class HandOverTest final : public QObject {
    Q_OBJECT

    QTemporaryDir m_runtime;
    QString m_socket;
    QString m_program;
    QList<Opened> m_opened;
    std::unique_ptr<qel::HandOverListener> m_listener;

    // Makes the test's listener, which accepts files ending in lcp and records what it opens. It
    // takes files from here on, but opens none before StartOpening is called. The reference is
    // valid until cleanup resets m_listener.
    qel::HandOverListener& listen(bool takeOver = false) {
        m_listener = std::make_unique<qel::HandOverListener>(QStringList{QStringLiteral("lcp")},
                                                             [this](const QString& file, const QString& token) {
                                                                 m_opened.append({file, token});
                                                             });
        m_listener->Listen(m_socket, takeOver);
        return *m_listener;
    }

private slots:
    // The session's runtime folder, private to the test and closed to others.
    void initTestCase() {
        QVERIFY(m_runtime.isValid());
        QVERIFY(QFile::setPermissions(m_runtime.path(),
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        // Processes started by the tests inherit this variable, so they look for the window in the
        // same private folder.
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
        m_socket = m_runtime.filePath(QStringLiteral("window"));
        m_program = writeFile(m_runtime.filePath(QStringLiteral("fak.lcp")), "program ~x. x\n");
        QVERIFY(!m_program.isEmpty());
    }
    void init() {
        m_opened.clear();
        // A test may leave its socket file behind, as the stale one does on purpose, and bind()
        // fails on a name that exists.
        QFile::remove(m_socket);
    }
    // The program's end, answering any question with its default button.
    void cleanup() {
        // The listener goes first, so that no file can be handed over while the application is
        // ending.
        m_listener.reset();
        qel::setMessageHandler(qel::printMessageToStderr);
        // Just the tests that called InitInstance have a main window; for the others there is
        // nothing to end.
        if (CQelApp::instance()->MainFrame())
            CQelApp::instance()->ExitInstance();
        qel::setMessageHandler({});
    }

    // The screen number does not count, so :0 and :0.1 give one socket, but the host does, so
    // lab:0 and :0 give two. An empty Wayland display stands for wayland-0.
    void windowsMeetPerUserAndDisplay_data() {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("otherPlatform");
        QTest::addColumn<QString>("otherDisplay");
        QTest::addColumn<bool>("same");
        QTest::newRow("screens of one display") << "xcb"
                                                << ":0"
                                                << "xcb"
                                                << ":0.1" << true;
        QTest::newRow("unix: is the local display") << "xcb"
                                                    << "unix:1"
                                                    << "xcb"
                                                    << ":1.0" << true;
        QTest::newRow("two displays") << "xcb"
                                      << ":0"
                                      << "xcb"
                                      << ":1" << false;
        QTest::newRow("two hosts") << "xcb"
                                   << "lab:0"
                                   << "xcb"
                                   << ":0" << false;
        QTest::newRow("X11 and Wayland") << "xcb"
                                         << ":0"
                                         << "wayland"
                                         << "wayland-0" << false;
        QTest::newRow("Wayland's default") << "wayland"
                                           << ""
                                           << "wayland"
                                           << "wayland-0" << true;
    }
    void windowsMeetPerUserAndDisplay() {
        QFETCH(QString, platform);
        QFETCH(QString, display);
        QFETCH(QString, otherPlatform);
        QFETCH(QString, otherDisplay);
        QFETCH(bool, same);
        const QString path = qel::windowSocketPath(m_runtime.path(), platform, display);
        QCOMPARE(path == qel::windowSocketPath(m_runtime.path(), otherPlatform, otherDisplay), same);
        // Holds for each row: the socket lies directly in the runtime folder, not in a folder
        // below it.
        QCOMPARE(QFileInfo(path).absolutePath(), m_runtime.path());
    }

    void theSocketStaysInTheRuntimeFolderWhateverTheDisplaysName() {
        // One name tries to climb out of the folder with its slashes, the other has 300
        // characters, more than a socket address can hold.
        for (const QString& display : {QStringLiteral("../../etc/passwd"), QString(300, QLatin1Char('a'))}) {
            const QString path = qel::windowSocketPath(m_runtime.path(), QStringLiteral("wayland"), display);
            QCOMPARE(QFileInfo(path).absolutePath(), m_runtime.path());
            // Strictly less, because the address also needs room for the closing zero byte.
            QVERIFY(QFile::encodeName(path).size() < qsizetype(sizeof(sockaddr_un::sun_path)));
        }
        // Without a runtime folder there is no place to meet, and the empty path says so.
        QVERIFY(qel::windowSocketPath({}, QStringLiteral("xcb"), QStringLiteral(":0")).isEmpty());
    }

    // The file is taken at once and opened once the window is ready, not
    // while a dialog is open; only its own user may use the socket.
    void aHandedFileOpensWhenTheWindowIsReadyAndNotWhileBusy() {
        qel::HandOverListener& listener = listen();
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(m_socket).constData(), &info), 0);
        // No permission bit for the group or for others may be set on the socket file.
        QCOMPARE(info.st_mode & (S_IRWXG | S_IRWXO), 0u);

        // The caller is told Done although opening has not been started: the answer confirms that
        // the file was taken, not that it is open.
        QCOMPARE(whileServing([&] { return handOver(m_socket, m_program); }).status, HandOverStatus::Done);
        QCoreApplication::processEvents();
        QVERIFY(m_opened.isEmpty());
        bool busy = true;
        // The listener keeps this function and asks it again later. Once `busy` turns false, the
        // waiting file opens without another call from outside.
        listener.StartOpening([&] { return busy; });
        QCoreApplication::processEvents();
        QVERIFY(m_opened.isEmpty());
        busy = false;
        QTRY_COMPARE(m_opened, (QList<Opened>{{m_program, QStringLiteral("token")}}));
    }

    void badRequestsAreAnsweredAndOpenNothing_data() {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QString>("error");
        const QString fifo = m_runtime.filePath(QStringLiteral("fifo.lcp"));
        // mkfifo() fails on a name that exists, so one from an earlier run of this function is
        // removed first.
        QFile::remove(fifo);
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        const QString text = writeFile(m_runtime.filePath(QStringLiteral("notes.txt")), "notes\n");
        // Builds a well-formed request line, so that those rows fail over the path alone and not
        // over the form of the request.
        const auto open = [](const QString& path) {
            return QJsonDocument(QJsonObject{{QStringLiteral("open"), path}}).toJson(QJsonDocument::Compact) + '\n';
        };
        QTest::newRow("garbage") << QByteArray("hello\n") << "names no file";
        // The length is given because the text contains a zero byte, where it would otherwise end.
        QTest::newRow("binary") << QByteArray("\x00\xff\xfe\x01\n", 5) << "names no file";
        QTest::newRow("not an object") << QByteArray("[\"/x.lcp\"]\n") << "names no file";
        QTest::newRow("relative path") << open(QStringLiteral("fak.lcp")) << "not an absolute path";
        QTest::newRow("missing file") << open(m_runtime.filePath(QStringLiteral("gone.lcp"))) << "does not exist";
        QTest::newRow("folder") << open(m_runtime.path()) << "not a regular file";
        // The name ends in .lcp, so it is the kind of file that gets it refused. Opening a FIFO to
        // read could block the window until somebody writes to it.
        QTest::newRow("FIFO") << open(fifo) << "not a regular file";
        QTest::newRow("another kind of file") << open(text) << "not a file the window opens";
        // 1048576 bytes without a line feed: the window has to stop by length, as the end of the
        // line never comes.
        QTest::newRow("huge") << QByteArray(1 << 20, 'x') << "longer than";
    }
    void badRequestsAreAnsweredAndOpenNothing() {
        QFETCH(QByteArray, request);
        QFETCH(QString, error);
        listen().StartOpening([] { return false; });
        const RawCall call = whileServing([&] { return rawCall(m_socket, request); });
        QCOMPARE(call.greeting, QByteArray("qelwright-window 1\n"));
        // A reply that is not a JSON object with an "error" text gives an empty string here, and
        // the check below then fails and prints the raw reply.
        const QString answer = QJsonDocument::fromJson(call.reply).object().value(QStringLiteral("error")).toString();
        QVERIFY2(answer.contains(error), qPrintable(QString::fromUtf8(call.reply)));
        // The window goes on taking files.
        QCOMPARE(whileServing([&] { return handOver(m_socket, m_program); }).status, HandOverStatus::Done);
        // Exactly one file: the good one arrived, and the bad request before it added nothing.
        QTRY_COMPARE(m_opened.size(), 1);
    }

    void aCallerThatSaysNothingHoldsUpNobody() {
        listen().StartOpening([] { return false; });
        // This connection stays open, without a byte sent, while the next caller is served.
        const int silent = connectedSocket(m_socket);
        QVERIFY(silent >= 0);
        QCOMPARE(whileServing([&] { return handOver(m_socket, m_program); }).status, HandOverStatus::Done);
        ::close(silent);
        QTRY_COMPARE(m_opened.size(), 1);
    }

    // What the new window makes of what it finds on the socket; it never
    // waits longer than its patience.
    void theNewWindowStartsOnItsOwnUnlessAWindowTakesTheFile_data() {
        QTest::addColumn<QString>("found");
        QTest::addColumn<QByteArray>("greeting");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        const QByteArray greeting("qelwright-window 1\n");
        QTest::newRow("no socket") << "nothing" << QByteArray() << QByteArray() << int(HandOverStatus::NoWindow) << "";
        QTest::newRow("stale socket") << "stale" << QByteArray() << QByteArray() << int(HandOverStatus::NoWindow) << "";
        QTest::newRow("window that hangs")
            << "window" << QByteArray() << QByteArray() << int(HandOverStatus::NoAnswer) << "did not answer";
        QTest::newRow("no window's greeting") << "window" << QByteArray("SSH-2.0\n") << QByteArray()
                                              << int(HandOverStatus::NoAnswer) << "does not answer as a window";
        QTest::newRow("endless greeting") << "window" << QByteArray(1 << 20, 'x') << QByteArray()
                                          << int(HandOverStatus::NoAnswer) << "did not answer";
        // The greeting is right here, so the failure lies in the answer: it is a complete line but
        // not valid JSON. The refusal in the next row is understood, and its text reaches the
        // caller's message.
        QTest::newRow("garbled answer") << "window" << greeting << QByteArray("{ok\n") << int(HandOverStatus::NoAnswer)
                                        << "not understood";
        QTest::newRow("refused") << "window" << greeting << QByteArray("{\"error\":\"no room\"}\n")
                                 << int(HandOverStatus::Refused) << "no room";
    }
    void theNewWindowStartsOnItsOwnUnlessAWindowTakesTheFile() {
        QFETCH(QString, found);
        QFETCH(QByteArray, greeting);
        QFETCH(QByteArray, reply);
        QFETCH(int, status);
        QFETCH(QString, message);
        // Filled just for the rows that need a window. Its destructor joins the thread at the end
        // of the test.
        std::optional<FakeWindow> window;
        if (found == QLatin1String("stale"))
            QVERIFY(leaveStaleSocket(m_socket));
        else if (found == QLatin1String("window"))
            window.emplace(m_socket, greeting, reply);
        // Only a window that says nothing makes the new one wait its patience out.
        const bool silent = found == QLatin1String("window") && greeting.isEmpty();
        // Called directly, since the fake window answers from its own thread. The silent window
        // uses up the whole patience, so that one is short; the others get 30 seconds, so a slow
        // machine does not turn an answer into a timeout.
        const qel::HandOverResult result = handOver(m_socket, m_program, silent ? 300ms : 30s);
        QCOMPARE(int(result.status), status);
        QVERIFY2(result.message.contains(message), qPrintable(result.message));
    }

    void aStaleSocketIsReplacedAndALiveOneIsLeftToItsWindow() {
        QVERIFY(leaveStaleSocket(m_socket));
        qel::HandOverListener first({QStringLiteral("lcp")}, [](const QString&, const QString&) {});
        QVERIFY(first.Listen(m_socket, false));
        qel::HandOverListener second({QStringLiteral("lcp")}, [](const QString&, const QString&) {});
        QVERIFY(!second.Listen(m_socket, false));
        // An empty error text tells "another window is listening" apart from a real failure to
        // listen.
        QVERIFY(second.ErrorString().isEmpty());
        // A window that did not answer loses the socket to the new one.
        listen(true).StartOpening([] { return false; });
        // `first` still exists, but its callback discards files. A file in m_opened therefore
        // proves that the new listener got the call.
        QCOMPARE(whileServing([&] { return handOver(m_socket, m_program); }).status, HandOverStatus::Done);
        QTRY_COMPARE(m_opened.size(), 1);
    }

    // The window that did not answer ends at last and removes the socket by
    // its name: the one that took it over listens again.
    void aWindowThatTookTheSocketOverKeepsItWhenTheOldOneEnds() {
        // Held by pointer so that it can be ended in the middle of the test, after the socket has
        // been taken over.
        auto old = std::make_unique<qel::HandOverListener>(QStringList{QStringLiteral("lcp")},
                                                           [](const QString&, const QString&) {});
        QVERIFY(old->Listen(m_socket, false));
        listen(true).StartOpening([] { return false; });
        old.reset();
        // The old listener's end has just removed the file by name. The new one notices that
        // through the event loop, which this check keeps running while it waits.
        QTRY_VERIFY(QFileInfo::exists(m_socket));
        QCOMPARE(whileServing([&] { return handOver(m_socket, m_program); }).status, HandOverStatus::Done);
        QTRY_COMPARE(m_opened.size(), 1);
    }

    // The program itself, started for a file while this test's window is
    // open: it hands the file over and ends.
    void aSecondWindowHandsItsFileToTheFirst_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<bool>("workspace");
        QTest::newRow("program") << "handed.lcp" << QByteArray("program ~x. x\n") << false;
        // An empty workspace as the program saves it.
        QTest::newRow("workspace") << "handed.qel"
                                   << QByteArray::fromHex(
                                          "ffff0000070043 4f624c697374 0300"
                                          "ffff01000c00 4350726f6a65637446696c65 01000000 07 50726f6a656374 00"
                                          "0380 04000000 09 4c6962726172696573 00"
                                          "0380 06000000 0c 4465736372697074696f6e73 00")
                                   << true;
    }
    void aSecondWindowHandsItsFileToTheFirst() {
        QFETCH(QString, name);
        QFETCH(QByteArray, contents);
        QFETCH(bool, workspace);
        const QString file = writeFile(m_runtime.filePath(name), contents);
        CQelApp& app = *CQelApp::instance();
        QVERIFY(app.InitInstance({}));
        // Has to be the same path that the second program works out for itself, so it comes from
        // the environment set in initTestCase and not from m_socket.
        const QString socket = qel::currentWindowSocketPath({});
        m_listener = listenForHandedFiles(app, socket, false);
        QVERIFY(m_listener);
        m_listener->StartOpening();

        QProcess second;
        second.setWorkingDirectory(m_runtime.path());
        // The file is passed by its bare name, relative to the working directory. The listener
        // refuses relative paths, so the program has to make it absolute before sending it.
        second.start(QStringLiteral(QEL_WINDOW_PROGRAM), {QFileInfo(file).fileName()});
        // Waits with the event loop running, because this process has to answer the second
        // program; a blocking wait would leave both waiting for each other.
        QTRY_COMPARE_WITH_TIMEOUT(second.state(), QProcess::NotRunning, kProcessTimeoutMs);
        QVERIFY2(second.exitStatus() == QProcess::NormalExit && second.exitCode() == 0,
                 second.readAllStandardError().constData());
        // A workspace file becomes a workspace with that path, while a program file appears in the
        // list of an open workspace.
        const auto opened = [&] { return workspace ? workspaceAt(app, file) : workspaceListing(app, file); };
        QTRY_VERIFY(opened());
        // Whichever kind was handed over, one workspace is open afterwards.
        QCOMPARE(app.MainFrame()->Workspaces().size(), 1);
        if (!workspace)
            QCOMPARE(opened()->GetEditorView()->GetFilePath(), file);
    }

    // With no window that answers, the program starts on its own and takes
    // the files of the starts after it.
    void aWindowStartedOverAStaleSocketTakesTheNextFiles() {
        const QString socket = qel::currentWindowSocketPath({});
        QVERIFY(leaveStaleSocket(socket));
        QProcess first;
        first.start(QStringLiteral(QEL_WINDOW_PROGRAM), {m_program});
        QVERIFY(first.waitForStarted());
        // Each attempt is a new call with two seconds of patience, repeated while the program is
        // still starting. The listener is in another process, so this thread may block.
        QTRY_COMPARE_WITH_TIMEOUT(handOver(socket, m_program, 2s).status, HandOverStatus::Done, kProcessTimeoutMs);
        // The program stays open after taking the file, so the test has to end it, and then waits
        // so that no process is left running.
        first.kill();
        first.waitForFinished();
    }
};

QEL_SHELL_TEST_MAIN(HandOverTest)
#include "handover_test.moc"

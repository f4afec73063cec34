// SPDX-License-Identifier: GPL-3.0-or-later
// Writes 10 MB from a worker thread into a shown console and prints how long
// the text takes to reach the window (the last write painted) and how the
// user-interface thread kept up meanwhile: frames painted, the longest gap
// between frames and the longest stall of a 10 ms timer.
//
//   bench_console_throughput [--mode lines|chunks] [--megabytes N] [--shots DIR]
//
// "lines" writes one line per call, as a reduction trace does; "chunks" writes
// 64 KB per call, as a compiler's pipe may deliver.  --shots saves the window
// every quarter second, to watch it under xvfb-run.

#include "console/cio_view.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QPixmap>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Options {
    bool chunks = false;
    double megabytes = 10;
    QString shots;
};

Options ParseOptions(int argc, char** argv) {
    Options options;
    // Arguments are read in pairs. An unknown name is skipped with its value, and a last name
    // without a value is ignored.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--mode") == 0)
            options.chunks = std::strcmp(argv[i + 1], "chunks") == 0;
        else if (std::strcmp(argv[i], "--megabytes") == 0)
            options.megabytes = std::atof(argv[i + 1]);
        else if (std::strcmp(argv[i], "--shots") == 0)
            options.shots = QString::fromLocal8Bit(argv[i + 1]);
    }
    return options;
}

std::vector<std::string> TraceLines() {
    std::vector<std::string> lines;
    for (int i = 0; i < 97; ++i) {
        std::string line = "step " + std::to_string(i * 1009) + ":\t(\\x.\\y.x (y y)) ";
        line.append(static_cast<std::size_t>(10 + (i * 53) % 260), static_cast<char>('a' + i % 26));
        line += '\n';
        lines.push_back(line);
    }
    return lines;
}

// Counts frames and remembers which state of the text each one showed.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(CIoView& view) : view(view) { clock.start(); }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            const qint64 now = clock.elapsed();
            // The first frame has no predecessor, so it sets lastFrame without counting as a gap.
            if (frames > 0)
                longestGap = std::max(longestGap, now - lastFrame);
            lastFrame = now;
            ++frames;
            // The filter runs before the viewport handles the event, so this is the change count
            // as the frame begins. The poll in main compares it with the final count.
            paintedChange = view.Channel()->WithText([](const qel::ConsoleText& t) { return t.ChangeCount(); });
        }
        // Returning false passes the event on; otherwise the viewport would not paint.
        return false;
    }
    CIoView& view;
    QElapsedTimer clock;
    qint64 lastFrame = 0;
    qint64 longestGap = 0;
    int frames = 0;
    std::uint64_t paintedChange = 0;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // QApplication has already taken its own options out of argc and argv, so the pairs start with
    // those of this program.
    const Options options = ParseOptions(argc, argv);
    const auto target = static_cast<std::size_t>(options.megabytes * 1000 * 1000);

    CIoView view;
    view.setWindowTitle(QStringLiteral("Console throughput"));
    view.resize(1000, 420);
    view.show();
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 300)
        QApplication::processEvents(QEventLoop::AllEvents, 20);

    // Installed after the window has settled, so the frames of its opening are not counted.
    PaintWatch watch(view);
    view.viewport()->installEventFilter(&watch);

    QElapsedTimer clock;
    qint64 longestStall = 0;
    qint64 lastTick = 0;
    QTimer ticker;
    ticker.setInterval(10);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        // Only the delay beyond the 10 ms interval counts: ticks at 100 and 135 ms give a stall of
        // 25 ms.
        longestStall = std::max(longestStall, now - lastTick - 10);
        lastTick = now;
    });

    std::atomic<bool> workerDone{false};
    std::atomic<qint64> workerTime{0};
    // Not atomic: the worker alone changes it, and main reads it only after join().
    std::size_t writes = 0;
    qel::ConsoleRef console = view.Handle();
    const std::vector<std::string> lines = TraceLines();

    clock.start();
    ticker.start();
    std::thread worker([&] {
        std::size_t written = 0;
        std::string chunk;
        // The loop checks the target before each line, so the last write may pass it. In chunk
        // mode written grows only when a chunk is sent, which leaves no partial chunk behind at
        // the end.
        for (std::size_t i = 0; written < target; ++i) {
            const std::string& line = lines[i % lines.size()];
            if (options.chunks) {
                chunk += line;
                // Chunks hold whole lines, so they are sent at 65,536 bytes or slightly more.
                if (chunk.size() < 65536)
                    continue;
                console.WriteString(chunk);
                written += chunk.size();
                chunk.clear();
            } else {
                console.WriteString(line);
                written += line.size();
            }
            ++writes;
        }
        // This closing line is in neither written nor writes.
        console.WriteString("done\n");
        workerTime = clock.elapsed();
        // Set last, after the final write and the stored time, so that whoever sees it true also
        // finds both complete.
        workerDone = true;
    });

    int shot = 0;
    QTimer shooter;
    if (!options.shots.isEmpty()) {
        QDir().mkpath(options.shots);
        QObject::connect(&shooter, &QTimer::timeout, [&] {
            // Numbers are padded to two digits: frame-00.png, frame-01.png and so on.
            view.grab().save(
                QDir(options.shots).filePath(QStringLiteral("frame-%1.png").arg(shot++, 2, 10, QLatin1Char('0'))));
        });
        shooter.start(250);
    }

    qint64 reached = -1;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // While the worker still writes, a matching count would only mean that the window has
        // caught up for the moment.
        if (!workerDone)
            return;
        const std::uint64_t now = view.Channel()->WithText([](const qel::ConsoleText& t) { return t.ChangeCount(); });
        // Equal counts mean that nothing has changed since the last frame began, so the "done"
        // line was in it.
        if (watch.paintedChange == now) {
            reached = clock.elapsed();
            app.quit();
        }
    });
    poll.start(1);
    // Gives up after 30 seconds; reached then stays -1 and the target counts as missed.
    QTimer::singleShot(30000, &app, &QApplication::quit);
    app.exec();
    // The worker uses locals of main by reference, so it must end before they go, also after a
    // timeout.
    worker.join();
    if (!options.shots.isEmpty())
        view.grab().save(QDir(options.shots).filePath(QStringLiteral("final.png")));

    std::printf("%.1f MB in %zu writes (%s): last write painted after %.3f s, worker finished after %.3f s\n",
                static_cast<double>(target) / 1e6, writes, options.chunks ? "64 KB chunks" : "one line each",
                static_cast<double>(reached) / 1000.0, static_cast<double>(workerTime.load()) / 1000.0);
    std::printf(
        "frames painted meanwhile: %d, longest gap between frames: %lld ms, longest event-loop stall: %lld ms\n",
        watch.frames, static_cast<long long>(watch.longestGap), static_cast<long long>(longestStall));
    // Exactly 2000 ms is already a miss, and the exit status follows this result.
    const bool met = reached >= 0 && reached < 2000;
    std::printf("target (under 2 s): %s\n", met ? "met" : "missed");
    return met ? 0 : 1;
}

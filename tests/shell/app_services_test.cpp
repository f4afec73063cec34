// SPDX-License-Identifier: GPL-3.0-or-later
// The application's services: the wait cursor, the build stamp, the exit
// prompt, the recent-workspace list, the about box's figures and the splash
// window.  Its register of what runs is tested with the platform.

#include "shell/about_box.h"
#include "shell/qel_app.h"
#include "shell/recent_file_list.h"
#include "shell/splash_window.h"
#include "test_env.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QThread>
#include <memory>

// Calls the services directly and compares the counts, texts and cursor they produce. The wait
// cursor belongs to the one application object of the process, so its test brings the count back
// to zero before it ends. The splash window can appear once per run, which leaves room for a
// single test of it. Slots ending in _data supply the rows for the slot of the same name.
class AppServicesTest final : public QObject {
    Q_OBJECT

private slots:
    void waitCursorNestsAndNeverGoesBelowZero() {
        CQelApp& app = *CQelApp::instance();
        app.DoWaitCursor(1);
        app.DoWaitCursor(1);
        QVERIFY(QGuiApplication::overrideCursor());
        QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::BusyCursor);
        app.DoWaitCursor(-1);
        QCOMPARE(app.WaitCursorCount(), 1);
        QVERIFY(QGuiApplication::overrideCursor());
        app.DoWaitCursor(-1);
        QCOMPARE(app.WaitCursorCount(), 0);
        QVERIFY(!QGuiApplication::overrideCursor());
        // The count is already 0 here: a surplus -1 must not push it below, and neither 0 nor 7
        // may change it.
        app.DoWaitCursor(-1);
        app.DoWaitCursor(0);
        app.DoWaitCursor(7);
        QCOMPARE(app.WaitCursorCount(), 0);

        // From a worker thread the cursor changes on the user-interface thread.
        std::unique_ptr<QThread> worker(QThread::create([&app] { app.DoWaitCursor(1); }));
        worker->start();
        worker->wait();
        // The count has changed by the time the worker ends, but the cursor follows through this
        // thread's event loop, hence the waiting check on the next line.
        QCOMPARE(app.WaitCursorCount(), 1);
        QTRY_VERIFY(QGuiApplication::overrideCursor());
        app.DoWaitCursor(-1);
        QVERIFY(!QGuiApplication::overrideCursor());
    }

    void buildStampIsTheProgramFilesTimeOrTheFallback() {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("qel"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        const QDateTime when(QDate(1997, 3, 3), QTime(14, 5, 30));
        // Qt sets a file's time through an open file, so this comes before close(). The stamp is
        // year, month, day, hour and minute in two digits each: 3 March 1997, 14:05:30 gives
        // 9703031405, without the seconds.
        QVERIFY(file.setFileTime(when, QFileDevice::FileModificationTime));
        file.close();
        QCOMPARE(qel::fileBuildStamp(path), QStringLiteral("9703031405"));
        QCOMPARE(qel::fileBuildStamp(folder.filePath(QStringLiteral("missing"))), QStringLiteral("0.1b"));
        QCOMPARE(qel::fileBuildStamp(QString()), QStringLiteral("0.1b"));
    }

    void exitPromptNamesTheCounts() {
        QCOMPARE(qel::exitPromptText(1, 1), QStringLiteral("There are still some Threads/Process runing.\n"
                                                           "Process : 1\nThread(s): 1\nDo you want to kill them?"));
    }

    void recentListKeepsTenDistinctEntriesNewestFirst() {
        CRecentFileList list;
        for (int i = 1; i <= 12; ++i)
            list.Add(QStringLiteral("/w/ws%1.qel").arg(i));
        // Twelve were added, so ws1 and ws2 have dropped out and ws12 to ws3 remain.
        QCOMPARE(list.Entries().size(), 10);
        QCOMPARE(list.Entries().front(), QStringLiteral("/w/ws12.qel"));
        // A different spelling of a path already listed: it is cleaned first, so the old entry
        // moves to the front instead of a second one appearing.
        list.Add(QStringLiteral("/w/./ws5.qel"));
        QCOMPARE(list.Entries().front(), QStringLiteral("/w/ws5.qel"));
        QCOMPARE(list.Entries().count(QStringLiteral("/w/ws5.qel")), 1);
        list.Write();
        CRecentFileList reread;
        reread.Read();
        QCOMPARE(reread.Entries(), list.Entries());
    }

    void recentMenuTextsAreNumberedAndShort_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("text");
        QTest::newRow("short") << "/w/ws.qel"
                               << "&1 /w/ws.qel";
        // The full path has 44 characters. Keeping "projects" would still make 35, so the folders
        // up to it give way to "..." and 26 remain, within the limit of 30.
        QTest::newRow("long") << "/home/someone/projects/lambda/samples/ws.qel"
                              << "&1 /.../lambda/samples/ws.qel";
        // A single & in a menu text marks the shortcut letter, so one that belongs to the path is
        // doubled.
        QTest::newRow("ampersand") << "/w/a&b.qel"
                                   << "&1 /w/a&&b.qel";
    }
    void recentMenuTextsAreNumberedAndShort() {
        QFETCH(QString, path);
        QFETCH(QString, text);
        CRecentFileList list;
        list.Add(path);
        QCOMPARE(list.MenuText(0), text);
        QVERIFY(qel::abbreviatePath(path, 30).size() <= 30);
    }

    void aboutBoxFigures() {
        // 2000 * 8 * 512 is 8192000 bytes, and divided by 1024 that is 8000 KB.
        QCOMPARE(qel::diskText(std::uint64_t{2000} * 8 * 512, QStringLiteral("/")),
                 QStringLiteral("8000 KB Free on /"));
        QCOMPARE(qel::diskText(std::nullopt, QStringLiteral("/")), QStringLiteral("Unavailable"));
        QCOMPARE(qel::memoryText(std::uint64_t{16} * 1024 * 1024), QStringLiteral("16384 KB"));
        CAboutBox about;
        // The real figures differ from machine to machine, so just the fixed parts of the labels
        // are compared.
        QVERIFY(about.BuildLabel()->text().startsWith(QStringLiteral("Build: ")));
        QVERIFY(about.MemoryLabel()->text().endsWith(QStringLiteral(" KB")));
        QVERIFY(about.DiskLabel()->text().contains(QStringLiteral(" KB Free on ")));
    }

    void splashClosesAtTheFirstKeyAndSwallowsIt() {
        QLineEdit field;
        field.show();
        field.activateWindow();
        field.setFocus();
        QVERIFY(QTest::qWaitForWindowExposed(&field));

        CSplashWindow::EnableSplash(true);
        CSplashWindow::ShowSplash(nullptr);
        // A guarded pointer, because the splash deletes itself; it turns null when that has
        // happened.
        QPointer<CSplashWindow> splash(CSplashWindow::Current());
        QVERIFY(splash);
        // The key is sent to the field, not to the splash, so the splash has to catch keys meant
        // for other widgets. Current() is cleared at once, while the object itself goes later from
        // the event loop.
        QTest::keyClick(&field, Qt::Key_X);
        QVERIFY(!CSplashWindow::Current());
        QCOMPARE(field.text(), QString());  // the key did nothing else
        QTest::keyClick(&field, Qt::Key_Y);
        QCOMPARE(field.text(), QStringLiteral("y"));
        QTRY_VERIFY(splash.isNull());

        // Shown once per run at most.
        CSplashWindow::ShowSplash(nullptr);
        QVERIFY(!CSplashWindow::Current());
    }
};

QEL_SHELL_TEST_MAIN(AppServicesTest)
#include "app_services_test.moc"

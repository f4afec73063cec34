// SPDX-License-Identifier: GPL-3.0-or-later
#include "workspace/project.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

using Entries = std::vector<std::tuple<int, QString, QString>>;

// Runs the samples tool as a separate process on a small folder tree, then opens its workspace
// with CProject, so the written file is checked by the code that has to read it.
TEST(SamplesWorkspace, ListsProgramsLibrariesTextsAndTestsWithRelativePaths) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    ASSERT_TRUE(QDir(root.path()).mkpath("samples/drill") && QDir(root.path()).mkdir("lib"));
    const QDir dir(root.filePath("samples"));
    // The files are empty, as the list depends on names and places. Two must not appear in it:
    // other.doc, and answers.lcl in the drill subfolder, from which only the test file is taken.
    for (const char* name : {"samples/fib.lcp", "samples/fak.lcp", "samples/bool.lcl", "samples/readme.txt",
                             "samples/fak.vrk", "samples/other.doc", "lib/std.lcl", "lib/lists.lcl", "samples/fak.lct",
                             "samples/drill/sums.lct", "samples/drill/answers.lcl"}) {
        QFile file(root.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const QString workspace = dir.filePath("samples.qel");
    const QStringList libraries{"--libraries", root.filePath("lib")};
    QProcess tool;
    tool.start(QStringLiteral(SAMPLES_TOOL), libraries + QStringList{dir.path(), workspace});
    // Also false if the tool could not be started, so the exit code is not looked at without a
    // finished run.
    ASSERT_TRUE(tool.waitForFinished(20000));
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();

    QFile file(workspace);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains(root.path().toUtf8()));

    CProject doc;
    ASSERT_TRUE(doc.OnOpenDocument(workspace));
    Entries entries;
    for (const auto& e : *doc.GetFileList())
        entries.emplace_back(e->GetKind(), e->GetName(), e->GetPath());
    const QString d = dir.path() + "/";
    // Entries are sorted by name, not by creation: fak comes before fib, and bool.lcl before the
    // files from lib. Every program gets its .vrk and .lco entries whether or not they exist; on
    // disk there is only fak.vrk.
    const Entries expected = {
        {1, "Samples", ""},
        {3, "fak", ""},
        {8, "Input", ""},
        {9, "fak.lcp", d + "fak.lcp"},
        {10, "Translation", ""},
        {11, "fak.vrk", d + "fak.vrk"},
        {12, "Output", ""},
        {13, "fak.lco", d + "fak.lco"},
        {3, "fib", ""},
        {8, "Input", ""},
        {9, "fib.lcp", d + "fib.lcp"},
        {10, "Translation", ""},
        {11, "fib.vrk", d + "fib.vrk"},
        {12, "Output", ""},
        {13, "fib.lco", d + "fib.lco"},
        {4, "Libraries", ""},
        {5, "bool.lcl", d + "bool.lcl"},
        {5, "lists.lcl", root.path() + "/lib/lists.lcl"},
        {5, "std.lcl", root.path() + "/lib/std.lcl"},
        {6, "Descriptions", ""},
        {7, "readme.txt", d + "readme.txt"},
        {14, "Tests", ""},
        {15, "fak.lct", d + "fak.lct"},
        {15, "sums.lct", d + "drill/sums.lct"},
    };
    EXPECT_EQ(entries, expected);

    // --check agrees with what it just wrote and notices a change.
    tool.start(QStringLiteral(SAMPLES_TOOL), QStringList{"--check"} + libraries + QStringList{dir.path(), workspace});
    ASSERT_TRUE(tool.waitForFinished(20000));
    EXPECT_EQ(tool.exitCode(), 0);
    // Creates an empty program and closes it at once, as the temporary QFile ends with the
    // statement. The stored workspace now lacks a group for it, so the check must exit with 1.
    QFile(dir.filePath("new.lcp")).open(QIODevice::WriteOnly);
    tool.start(QStringLiteral(SAMPLES_TOOL), QStringList{"--check"} + libraries + QStringList{dir.path(), workspace});
    ASSERT_TRUE(tool.waitForFinished(20000));
    EXPECT_EQ(tool.exitCode(), 1);
}

}  // namespace

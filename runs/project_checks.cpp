// SPDX-License-Identifier: GPL-3.0-or-later
#include "runs/project_checks.h"

#include "console/cio_view.h"
#include "core/file_kinds.h"
#include "platform/settings_store.h"
#include "runs/memory_compile.h"

#include <QDir>
#include <QFileInfo>
#include <mutex>

namespace qel {

namespace {

// Picks the test files a check works on, pairs each with compiler options, and turns double-clicks
// on console lines into jumps. A test file in the editor is taken alone; otherwise the folder of
// the editor's file is searched, and then the program's. The jump handler is installed once but
// looks the listener up at each double-click, so a listener set later, or replaced, is still the
// one that hears.
bool isTestFile(const QString& path) { return file_kinds::nameContains(path.toStdString(), vrk::kTestFileMarker); }

// The test files of the folder that holds `file`, in name order.
QStringList testFilesBeside(const QString& file) {
    if (file.isEmpty())
        return {};
    // Only the path is used here, so the folder is found even when `file` itself does not exist on
    // disk.
    const QDir folder = QFileInfo(file).absoluteDir();
    QStringList found;
    for (const QString& name : folder.entryList({QStringLiteral("*.lct")}, QDir::Files | QDir::Readable, QDir::Name))
        found << folder.absoluteFilePath(name);
    return found;
}

std::function<void(const CheckPlace&)>& listener() {
    static std::function<void(const CheckPlace&)> heard;
    return heard;
}

}  // namespace

QStringList testFilesFor(const QString& editorFile, const QString& program) {
    if (isTestFile(editorFile))
        return {editorFile};
    QStringList found = testFilesBeside(editorFile);
    // The program's folder is a fallback, not an addition: one test file beside the editor's file
    // is enough to leave the program's folder unread.
    return found.isEmpty() ? testFilesBeside(program) : found;
}

QString noTestFilesLine(const QString& editorFile, const QString& program) {
    QStringList folders;
    // A folder shared by both files is named once: /p/a and /p/b give "/p", while /p/a and /q/b
    // give "/p or /q".
    for (const QString& file : {editorFile, program})
        if (!file.isEmpty() && !folders.contains(QFileInfo(file).absolutePath()))
            folders << QFileInfo(file).absolutePath();
    if (folders.isEmpty())
        return QStringLiteral("No test file to check: open a test file (.lct) in the editor.\n");
    return QStringLiteral("No test file (.lct) in %1: open one in the editor, or put one beside the program.\n")
        .arg(folders.join(QStringLiteral(" or ")));
}

std::vector<CheckSession::TestFile> checkFilesOf(const QStringList& testFiles) {
    std::vector<CheckSession::TestFile> files;
    for (const QString& path : testFiles) {
        const std::string file = path.toStdString();
        files.push_back({file, compilerOptionsFromSettings(file)});
    }
    return files;
}

CheckSettings storedCheckSettings() {
    CheckSettings checks;
    checks.run = runOptionsFromSettings([](const settings::Key& key) { return settings::read(key); },
                                        [](const settings::Key& key) { return settings::readUnsigned64(key); });
    checks.priority = ThreadPriority::BelowNormal;
    checks.keepTerms = true;
    return checks;
}

void installCheckLineJumps() {
    static std::once_flag installed;
    std::call_once(installed, [] {
        CIoView::SetLineJump([](const std::vector<std::string>& lines) -> std::optional<JumpMessage> {
            const std::optional<CheckPlace> place = placeOfCheckLine(lines);
            if (!place)
                return std::nullopt;
            // Calling an empty std::function throws, so the jump must work without a listener.
            if (listener())
                listener()(*place);
            return JumpMessage{place->line, 1, true, place->testFile};
        });
    });
}

void setCheckLineListener(std::function<void(const CheckPlace&)> heard) { listener() = std::move(heard); }

}  // namespace qel

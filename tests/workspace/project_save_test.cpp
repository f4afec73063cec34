// SPDX-License-Identifier: GPL-3.0-or-later
#include "workspace/project.h"

#include "platform/file_dialog.h"
#include "platform/message_box.h"
#include "workspace_bytes.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QTemporaryDir>
#include <csignal>

using namespace workspace_test;

namespace {

// Files may not grow beyond `bytes` while it lives: a full disk that even
// the superuser cannot write past.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        // The old limit is read first, as the destructor needs it and the new one is a copy of it.
        getrlimit(RLIMIT_FSIZE, &m_old);
        // The default action of SIGXFSZ ends the process. With the signal ignored, a write past
        // the limit fails with an error that the saving code can handle.
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_old;
        // Only the soft limit is lowered. The hard one stays, so that the destructor may raise the
        // soft limit again without special rights.
        limit.rlim_cur = bytes;
        m_active = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit() {
        // The limit goes back before the handler, so the signal's default action is not restored
        // while the small limit still holds.
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    bool active() const { return m_active; }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
    bool m_active = false;
};

// Saves a new document into a temporary folder and collects the text of each message shown, so
// tests can compare what the user was told with what is on disk.
class ProjectSaveTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        qel::setMessageHandler([this](const qel::Message& m) {
            m_messages << m.text;
            return qel::MessageResult::Ok;
        });
        ASSERT_TRUE(m_doc.OnNewDocument());
    }
    void TearDown() override { qel::setMessageHandler({}); }

    QString path(const QString& name) const { return m_dir.filePath(name); }

    // A file that cannot be opened gives "<missing>", which keeps it apart from an empty one.
    std::string readFile(const QString& name) const {
        QFile file(path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : "<missing>";
    }

    // A failed save must show exactly this one message and leave path, title, entries and modified
    // flag alone. Call addManyEntries first, as 404 entries are expected, and clear m_messages
    // between two calls.
    void expectFailedSave(const QString& target, const QString& message) {
        m_doc.SetModifiedFlag(true);
        const QString pathBefore = m_doc.GetPathName();
        const QString titleBefore = m_doc.GetTitle();
        EXPECT_FALSE(m_doc.OnSaveDocument(target));
        EXPECT_EQ(m_messages, QStringList{message});
        EXPECT_TRUE(m_doc.IsModified());
        EXPECT_EQ(m_doc.GetPathName(), pathBefore);
        EXPECT_EQ(m_doc.GetTitle(), titleBefore);
        EXPECT_EQ(m_doc.GetFileList()->size(), 4u + 400u);
    }

    // Makes the file outgrow the 4096-byte limit: each path has at least 31 characters, so 400 of
    // them come to more than 12,000.
    void addManyEntries() {
        CProjectFile* libraries = (*m_doc.GetFileList())[1].get();
        for (int i = 0; i < 400; ++i)
            m_doc.InsertFile(QString("lib%1.lcl").arg(i), QString("/some/long/folder/name/lib%1.lcl").arg(i),
                             EntryKind::LibraryCategory, libraries);
    }

    QTemporaryDir m_dir;
    QStringList m_messages;
    CProject m_doc;
};

TEST_F(ProjectSaveTest, FullDiskKeepsTheOldFileAndTheDocumentModified) {
    ASSERT_TRUE(m_doc.OnSaveDocument(path("ws.qel")));
    ASSERT_EQ(readFile("ws.qel"), newWorkspaceFile());
    addManyEntries();
    {
        // Lives only in this block, so the limit is lifted before the checks and the second save.
        FileSizeLimit limit(4096);
        ASSERT_TRUE(limit.active());
        expectFailedSave(path("ws.qel"), "Failed to save document.");
    }
    EXPECT_EQ(readFile("ws.qel"), newWorkspaceFile());
    // Hidden files are listed too, so a temporary file left behind by the failed save would show.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"ws.qel"});

    // With room again the same document saves.
    m_messages.clear();
    ASSERT_TRUE(m_doc.OnSaveDocument(path("ws.qel")));
    EXPECT_FALSE(m_doc.IsModified());
    EXPECT_GT(readFile("ws.qel").size(), 4096u);
}

TEST_F(ProjectSaveTest, SaveKeepsTheTitleAndSaveAsRetitles) {
    ASSERT_TRUE(m_doc.DoSave(path("ws.qel")));
    EXPECT_EQ(m_doc.GetTitle(), "ws.qel");
    // Makes the title differ from the plain file name; otherwise keeping it and resetting it would
    // look the same.
    m_doc.SetCaption(" - /w/main.lcp");
    const QString shown = m_doc.GetTitle();
    m_doc.SetModifiedFlag(true);
    ASSERT_TRUE(m_doc.DoFileSave());
    EXPECT_EQ(m_doc.GetTitle(), shown);
    EXPECT_FALSE(m_doc.IsModified());

    // Save As, even under the same name.
    qel::setFileChooser([this](const qel::FileDialogRequest&) { return std::optional<QString>(path("ws.qel")); });
    // An empty name makes DoSave ask the chooser, which returns the path already in use.
    ASSERT_TRUE(m_doc.DoSave(QString()));
    qel::setFileChooser({});
    EXPECT_EQ(m_doc.GetTitle(), "ws.qel");
}

TEST_F(ProjectSaveTest, UnwritablePlacesAreReported) {
    addManyEntries();
    expectFailedSave(path("no/such/folder/ws.qel"), "Failed to save document.");
    m_messages.clear();
    // A folder already has the target's name, which is reported as denied access, unlike the
    // missing parent folder above.
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("taken.qel"));
    expectFailedSave(path("taken.qel"), "Access to " + QDir::toNativeSeparators(path("taken.qel")) + " was denied.");
}

// Also for the superuser, who may write every file: a file made read-only
// is kept.
TEST_F(ProjectSaveTest, ReadOnlyFileIsNotReplaced) {
    addManyEntries();
    {
        // The inner block closes the file, so "old" is on disk before the permissions change.
        QFile file(path("ro.qel"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("old");
    }
    QFile::setPermissions(path("ro.qel"), QFileDevice::ReadOwner);
    expectFailedSave(path("ro.qel"), "Access to " + QDir::toNativeSeparators(path("ro.qel")) + " was denied.");
    EXPECT_EQ(readFile("ro.qel"), "old");
}

}  // namespace

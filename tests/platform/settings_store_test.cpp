// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/settings_store.h"

#include "ini_reading_difference.h"
#include "platform/message_box.h"
#include "platform/settings_ini.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <random>

namespace s = qel::settings;

namespace {

// Qt's own view of the same ini file, used to prepare and check it independently of the store.
// Changes reach the file at sync() or when the object is destroyed, so a temporary writes them by
// the end of its statement.
QSettings rawStore() { return QSettings(QSettings::IniFormat, QSettings::UserScope, "TRVA", "Qelwright"); }

class SettingsStore : public ::testing::Test {
protected:
    // Every test starts from an empty store. This wipes the file at the store's path, so the
    // configuration folder in the environment must be one meant for tests.
    void SetUp() override {
        // A FIFO left by an interrupted run would block the raw store.
        const QString path = QString::fromStdString(s::storePath());
        if (QFileInfo(path).exists() && !QFileInfo(path).isFile())
            QFile::remove(path);
        // The temporary is destroyed at the end of this statement, which writes the emptied file
        // before the test body runs.
        rawStore().clear();
    }
};

// The marker for a failed read differs from an empty file's bytes, so a comparison can tell an
// unreadable file from an empty one.
QByteArray bytesOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Writes past the store, as an editor would. The file is closed on return, so the bytes are there
// for the next read. A failed assertion leaves only this function; the calling test goes on.
void put(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

QString storeFolder() { return QFileInfo(QString::fromStdString(s::storePath())).path(); }

// Hidden and system entries are included so that a leftover temporary file with a leading dot, a
// FIFO or a dangling link is listed too.
QStringList storeFolderEntries() {
    return QDir(storeFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// A write that cannot be completed reports it, keeps the old file as it was
// and leaves no temporary file beside it.
// The message that shows it says why.
TEST_F(SettingsStore, FailedWriteKeepsTheOldFile) {
    std::vector<qel::Message> shown;
    // The handler takes the place of the real boxes, which would wait for a user. It holds a
    // reference to the vector and so must be taken out before the vector goes.
    qel::setMessageHandler([&](const qel::Message& m) {
        shown.push_back(m);
        return qel::MessageResult::Ok;
    });
    // A shared pointer runs its deleter even for a null pointer, so this resets the handler on
    // every way out, a failed ASSERT included. Declared after the vector, it is destroyed before
    // it.
    const std::shared_ptr<void> realBoxesAgain(nullptr, [](void*) { qel::setMessageHandler({}); });
    enum class Fault { FileSizeLimit, FolderReadOnly };
    for (const Fault fault : {Fault::FileSizeLimit, Fault::FolderReadOnly}) {
        SCOPED_TRACE(fault == Fault::FileSizeLimit ? "file size limit" : "read-only folder");
        shown.clear();
        rawStore().clear();
        // Besides giving the old file its content, this successful write ends the run of failures
        // from the round before. Without it the second fault would not be shown, and the count of
        // one message below would fail.
        ASSERT_TRUE(s::writeInt("Settings\\Interpreter", "MaxSteps", 77));
        const QString path = QString::fromStdString(s::storePath());
        const QByteArray old = bytesOf(path);
        // Also rules out that the file was unreadable: two unreadable results would compare equal
        // further down and prove nothing.
        ASSERT_TRUE(old.contains("MaxSteps=77"));
        const std::string big(100000, 'x');
        bool written = true;
        if (fault == Fault::FileSizeLimit) {
            rlimit limit{};
            ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
            // By default the signal for exceeding the size limit ends the process. Ignored, it
            // lets the system call fail with an error that the store can report.
            const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
            rlimit small = limit;
            // Only the soft limit is lowered, to 4096 bytes against a text of 100000. The hard
            // limit stays, so the old value can be set again without special rights.
            small.rlim_cur = 4096;
            ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
            written = s::writeString("Settings", "Big", big);
            ::setrlimit(RLIMIT_FSIZE, &limit);
            // Limit and signal handling belong to the whole process, so both are put back before
            // anything else is written.
            std::signal(SIGXFSZ, oldSignal);
        } else {
            // The file itself may be written, only its folder refuses new
            // files; as root the write runs with an unprivileged user's rights.
            const QString folder = storeFolder();
            // Kept to be set again below; with the folder still read-only, neither the next round
            // nor a later test could write.
            const auto folderPermissions = QFile::permissions(folder);
            // Others may now read and write the file itself, so under either user the refusal can
            // only come from the folder.
            QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ReadOther | QFileDevice::WriteOther);
            // Nobody gets the right to write here, but reading and entering stay allowed for the
            // owner and for others, so the store can still reach its old file.
            QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                              QFileDevice::ExeOther);
            // Permission bits do not hold root back, so the write would succeed. Only the
            // effective user changes; the real one stays root, which lets the process switch back
            // afterwards.
            const bool root = ::geteuid() == 0;
            if (root) {
                ASSERT_EQ(::seteuid(65534), 0);
            }
            written = s::writeString("Settings", "Big", big);
            if (root) {
                ASSERT_EQ(::seteuid(0), 0);
            }
            QFile::setPermissions(folder, folderPermissions);
        }
        EXPECT_FALSE(written);
        // Byte for byte the same: a write cut off at the limit must not have touched the old file.
        EXPECT_EQ(bytesOf(path), old);
        EXPECT_EQ(storeFolderEntries(), QStringList{QStringLiteral("Qelwright.ini")});
        // The list was emptied at the start of the round, so this counts the messages of the one
        // failing write.
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_TRUE(shown[0].text.contains(fault == Fault::FileSizeLimit ? QStringLiteral("file size limit")
                                                                          : storeFolder() + " cannot be written"))
            << shown[0].text.toStdString();
    }
}

// A failed write is shown to the user: once for a run of failures (a dialog
// writes many values), again after a write that succeeded.
TEST_F(SettingsStore, FailedWriteIsShownOnce) {
    std::vector<qel::Message> shown;
    qel::setMessageHandler([&](const qel::Message& m) {
        shown.push_back(m);
        return qel::MessageResult::Ok;
    });
    const std::shared_ptr<void> realBoxesAgain(nullptr, [](void*) { qel::setMessageHandler({}); });
    // Lowers the file size limit for just one write and restores limit and signal before
    // returning, so the successful write between the failures meets no limit. It returns a value,
    // which rules out the ASSERT macros inside it.
    const auto failingWrite = [] {
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = limit;
        small.rlim_cur = 4096;
        ::setrlimit(RLIMIT_FSIZE, &small);
        const bool written = s::writeString("Settings", "Lost", std::string(100000, 'x'));
        ::setrlimit(RLIMIT_FSIZE, &limit);
        std::signal(SIGXFSZ, oldSignal);
        return written;
    };
    // A success first, so that the count starts with a fresh run of failures even when an earlier
    // test ended on a failed write.
    ASSERT_TRUE(s::writeInt("Settings", "Before", 1));
    EXPECT_FALSE(failingWrite());
    EXPECT_FALSE(failingWrite());
    // Two failures in a row, one message.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(
        shown[0].text.startsWith("The settings could not be saved in " + QString::fromStdString(s::storePath())))
        << shown[0].text.toStdString();
    EXPECT_TRUE(shown[0].text.contains("file size limit")) << shown[0].text.toStdString();
    EXPECT_TRUE(s::writeInt("Settings", "Kept", 1));
    EXPECT_FALSE(failingWrite());
    // The success in between makes the next failure count as new: one message from the first run
    // and one from this, two in all.
    EXPECT_EQ(shown.size(), 2u);
}

// A symbolic link in the store's place is replaced by a file of its own: what
// the link led to is kept as it was, and nothing is created where a dangling
// link points.
TEST_F(SettingsStore, LinkInTheStoresPlaceIsReplacedNotWrittenThrough) {
    const QString path = QString::fromStdString(s::storePath());
    // Both targets lie one level above the store's folder, so they do not disturb the check that
    // this folder holds nothing but the store.
    const QString victim = storeFolder() + QStringLiteral("/../victim.ini");
    const QString nowhere = storeFolder() + QStringLiteral("/../nowhere.ini");
    for (const bool dangling : {false, true}) {
        SCOPED_TRACE(dangling ? "dangling link" : "link to a file");
        QFile::remove(victim);
        QFile::remove(nowhere);
        // Removes a link itself and not what it leads to. The place must be free, since creating a
        // link over an existing file fails.
        QFile::remove(path);
        const QByteArray victimBytes = "[Settings]\nKept=1\n";
        if (!dangling)
            put(victim, victimBytes);
        ASSERT_TRUE(QFile::link(dangling ? nowhere : victim, path));
        EXPECT_TRUE(s::writeInt("Settings", "Written", 5));
        // Checked on the path itself: the write put a regular file where the link was.
        EXPECT_FALSE(QFileInfo(path).isSymLink());
        EXPECT_EQ(s::readInt("Settings", "Written", 0), 5);
        if (dangling) {
            EXPECT_FALSE(QFileInfo::exists(nowhere));
        } else {
            EXPECT_EQ(bytesOf(victim), victimBytes);
            // The value came from the linked file: the write read the old settings through the
            // link and carried them into the new file, while the link's target stayed as it was.
            EXPECT_EQ(s::readInt("Settings", "Kept", 0), 1);
        }
        EXPECT_EQ(storeFolderEntries(), QStringList{QStringLiteral("Qelwright.ini")});
    }
    QFile::remove(victim);
    QFile::remove(nowhere);
}

// A FIFO in the store's place neither blocks a read nor is written through:
// the store reads as empty, and the next write puts a file of its own there.
TEST_F(SettingsStore, NoRegularFileInTheStoresPlaceReadsAsEmpty) {
    const QString path = QString::fromStdString(s::storePath());
    const QByteArray local = path.toLocal8Bit();
    enum class Kind { Fifo, Folder, Huge };
    for (const Kind kind : {Kind::Fifo, Kind::Folder, Kind::Huge}) {
        SCOPED_TRACE(int(kind));
        // The folder may not exist yet when this test runs alone, and making the FIFO or the
        // directory needs it.
        QDir().mkpath(storeFolder());
        QFile::remove(path);
        if (kind == Kind::Fifo) {
            ASSERT_EQ(::mkfifo(local.constData(), 0600), 0);
        } else if (kind == Kind::Folder) {
            ASSERT_TRUE(QDir().mkdir(path));
        } else {
            // The file holds a valid 7 while the read asks for the default 5. Getting 5 proves
            // that the size alone, one byte over the store's limit, kept the content from being
            // used.
            put(path, "[Settings]\nInterpreter\\MaxSteps=7\n");
            ASSERT_EQ(::truncate(local.constData(), off_t(s::kMaxStoreBytes) + 1), 0);  // sparse: no time to write
        }
        EXPECT_EQ(s::readInt("Settings\\Interpreter", "MaxSteps", 5), 5);
        if (kind == Kind::Folder) {
            // A directory cannot be replaced by a file, so here the write has to report failure
            // and leave it standing.
            EXPECT_FALSE(s::writeInt("Settings\\Interpreter", "MaxSteps", 9));
            EXPECT_TRUE(QFileInfo(path).isDir());
            // Removing a file does not remove a directory, so this round clears the place itself
            // for the next one.
            QDir().rmdir(path);
            continue;
        }
        EXPECT_TRUE(s::writeInt("Settings\\Interpreter", "MaxSteps", 9));
        EXPECT_TRUE(QFileInfo(path).isFile());
        // The 9 differs from the default 5 and from the 7 in the oversized file, so it can only
        // come from the write just made.
        EXPECT_EQ(s::readInt("Settings\\Interpreter", "MaxSteps", 5), 9);
    }
}

TEST_F(SettingsStore, MissingValuesReadAsTheTableDefaults) {
    // Runs over the whole table, so a key added there is covered without a change here.
    for (const s::Key& key : s::allKeys) {
        if (key.type == s::ValueType::Int)
            EXPECT_EQ(s::read(key), key.intDefault) << key.name;
        else
            EXPECT_EQ(s::readText(key), key.stringDefault) << key.name;
    }
    // The loop compares the table with itself and would follow a mistaken edit. These fixed
    // numbers catch a changed default.
    EXPECT_EQ(s::read(s::MaxSteps), 10000);
    EXPECT_EQ(s::read(s::MaxObjects), 30000);
    EXPECT_EQ(s::read(s::RetranslationDeep), 1);
}

TEST_F(SettingsStore, BackslashSectionsNest) {
    // Backslashes in a section become levels of the key: this one is Settings/Interpreter/MaxSteps
    // to Qt. In the next section the slashes of the folder's path are part of the key as well.
    s::writeInt("Settings\\Interpreter", "MaxSteps", 77);
    s::writeString("Settings\\Projects\\/home/u/work/", "AutoLoadFile", "/home/u/work/a b.lcp");
    // Opened after the writes, so it reads the file as they left it.
    auto raw = rawStore();
    EXPECT_EQ(raw.value("Settings/Interpreter/MaxSteps").toInt(), 77);
    raw.beginGroup("Settings");
    EXPECT_TRUE(raw.childGroups().contains("Interpreter"));
    raw.endGroup();
    EXPECT_EQ(s::readString("Settings\\Projects\\/home/u/work/", "AutoLoadFile", ""), "/home/u/work/a b.lcp");
    // A folder that was never written gives the default, not the value of its neighbour under
    // Projects.
    EXPECT_EQ(s::readString("Settings\\Projects\\/home/u/other/", "AutoLoadFile", "none"), "none");
    // A section naming a folder holds one key of each name, written again.
    EXPECT_TRUE(s::writeString("Settings\\Projects\\/home/u/work/", "AutoLoadFile", "/home/u/work/b.lcp"));
    EXPECT_EQ(s::readString("Settings\\Projects\\/home/u/work/", "AutoLoadFile", ""), "/home/u/work/b.lcp");
}

// Writes in quick succession, each file the size of the one before: every
// read sees the value written last.
TEST_F(SettingsStore, EachWriteIsReadBackAtOnce) {
    for (int i = 0; i < 50; ++i) {
        // The remainder keeps the number to one digit, so the file's size does not change from
        // round to round. A reader that went by size and a coarse time stamp would return the
        // previous number.
        ASSERT_TRUE(s::writeInt("Settings", "Count", i % 10));
        ASSERT_EQ(s::readInt("Settings", "Count", -1), i % 10) << i;
    }
}

TEST_F(SettingsStore, UnsignedValuesKeepTheir32BitPattern) {
    // As a signed number this is -294967296. Casting it back after the read must give 4000000000
    // again, so the sign may not be lost or clamped on the way.
    s::write(s::MaxSteps, static_cast<std::int32_t>(4000000000u));
    EXPECT_EQ(static_cast<std::uint32_t>(s::read(s::MaxSteps)), 4000000000u);
}

// The step limit: any unsigned 64-bit value; what a 32-bit store held keeps
// its meaning, a negative number included.
TEST_F(SettingsStore, StepLimitIsUnsigned64Bit) {
    struct Case {
        const char* stored;
        std::uint64_t read;
    };
    // Negative numbers down to -2147483648 are taken as 32-bit patterns: -1 becomes 4294967295.
    // One below that range, one above the unsigned 64-bit range and a word all give the default
    // 10000.
    const Case cases[] = {
        {"10", 10},
        {"4294967295", 4294967295u},
        {"-1", 4294967295u},
        {"-2147483648", 2147483648u},
        {"4294967296", 4294967296u},
        {"18446744073709551615", 18446744073709551615u},
        {"18446744073709551616", 10000},
        {"-2147483649", 10000},
        {"lots", 10000},
    };
    for (const Case& c : cases) {
        auto raw = rawStore();
        raw.setValue("Settings/Interpreter/MaxSteps", c.stored);
        // Without this the value could still be waiting in Qt's memory when the store reads the
        // file.
        raw.sync();
        EXPECT_EQ(s::readUnsigned64(s::MaxSteps), c.read) << c.stored;
    }
    // Above 4294967295, so a path that cuts the value to 32 bits would show. Qt's view checks that
    // it is stored as plain decimal digits.
    s::writeUnsigned64(s::MaxSteps, 5000000000u);
    EXPECT_EQ(rawStore().value("Settings/Interpreter/MaxSteps").toString(), "5000000000");
    EXPECT_EQ(s::readUnsigned64(s::MaxSteps), 5000000000u);
}

TEST_F(SettingsStore, ValuesThatAreNoNumberReadAsTheDefault) {
    auto raw = rawStore();
    raw.setValue("Settings/Interpreter/MaxSteps", "lots");
    // Too large for 32 bits, so it counts as no number and is not cut down to one. Blanks around a
    // number, as in the next value, do no harm.
    raw.setValue("Settings/Interpreter/MaxObjects", "99999999999");
    raw.setValue("Settings/Interpreter/DebugPrint", " 1 ");
    raw.sync();
    EXPECT_EQ(s::read(s::MaxSteps), 10000);
    EXPECT_EQ(s::read(s::MaxObjects), 30000);
    EXPECT_EQ(s::read(s::DebugPrint), 1);
}

TEST_F(SettingsStore, ReconciledRetranslation) {
    struct Case {
        int none, low, deep;
        int wantNone, wantLow, wantDeep;
    };
    // The first three numbers are stored, the last three expected. Exactly one choice comes out:
    // deep wins over low, low over none, and with nothing set the answer is none. So 1, 1, 1 gives
    // deep alone.
    for (const Case c : {Case{0, 0, 0, 1, 0, 0}, Case{1, 1, 0, 0, 1, 0}, Case{0, 0, 1, 0, 0, 1}, Case{1, 1, 1, 0, 0, 1},
                         Case{1, 0, 0, 1, 0, 0}}) {
        // The three flags are separate keys, so the file can hold contradictions; writing them one
        // by one makes such states on purpose.
        s::write(s::RetranslationNone, c.none);
        s::write(s::RetranslationLow, c.low);
        s::write(s::RetranslationDeep, c.deep);
        const s::Retranslation r = s::readRetranslation();
        EXPECT_EQ(r.none != 0, c.wantNone != 0);
        EXPECT_EQ(r.low != 0, c.wantLow != 0);
        EXPECT_EQ(r.deep != 0, c.wantDeep != 0);
    }
}

// The store lies where the ini writer's user scope puts it, whatever the
// environment says.
TEST_F(SettingsStore, LivesInTheConfigurationFolder) {
    // Saved because the cases below change the environment of the whole process, and the tests
    // that follow need the test folder again.
    const QByteArray config = qgetenv("XDG_CONFIG_HOME");
    const QByteArray home = qgetenv("HOME");
    ASSERT_FALSE(config.isEmpty());
    EXPECT_EQ(QString::fromStdString(s::storePath()), QString::fromLocal8Bit(config) + "/TRVA/Qelwright.ini");
    struct Case {
        const char* config;  // nullptr: unset
        const char* home;
    };
    // The variable is set, unset, empty and relative, and the home folder has a trailing slash,
    // doubled slashes, dot parts or is empty. Only paths are computed here; no file is opened.
    for (const Case c : {Case{"/tmp/c f", "/home/u"}, Case{nullptr, "/home/u"}, Case{"", "/home/u/"},
                         Case{nullptr, "/home//u/./x/.."}, Case{nullptr, ""}, Case{"rel/dir", "/home/u"}}) {
        if (c.config)
            qputenv("XDG_CONFIG_HOME", c.config);
        else
            qunsetenv("XDG_CONFIG_HOME");
        qputenv("HOME", c.home);
        // Qt computes its path from the same changed environment, so the expected value follows
        // Qt's own rules instead of a copy of them.
        EXPECT_EQ(QString::fromStdString(s::storePath()),
                  QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/TRVA/Qelwright.ini")
            << (c.config ? c.config : "unset") << " " << c.home;
    }
    qputenv("XDG_CONFIG_HOME", config);
    qputenv("HOME", home);
}

// Whatever the store's write functions put in the file reads back equal,
// through the store and through the ini writer's own reader.
TEST_F(SettingsStore, WrittenTextsAndNumbersReadBackEqual) {
    struct Case {
        const char* section;
        const char* name;
        std::string value;
    };
    // Texts with a NUL need their length given, or they would end at it. Literals are split after
    // a hex escape because a following letter such as d would be read as another digit of it.
    const std::vector<Case> cases = {
        {"Settings", "Plain", "plain"},
        {"Settings", "Empty", ""},
        {"Settings", "Quotes", "say \"hi\" and 'bye'"},
        {"Settings", "Backslashes", "C:\\dir\\ \\\\server\\ end\\"},
        {"Settings", "Separators", "a,b;c=d, e ; f = g"},
        {"Settings", "Blanks", "  leading and trailing  "},
        {"Settings", "OneBlank", " "},
        {"Settings", "Tabs", "\tx\t"},
        {"Settings", "Controls",
         std::string("a\nb\rc\x01"
                     "d\x7f"
                     "e\0"
                     "f",
                     11)},
        {"Settings", "Zero",
         std::string("\0"
                     "1a",
                     3)},
        {"Settings", "Unicode", "Gr\xc3\xbc\xc3\x9f \xe2\x82\xac \xf0\x9f\x98\x80 \xce\xbb"},
        {"Settings", "At", "@at the start"},
        {"Settings", "AtAt", "@@two"},
        {"Settings", "LooksTyped", "@ByteArray(x)"},
        {"Settings", "LooksInvalid", "@Invalid()"},
        {"Settings", "Hash", "#not a comment"},
        {"Settings", "Brackets", "[Section]"},
        {"Settings", "Percent", "100% %41 %U0041"},
        {"Settings\\Projects\\/home/u/my work/", "AutoLoadFile", "/home/u/my work/a b.lcp"},
        {"Settings\\Projects\\/home/u/100%/sp ace/", "AutoLoadFile", "/home/u/100%/x.lcp"},
        {"Settings\\Projects\\/h\xc3\xa9/\xe2\x82\xac/", "AutoLoadFile", "\xc3\xa9"},
        {"Recent File List", "File1", "/tmp/a=b;c.lcp"},
        {"General", "Name", "a section called General"},
        {"Settings", "Key With Spaces", "v"},
        {"Settings", "Key=With;Signs,\"%", "v2"},
        {"Settings", "Key\\With\\Backslashes", "v3"},
        {"", "AtTheTop", "top"},
    };
    // All cases are written before any is read, so a write that damages or drops a key written
    // earlier shows up too.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.section) + " / " + c.name);
        ASSERT_TRUE(s::writeString(c.section, c.name, c.value));
    }
    // Created after the last write, so Qt's reader sees the finished file.
    const QSettings raw(QString::fromStdString(s::storePath()), QSettings::IniFormat);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.section) + " / " + c.name);
        EXPECT_EQ(s::readString(c.section, c.name, "missing"), c.value);
        // Gives the key under which Qt must find the value, so the same case can be looked up
        // through both readers.
        const QString key = QString::fromStdString(s::keyPath(c.section, c.name));
        EXPECT_EQ(raw.value(key).toString().toStdString(), c.value);
    }
    // The ini writer writes a section "general" as "General": a write that
    // would not read back is refused and stores nothing.
    EXPECT_FALSE(s::writeString("general", "Name", "lost"));
    // The refused write changed neither name: the earlier text under General is still there, and
    // the lower-case section reads as missing.
    EXPECT_EQ(s::readString("General", "Name", ""), "a section called General");
    EXPECT_EQ(s::readString("general", "Name", "missing"), "missing");
    // Both ends of the 32-bit range are among the values. The default 5 is not, so a value that
    // was lost cannot pass for one that was read.
    for (const std::int32_t n : {0, 1, -1, 77, INT32_MAX, INT32_MIN}) {
        ASSERT_TRUE(s::writeInt("Settings\\Numbers", "Int", n));
        EXPECT_EQ(s::readInt("Settings\\Numbers", "Int", 5), n);
    }
    // The values lie at 0, just beyond 32 bits and at the largest 64-bit number; again the default
    // 5 is none of them.
    for (const std::uint64_t n : {std::uint64_t(0), std::uint64_t(4294967296u), UINT64_MAX}) {
        ASSERT_TRUE(s::writeUnsigned64("Settings\\Numbers", "Wide", n));
        EXPECT_EQ(s::readUnsigned64("Settings\\Numbers", "Wide", 5), n);
    }
}

// Hand-written files read as the ini writer's own reader reads them.
void expectSameReading(const std::string& bytes, const QString& scratch) {
    const std::optional<std::string> difference = qel::testing::iniReadingDifference(bytes, scratch);
    // The message is put together only when the check fails, so the optional is never read while
    // empty. The file's bytes are printed in escaped form, as they may hold control characters or
    // broken UTF-8.
    EXPECT_FALSE(difference) << *difference << " in " << ::testing::PrintToString(bytes);
}

TEST_F(SettingsStore, HandWrittenFilesReadAsTheIniWriterReadsThem) {
    // Every text aims at a few rules of the format: byte order marks and line ends, comments,
    // repeated sections, lists, escapes, continued lines, typed values and unclosed brackets or
    // quotes. Only agreement of the two readers is checked, so no expected values are listed.
    const std::vector<std::string> files = {
        "[Settings]\nA=1\nB = two words \n", "\xEF\xBB\xBF[Settings]\r\nA=1\r\n\r\n[Other]\r\nB=2",
        "; comment\n[Settings]\n;A=1\nA=2 ; trailing comment\nB=\"quoted ; kept\"\n",
        "[General]\nTop=1\n[%General]\nInner=2\n[general]\nAlso=3\n",
        "[Settings]\nA=1\n[Other]\nB=2\n[Settings]\nA=3\nC=4\n",
        "[Settings]\nInterpreter\\MaxSteps=5\n[Settings\\Interpreter]\nMaxSteps=6\n",
        "[Settings]\nList=a, b ,c\nQuotedList=\"a\", \"b\"\nOne=\"a, b\"\n",
        "[Settings]\nEsc=\\x41\\x4g\\101\\0\\q\\t|\\\"\nEnd=\\\nHex=\\x\n",
        "[Settings]\nCont=first\\\nsecond\nCR=a\\\r\nb\n",
        "[Settings]\nAt=@@x\nBytes=@ByteArray(abc)\nInv=@Invalid()\nRect=@Rect(1 2 3 4)\nBadRect=@Rect(1 2)\n"
        "Str=@String(a\\0b)\nVar=@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x5)\n",
        "[Sp%20ace]\nK%20ey=1\n[%E9t%U00E9]\n%U20AC=euro\nbad%ZZ=2\n%=3\n%U12=4\n",
        "[ Spaced ]\n  Key  =  value  \n[Unclosed\nX=1\n",
        "no section=1\n=empty key\njust words\n[S]\n\"q=uoted\"=key\n", "[S]\nA=\"unterminated\nB=2\n",
        "[S]\nA=\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\n\xC3\xA9=k\n",
        // Broken UTF-8 in values, cut by quotes and escapes, and marks of
        // the byte order where none belongs.
        "[S]\nA=\xF0\"[Settings]\"\nB=\xE2\x82\"\xAC\"\nC=\xEF\xBB\xBFx\nD=\\n\xEF\xBB\xBFx\nE=\xF4\nF=\xFF\"q\"\n",
        "\xEF\xBB\xBF\f\fK\f=1\n[S]\nA=1\n",
        std::string("[S]\n%5\0\0=1\n\xEF\xBB\xBFkey=2\n", 20),  // a NUL ends an escape's digits
    };
    // Each text gets a numbered path of its own, so nothing Qt may keep for an earlier path can
    // answer for a later text.
    const QString scratch = QFileInfo(QString::fromStdString(s::storePath())).path() + "/scratch-%1.ini";
    int n = 0;
    for (const std::string& bytes : files)
        expectSameReading(bytes, scratch.arg(n++));
    // Noise of the characters that mean something in the format, and of
    // broken UTF-8 (a byte that starts no sequence, a sequence cut short).
    std::mt19937 random(20261225);
    // Some pieces are halves that a neighbour can complete: "%2" followed by "0" makes the escape
    // "%20", while "%2" before "x" leaves it broken. Random joining so reaches both whole and
    // damaged forms.
    const std::vector<std::string> pieces = {"[",
                                             "]",
                                             "=",
                                             ";",
                                             "\"",
                                             "\\",
                                             ",",
                                             "%",
                                             "%2",
                                             "%U",
                                             " ",
                                             "\t",
                                             "\n",
                                             "\r",
                                             "x",
                                             "0",
                                             "7",
                                             "a",
                                             "F",
                                             "@",
                                             "@@",
                                             "(",
                                             ")",
                                             "/",
                                             "S",
                                             "k",
                                             "\xC3\xA9",
                                             "General",
                                             "\t\t",
                                             "%U00e9",
                                             "\xE2\x82\xAC",
                                             "\xFF",
                                             "\xC3",
                                             "\x80",
                                             "\xE2\x82",
                                             "\xF0\x9F\x98",
                                             "\xED\xA0\x80",
                                             "\xC0\xAF"};
    for (int round = 0; round < 400; ++round) {
        std::string bytes;
        // Between 1 and 60 pieces. The fixed seed and the plain remainder give the same texts on
        // every run, so a failing round can be repeated.
        const int length = 1 + int(random() % 60);
        for (int i = 0; i < length; ++i)
            bytes += pieces[random() % pieces.size()];
        expectSameReading(bytes, scratch.arg(n++));
        // One differing text is enough to look into. A failure among the hand-written files counts
        // here as well and ends the loop after its first round.
        if (HasFailure())
            break;
    }
    // The counter covers every name handed out. Anything left in the store's folder would upset
    // the tests that list its entries.
    for (int i = 0; i < n; ++i)
        QFile::remove(scratch.arg(i));
}

// A file changed in place, at once and to the same size, reads as it is now.
TEST_F(SettingsStore, AnEditInPlaceIsSeenAtTheNextRead) {
    const QString path = QString::fromStdString(s::storePath());
    // The three texts have the same length and are written past the store, so neither the size nor
    // the store's own writes tell it of the change.
    for (const char* value : {"1", "2", "3"}) {
        put(path, QByteArray("[Settings]\nCount=") + value + "\n");
        EXPECT_EQ(s::readString("Settings", "Count", ""), value);
    }
}

// What the store's file holds reads as missing, never as garbage: values
// the store cannot read give the default.
TEST_F(SettingsStore, UnreadableValuesGiveTheDefault) {
    // Holds values of kinds the store does not read next to numbers in several notations, good and
    // bad.
    put(QString::fromStdString(s::storePath()),
        "[Settings]\nList=a, b\nBytes=@ByteArray(1)\nGone=@Invalid()\nNumber=0x10\nOctal=010\nPlus=+3\n"
        "Trailing=3x\nSpaced=\" 4 \"\nBinary=0b101\nNotOctal=08\nHexOnly=0x\n");
    // An unquoted comma makes this a list, which is not read as a text, not even as its first
    // part.
    EXPECT_EQ(s::readString("Settings", "List", "d"), "d");
    EXPECT_EQ(s::readString("Settings", "Bytes", "d"), "d");
    EXPECT_EQ(s::readInt("Settings", "Gone", 9), 9);
    // Prefixes choose the base: 0x10 is 16, a leading zero makes 010 equal 8, and 0b101 is 5. The
    // default 9 differs from every one of these, so a fallback would show.
    EXPECT_EQ(s::readInt("Settings", "Number", 9), 16);
    EXPECT_EQ(s::readInt("Settings", "Octal", 9), 8);
    EXPECT_EQ(s::readInt("Settings", "Plus", 9), 3);
    // Digits followed by a letter are refused as a whole; the leading 3 is not taken.
    EXPECT_EQ(s::readInt("Settings", "Trailing", 9), 9);
    EXPECT_EQ(s::readInt("Settings", "Spaced", 9), 4);
    EXPECT_EQ(s::readInt("Settings", "Binary", 9), 5);
    // The leading zero asks for octal, where 8 is no digit, so the default is given instead of a
    // decimal 8. A bare 0x without digits fails likewise.
    EXPECT_EQ(s::readInt("Settings", "NotOctal", 9), 9);
    EXPECT_EQ(s::readInt("Settings", "HexOnly", 9), 9);
    // The 64-bit reader takes the hexadecimal notation too.
    EXPECT_EQ(s::readUnsigned64("Settings", "Number", 9), 16u);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

#include "platform/settings_store.h"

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

namespace s = qel::settings;

namespace {

QSettings rawStore() { return QSettings(QSettings::IniFormat, QSettings::UserScope, "TRVA", "Qelwright"); }

class SettingsStore : public ::testing::Test {
protected:
    void SetUp() override {
        // A FIFO left by an interrupted run would block the raw store.
        const QString path = QString::fromStdString(s::storePath());
        if (QFileInfo(path).exists() && !QFileInfo(path).isFile())
            QFile::remove(path);
        rawStore().clear();
    }
};

QByteArray bytesOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

void put(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

QString storeFolder() { return QFileInfo(QString::fromStdString(s::storePath())).path(); }

QStringList storeFolderEntries() {
    return QDir(storeFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// A write that cannot be completed reports it, keeps the old file as it was
// and leaves no temporary file beside it.
TEST_F(SettingsStore, FailedWriteKeepsTheOldFile) {
    enum class Fault { FileSizeLimit, FolderReadOnly };
    for (const Fault fault : {Fault::FileSizeLimit, Fault::FolderReadOnly}) {
        SCOPED_TRACE(fault == Fault::FileSizeLimit ? "file size limit" : "read-only folder");
        rawStore().clear();
        ASSERT_TRUE(s::writeInt("Settings\\Interpreter", "MaxSteps", 77));
        const QString path = QString::fromStdString(s::storePath());
        const QByteArray old = bytesOf(path);
        ASSERT_TRUE(old.contains("MaxSteps=77"));
        const std::string big(100000, 'x');
        bool written = true;
        if (fault == Fault::FileSizeLimit) {
            rlimit limit{};
            ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
            const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
            rlimit small = limit;
            small.rlim_cur = 4096;
            ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
            written = s::writeString("Settings", "Big", big);
            ::setrlimit(RLIMIT_FSIZE, &limit);
            std::signal(SIGXFSZ, oldSignal);
        } else {
            // The file itself may be written, only its folder refuses new
            // files; as root the write runs with an unprivileged user's rights.
            const QString folder = storeFolder();
            const auto folderPermissions = QFile::permissions(folder);
            QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ReadOther | QFileDevice::WriteOther);
            QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                              QFileDevice::ExeOther);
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
        EXPECT_EQ(bytesOf(path), old);
        EXPECT_EQ(storeFolderEntries(), QStringList{QStringLiteral("Qelwright.ini")});
    }
}

// A symbolic link in the store's place is replaced by a file of its own: what
// the link led to is kept as it was, and nothing is created where a dangling
// link points.
TEST_F(SettingsStore, LinkInTheStoresPlaceIsReplacedNotWrittenThrough) {
    const QString path = QString::fromStdString(s::storePath());
    const QString victim = storeFolder() + QStringLiteral("/../victim.ini");
    const QString nowhere = storeFolder() + QStringLiteral("/../nowhere.ini");
    for (const bool dangling : {false, true}) {
        SCOPED_TRACE(dangling ? "dangling link" : "link to a file");
        QFile::remove(victim);
        QFile::remove(nowhere);
        QFile::remove(path);
        const QByteArray victimBytes = "[Settings]\nKept=1\n";
        if (!dangling)
            put(victim, victimBytes);
        ASSERT_TRUE(QFile::link(dangling ? nowhere : victim, path));
        EXPECT_TRUE(s::writeInt("Settings", "Written", 5));
        EXPECT_FALSE(QFileInfo(path).isSymLink());
        EXPECT_EQ(s::readInt("Settings", "Written", 0), 5);
        if (dangling) {
            EXPECT_FALSE(QFileInfo::exists(nowhere));
        } else {
            EXPECT_EQ(bytesOf(victim), victimBytes);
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
    QDir().mkpath(storeFolder());
    QFile::remove(path);
    ASSERT_EQ(::mkfifo(path.toLocal8Bit().constData(), 0600), 0);
    EXPECT_EQ(s::readInt("Settings\\Interpreter", "MaxSteps", 5), 5);
    EXPECT_TRUE(s::writeInt("Settings\\Interpreter", "MaxSteps", 9));
    EXPECT_TRUE(QFileInfo(path).isFile());
    EXPECT_EQ(s::readInt("Settings\\Interpreter", "MaxSteps", 5), 9);
}

TEST_F(SettingsStore, MissingValuesReadAsTheTableDefaults) {
    for (const s::Key& key : s::allKeys) {
        if (key.type == s::ValueType::Int)
            EXPECT_EQ(s::read(key), key.intDefault) << key.name;
        else
            EXPECT_EQ(s::readText(key), key.stringDefault) << key.name;
    }
    EXPECT_EQ(s::read(s::MaxSteps), 10000);
    EXPECT_EQ(s::read(s::MaxObjects), 30000);
    EXPECT_EQ(s::read(s::RetranslationDeep), 1);
}

TEST_F(SettingsStore, BackslashSectionsNest) {
    s::writeInt("Settings\\Interpreter", "MaxSteps", 77);
    s::writeString("Settings\\Projects\\/home/u/work/", "AutoLoadFile", "/home/u/work/a b.lcp");
    auto raw = rawStore();
    EXPECT_EQ(raw.value("Settings/Interpreter/MaxSteps").toInt(), 77);
    raw.beginGroup("Settings");
    EXPECT_TRUE(raw.childGroups().contains("Interpreter"));
    raw.endGroup();
    EXPECT_EQ(s::readString("Settings\\Projects\\/home/u/work/", "AutoLoadFile", ""), "/home/u/work/a b.lcp");
    EXPECT_EQ(s::readString("Settings\\Projects\\/home/u/other/", "AutoLoadFile", "none"), "none");
    // A section naming a folder holds one key of each name, written again.
    EXPECT_TRUE(s::writeString("Settings\\Projects\\/home/u/work/", "AutoLoadFile", "/home/u/work/b.lcp"));
    EXPECT_EQ(s::readString("Settings\\Projects\\/home/u/work/", "AutoLoadFile", ""), "/home/u/work/b.lcp");
}

// Writes in quick succession, each file the size of the one before: every
// read sees the value written last.
TEST_F(SettingsStore, EachWriteIsReadBackAtOnce) {
    for (int i = 0; i < 50; ++i) {
        ASSERT_TRUE(s::writeInt("Settings", "Count", i % 10));
        ASSERT_EQ(s::readInt("Settings", "Count", -1), i % 10) << i;
    }
}

TEST_F(SettingsStore, UnsignedValuesKeepTheir32BitPattern) {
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
        raw.sync();
        EXPECT_EQ(s::readUnsigned64(s::MaxSteps), c.read) << c.stored;
    }
    s::writeUnsigned64(s::MaxSteps, 5000000000u);
    EXPECT_EQ(rawStore().value("Settings/Interpreter/MaxSteps").toString(), "5000000000");
    EXPECT_EQ(s::readUnsigned64(s::MaxSteps), 5000000000u);
}

TEST_F(SettingsStore, ValuesThatAreNoNumberReadAsTheDefault) {
    auto raw = rawStore();
    raw.setValue("Settings/Interpreter/MaxSteps", "lots");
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
    for (const Case c : {Case{0, 0, 0, 1, 0, 0}, Case{1, 1, 0, 0, 1, 0}, Case{0, 0, 1, 0, 0, 1}, Case{1, 1, 1, 0, 0, 1},
                         Case{1, 0, 0, 1, 0, 0}}) {
        s::write(s::RetranslationNone, c.none);
        s::write(s::RetranslationLow, c.low);
        s::write(s::RetranslationDeep, c.deep);
        const s::Retranslation r = s::readRetranslation();
        EXPECT_EQ(r.none != 0, c.wantNone != 0);
        EXPECT_EQ(r.low != 0, c.wantLow != 0);
        EXPECT_EQ(r.deep != 0, c.wantDeep != 0);
    }
}

TEST_F(SettingsStore, LivesInTheConfigurationFolder) {
    const QByteArray config = qgetenv("XDG_CONFIG_HOME");
    ASSERT_FALSE(config.isEmpty());
    EXPECT_EQ(QString::fromStdString(s::storePath()), QString::fromLocal8Bit(config) + "/TRVA/Qelwright.ini");
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

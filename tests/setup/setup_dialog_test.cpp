// SPDX-License-Identifier: GPL-3.0-or-later
#include "setup/setup_dialog.h"
#include "setup/installation.h"
#include "setup/message_box.h"
#include "setup/package_query.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

namespace {

// A home folder of the test's own, so that the default path never names the
// real one.
QTemporaryDir* s_home = nullptr;

// Works the setup dialog through its own widgets and records the messages it would show instead of
// letting them block the test. The dialog gets a temporary source folder, which SetUp fills before
// showing it; install() then sets the fields and clicks the button, and the tests read the
// recorded messages, the path field and the dialog's result. The home folder comes from main,
// which has to set it up before the first test runs.
class SetupDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A distributable folder without samples.
        for (const char* name : {setup::kDistMarker, "qel"}) {
            QFile file(source.filePath(QString::fromLatin1(name)));
            // A fatal failure here ends SetUp, and GoogleTest then skips the test body, so no test
            // runs on a half-made folder.
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        setup::setSetupMessageHandler([this](const setup::SetupMessage& m) { shown.push_back(m); });
        dialog.show();
    }
    // The handler holds a pointer to this fixture, so it has to be gone before the fixture is
    // destroyed.
    void TearDown() override { setup::setSetupMessageHandler({}); }

    void install(const QString& path, bool program, bool examples) {
        dialog.pathEdit()->setText(path);
        dialog.programCheck()->setChecked(program);
        dialog.examplesCheck()->setChecked(examples);
        dialog.installButton()->click();
    }

    // Declared before the dialog, whose initializer already asks for this folder's path.
    QTemporaryDir source;
    setup::CSetupDlg dialog{source.path().toStdString()};
    std::vector<setup::SetupMessage> shown;
};

TEST_F(SetupDialogTest, OpensWithCaptionDefaultsAndDefaultButton) {
    EXPECT_EQ(dialog.windowTitle(), "QEL - Setup");
    EXPECT_EQ(dialog.pathEdit()->text(), QDir::homePath() + "/QEL/");
    EXPECT_TRUE(dialog.pathEdit()->text().startsWith(s_home->path()));
    EXPECT_TRUE(dialog.programCheck()->isChecked());
    EXPECT_TRUE(dialog.examplesCheck()->isChecked());
    EXPECT_TRUE(dialog.installButton()->isDefault());
}

TEST_F(SetupDialogTest, RejectedPathKeepsDialogOpenForCorrection) {
    install("QEL", true, true);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "Invalid installation path.");
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(dialog.installButton()->isEnabled());
    EXPECT_EQ(dialog.pathEdit()->text(), "QEL");
}

// With both boxes cleared the installation still counts as successful. The path field afterwards
// holds the checked path, with the closing slash that was not typed.
TEST_F(SetupDialogTest, FinishedInstallationClosesDialogWithItsMessage) {
    const QString destination = s_home->path() + "/target";
    install(destination, false, false);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(QString::fromStdString(shown[0].text),
              "Installation successful. To start QEL run 'qel'-file from directory: " + destination + "/");
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.pathEdit()->text(), destination + "/");
}

// The source folder has no samples, so asking for the examples makes the copy fail. Accepted
// therefore means that the dialog has finished, not that the installation succeeded.
TEST_F(SetupDialogTest, FailedCopyStillClosesDialogWithAbortMessage) {
    install(s_home->path() + "/target", false, true);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, "Can't copy example files.");
    EXPECT_EQ(shown[1].text, "Installation aborted.");
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

// The package manager's answer, on files it does and does not know.
TEST(PackageOwning, NamesThePackageOfAFile) {
    // No answer for a file that belongs to dpkg itself means that dpkg cannot be asked here, so
    // the test is skipped rather than failed.
    if (!setup::packageOwning("/usr/bin/dpkg-query"))
        GTEST_SKIP() << "no package manager to ask";
    EXPECT_EQ(setup::packageOwning("/usr/bin/dpkg-query"), std::optional<std::string>("dpkg"));
    EXPECT_EQ(setup::packageOwning("/no/such/file"), std::nullopt);
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Qt chooses its platform plugin while QApplication is constructed, so this has to come first.
    // A platform set from outside is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Declared before the application and therefore destroyed after it; s_home stays valid for the
    // whole test run.
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    s_home = &home;
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}

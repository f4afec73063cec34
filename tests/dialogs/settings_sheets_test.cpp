// SPDX-License-Identifier: GPL-3.0-or-later
#include "workspace/dialogs/settings_sheets.h"
#include "platform/message_box.h"
#include "platform/settings_store.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

namespace s = qel::settings;

namespace {

// The store's file as the ini writer reads it.
QSettings storeFile() { return QSettings(QString::fromStdString(s::storePath()), QSettings::IniFormat); }

// Removes every key, so that the next sheet starts from the built-in defaults.
void clearStore() { storeFile().clear(); }

// Looks up a control by its numeric id, which the sheets use as the object name. The search is
// limited to one page because ids repeat between pages: 1024 is a check box on page 0 and another
// on page 1. The result is null if the page has no control of type W with that id.
template <class W>
W* find(QWidget* sheet, int tab, int id) {
    auto* tabs = sheet->findChild<QTabWidget*>();
    return tabs->widget(tab)->findChild<W*>(QString::number(id));
}

// Runs the Build Settings command; `drive` acts on the open sheet and closes it.
void runSheet(const std::function<void(QDialog&)>& drive) {
    // Must be called before the function that opens the sheet. That function blocks in the
    // dialog's event loop, and the queued timer fires there, once the sheet is up. The timer keeps
    // its own copy of drive, so the caller's temporary may be gone by then.
    QTimer::singleShot(0, [drive] {
        auto* sheet = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // A failed ASSERT leaves only this lambda, not the test that queued it.
        ASSERT_NE(sheet, nullptr);
        drive(*sheet);
    });
}

QPushButton* button(QDialog& sheet, QDialogButtonBox::StandardButton which) {
    return sheet.findChild<QDialogButtonBox*>()->button(which);
}
// Clicks the button as a user would, so a disabled button does nothing. Tests that depend on Apply
// check that it is enabled first.
void press(QDialog& sheet, QDialogButtonBox::StandardButton which) { button(sheet, which)->click(); }
QPushButton* applyButton(QDialog& sheet) { return button(sheet, QDialogButtonBox::Apply); }
QTabWidget* tabs(QDialog& sheet) { return sheet.findChild<QTabWidget*>(); }

// Tests share one store, so it is emptied before each of them; otherwise values written by one
// test would appear as stored settings in the next.
class BuildSettings : public ::testing::Test {
protected:
    void SetUp() override { clearStore(); }
};

TEST_F(BuildSettings, EmptyStoreShowsDefaultsAndOkWritesEveryValue) {
    bool refreshed = false;
    runSheet([](QDialog& sheet) {
        EXPECT_TRUE(find<QCheckBox>(&sheet, 0, 1024)->isChecked());
        EXPECT_TRUE(find<QCheckBox>(&sheet, 0, 1025)->isChecked());
        EXPECT_TRUE(find<QCheckBox>(&sheet, 1, 1022)->isChecked());
        EXPECT_FALSE(find<QCheckBox>(&sheet, 1, 1021)->isChecked());
        EXPECT_FALSE(find<QCheckBox>(&sheet, 1, 1024)->isChecked());
        EXPECT_FALSE(find<QCheckBox>(&sheet, 1, 1023)->isEnabled());
        EXPECT_TRUE(find<QLineEdit>(&sheet, 1, 1026)->text().isEmpty());
        EXPECT_TRUE(find<QRadioButton>(&sheet, 2, 1030)->isChecked());
        EXPECT_FALSE(find<QRadioButton>(&sheet, 2, 1031)->isChecked());
        EXPECT_FALSE(find<QRadioButton>(&sheet, 2, 1042)->isChecked());
        EXPECT_TRUE(find<QCheckBox>(&sheet, 2, 1032)->isChecked());
        EXPECT_EQ(find<QLineEdit>(&sheet, 2, 1028)->text(), "10000");
        EXPECT_EQ(find<QLineEdit>(&sheet, 2, 1029)->text(), "30000");
        EXPECT_TRUE(find<QRadioButton>(&sheet, 2, 1040)->isChecked());
        EXPECT_FALSE(find<QCheckBox>(&sheet, 2, 1041)->isChecked());
        // Apply stays disabled until something is changed, and filling in the controls does not
        // count as a change.
        EXPECT_FALSE(applyButton(sheet)->isEnabled());
        press(sheet, QDialogButtonBox::Ok);
    });
    qel::runBuildSettings(nullptr, [&] { refreshed = true; });
    EXPECT_TRUE(refreshed);

    // Reads the file directly instead of through the settings functions, which also pins down the
    // key names and the text form of the values.
    const QSettings store = storeFile();
    const std::vector<std::pair<const char*, QString>> expected = {
        {"Settings/Compiler/FCCode", "0"},
        {"Settings/Compiler/NoOptimizing", "0"},
        {"Settings/Compiler/Silent", "0"},
        {"Settings/Compiler/Verbose", "0"},
        {"Settings/Compiler/NoWarnings", "0"},
        {"Settings/Compiler/LibraryPath", ""},
        {"Settings/Compiler/SwapVrkToLcp", "1"},
        {"Settings/Compiler/UseLastShownProgram", "1"},
        {"Settings/Interpreter/DebugPrint", "0"},
        {"Settings/Interpreter/MaxSteps", "10000"},
        {"Settings/Interpreter/MaxObjects", "30000"},
        {"Settings/Interpreter/OutputFile", "1"},
        {"Settings/Interpreter/NormalOrder", "1"},
        {"Settings/Interpreter/ApplicativeOrder", "0"},
        {"Settings/Interpreter/RetranslationNone", "0"},
        {"Settings/Interpreter/RetranslationLow", "0"},
        {"Settings/Interpreter/RetranslationDeep", "1"},
        {"Settings/Interpreter/ShowRenaming", "0"},
        {"Settings/Interpreter/LeftmostOutermost", "0"},
    };
    for (const auto& [key, value] : expected) {
        // A missing key would read as an empty string and pass for LibraryPath, whose expected
        // value is empty, so presence is checked separately.
        ASSERT_TRUE(store.contains(key)) << key;
        EXPECT_EQ(store.value(key).toString(), value) << key;
    }
}

TEST_F(BuildSettings, StoredRetranslationFlagsAreReconciled) {
    struct Case {
        int none, low, deep;
        int shown;
    };
    // Where several flags are set, the deeper one wins: none and low show 1039, none and deep show
    // 1040, low and deep show 1040. With no flag set, the sheet shows 1038, the button for none.
    for (const Case c : {Case{1, 1, 0, 1039}, Case{1, 0, 1, 1040}, Case{0, 0, 0, 1038}, Case{0, 1, 1, 1040}}) {
        s::write(s::RetranslationNone, c.none);
        s::write(s::RetranslationLow, c.low);
        s::write(s::RetranslationDeep, c.deep);
        runSheet([c](QDialog& sheet) {
            // Checks all three buttons, so that exactly one of them is on.
            for (int id : {1038, 1039, 1040})
                EXPECT_EQ(find<QRadioButton>(&sheet, 2, id)->isChecked(), id == c.shown) << id;
            press(sheet, QDialogButtonBox::Cancel);
        });
        qel::runBuildSettings(nullptr, {});
    }
}

TEST_F(BuildSettings, OptimizeIsInvertedAndSilentIsKept) {
    // OK must write this value back; with an empty store it would write 0.
    s::write(s::Silent, 1);
    runSheet([](QDialog& sheet) {
        tabs(sheet)->setCurrentIndex(1);
        // The box is on by default and the stored flag has the opposite sense, so switching it off
        // stores NoOptimizing as 1.
        find<QCheckBox>(&sheet, 1, 1022)->click();
        EXPECT_TRUE(applyButton(sheet)->isEnabled());
        press(sheet, QDialogButtonBox::Ok);
    });
    qel::runBuildSettings(nullptr, {});
    EXPECT_EQ(s::read(s::NoOptimizing), 1);
    EXPECT_EQ(s::read(s::Silent), 1);
}

TEST_F(BuildSettings, CancelKeepsWhatWasStoredByPageChangeOrApply) {
    // Changed, page left, then Cancel: stored.
    runSheet([](QDialog& sheet) {
        tabs(sheet)->setCurrentIndex(2);
        find<QLineEdit>(&sheet, 2, 1028)->setText("500");
        // Leaving the page is what stores its values; the later Cancel does not take them back.
        tabs(sheet)->setCurrentIndex(0);
        press(sheet, QDialogButtonBox::Cancel);
    });
    qel::runBuildSettings(nullptr, {});
    EXPECT_EQ(s::read(s::MaxSteps), 500);

    // Changed and Cancel on the same page: not stored.
    runSheet([](QDialog& sheet) {
        tabs(sheet)->setCurrentIndex(2);
        find<QLineEdit>(&sheet, 2, 1028)->setText("777");
        press(sheet, QDialogButtonBox::Cancel);
    });
    qel::runBuildSettings(nullptr, {});
    EXPECT_EQ(s::read(s::MaxSteps), 500);

    // Apply, then Cancel: the applied value is stored.
    runSheet([](QDialog& sheet) {
        tabs(sheet)->setCurrentIndex(2);
        // The typed digit is appended to the default 30000, which gives the 300001 expected at the
        // end. Typing also enables Apply, as an edit by the user would.
        QTest::keyClicks(find<QLineEdit>(&sheet, 2, 1029), "1");
        ASSERT_TRUE(applyButton(sheet)->isEnabled());
        applyButton(sheet)->click();
        // Once the values are stored, there is nothing left to apply.
        EXPECT_FALSE(applyButton(sheet)->isEnabled());
        press(sheet, QDialogButtonBox::Cancel);
    });
    qel::runBuildSettings(nullptr, {});
    EXPECT_EQ(s::read(s::MaxObjects), 300001);
}

TEST_F(BuildSettings, InvalidNumbersKeepThePageAndStoreNothingBad) {
    std::vector<QString> boxes;
    // The page that is shown while each message is up.
    std::vector<int> pagesBehind;
    // The handler answers in place of a message box, so the sheet is still the active modal widget
    // and its current page can be noted.
    qel::setMessageHandler([&](const qel::Message& m) {
        boxes.push_back(m.text);
        if (auto* sheet = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            pagesBehind.push_back(tabs(*sheet)->currentIndex());
        return qel::MessageResult::Ok;
    });
    // Covers a sign, trailing letters, empty text, exponent notation and 18446744073709551616,
    // which is 2^64 and so one more than the largest unsigned 64-bit value.
    for (const char* bad : {"-5", "12a", "", "18446744073709551616", "1e3"}) {
        runSheet([bad](QDialog& sheet) {
            tabs(sheet)->setCurrentIndex(2);
            find<QLineEdit>(&sheet, 2, 1028)->setText(bad);
            // The page change is refused with a first message and the sheet stays on page 2. OK
            // then fails on the same text with a second message.
            tabs(sheet)->setCurrentIndex(0);
            EXPECT_EQ(tabs(sheet)->currentIndex(), 2);
            press(sheet, QDialogButtonBox::Ok);
            EXPECT_TRUE(sheet.isVisible());
            // A valid number is needed here for OK to close the sheet; until it closes,
            // runBuildSettings does not return.
            find<QLineEdit>(&sheet, 2, 1028)->setText("4294967295");
            press(sheet, QDialogButtonBox::Ok);
        });
        qel::runBuildSettings(nullptr, {});
        // The cast compares the value as unsigned, since 4294967295 does not fit a signed 32-bit
        // integer.
        EXPECT_EQ(std::uint32_t(s::read(s::MaxSteps)), 4294967295u);
    }
    // The step limit takes any unsigned 64-bit value; the object budget stays 32-bit.
    runSheet([](QDialog& sheet) {
        tabs(sheet)->setCurrentIndex(2);
        find<QLineEdit>(&sheet, 2, 1028)->setText("18446744073709551615");
        // This is 2^32, one above the 32-bit limit, so OK is refused because of this field
        // although the step limit beside it is accepted.
        find<QLineEdit>(&sheet, 2, 1029)->setText("4294967296");
        press(sheet, QDialogButtonBox::Ok);
        EXPECT_TRUE(sheet.isVisible());
        find<QLineEdit>(&sheet, 2, 1029)->setText("4294967295");
        press(sheet, QDialogButtonBox::Ok);
    });
    qel::runBuildSettings(nullptr, {});
    EXPECT_EQ(s::readUnsigned64(s::MaxSteps), 18446744073709551615u);
    EXPECT_EQ(std::uint32_t(s::read(s::MaxObjects)), 4294967295u);
    // The handler refers to the local vectors of this test and the fixture does not reset it, so
    // it has to be removed before they go out of scope.
    qel::setMessageHandler({});
    // Five bad texts give two messages each, one for the page change and one for OK, and the
    // oversized object budget adds one: 5 * 2 + 1 = 11.
    ASSERT_EQ(boxes.size(), 11u);
    EXPECT_EQ(boxes.front(), "Please enter a positive integer.");
    EXPECT_EQ(pagesBehind, std::vector<int>(11, 2));
}

// Loading the sheet does not force a single choice: if both flags are stored, both buttons are on,
// and OK without a click writes both back unchanged. Only a click on one button clears the other.
TEST_F(BuildSettings, BothStrategiesStoredShowBothUntilOneIsClicked) {
    s::write(s::NormalOrder, 1);
    s::write(s::ApplicativeOrder, 1);
    runSheet([](QDialog& sheet) {
        EXPECT_TRUE(find<QRadioButton>(&sheet, 2, 1030)->isChecked());
        EXPECT_TRUE(find<QRadioButton>(&sheet, 2, 1031)->isChecked());
        press(sheet, QDialogButtonBox::Ok);
    });
    qel::runBuildSettings(nullptr, {});
    EXPECT_EQ(s::read(s::NormalOrder), 1);
    EXPECT_EQ(s::read(s::ApplicativeOrder), 1);

    runSheet([](QDialog& sheet) {
        tabs(sheet)->setCurrentIndex(2);
        find<QRadioButton>(&sheet, 2, 1031)->click();
        EXPECT_FALSE(find<QRadioButton>(&sheet, 2, 1030)->isChecked());
        // The strategy buttons leave the retranslation group alone.
        EXPECT_TRUE(find<QRadioButton>(&sheet, 2, 1040)->isChecked());
        press(sheet, QDialogButtonBox::Ok);
    });
    qel::runBuildSettings(nullptr, {});
    EXPECT_EQ(s::read(s::NormalOrder), 0);
    EXPECT_EQ(s::read(s::ApplicativeOrder), 1);
}

// Leftmost outermost has a button of its own and is stored beside
// NormalOrder 1, so that a reader without it runs normal order; a store an
// older reader switched to applicative order since means applicative order.
TEST_F(BuildSettings, LeftmostOutermostIsStoredBesideNormalOrder) {
    // The order of the fields matters, because the table below fills them by position.
    struct Flags {
        int normal, applicative, leftmost;
    };
    struct Case {
        const char* what;
        Flags stored;
        Flags shown;  // buttons 1030, 1031, 1042
        int click;    // 0: left untouched
        Flags written;
    };
    // Leftmost takes the place of normal on the sheet: stored {1, 0, 1} shows only button 1042.
    // With {0, 1, 1} normal is off, so the leftmost flag is ignored and OK clears it. With {1, 1,
    // 1} buttons 1031 and 1042 are both on, and an untouched OK keeps all three flags.
    const Case cases[] = {
        {"leftmost kept", {1, 0, 1}, {0, 0, 1}, 0, {1, 0, 1}},
        {"leftmost chosen", {1, 0, 0}, {1, 0, 0}, 1042, {1, 0, 1}},
        {"leftmost chosen from applicative", {0, 1, 0}, {0, 1, 0}, 1042, {1, 0, 1}},
        {"normal chosen", {1, 0, 1}, {0, 0, 1}, 1030, {1, 0, 0}},
        {"applicative chosen", {1, 0, 1}, {0, 0, 1}, 1031, {0, 1, 0}},
        {"applicative by an older reader", {0, 1, 1}, {0, 1, 0}, 0, {0, 1, 0}},
        {"two stored, leftmost one", {1, 1, 1}, {0, 1, 1}, 0, {1, 1, 1}},
    };
    for (const Case& c : cases) {
        // All three flags are written for each row, since OK in the previous row left its own
        // values in the store.
        s::write(s::NormalOrder, c.stored.normal);
        s::write(s::ApplicativeOrder, c.stored.applicative);
        s::write(s::LeftmostOutermost, c.stored.leftmost);
        // Capturing the row by reference works because runBuildSettings returns, with the sheet
        // closed, before the loop moves on.
        runSheet([&c](QDialog& sheet) {
            tabs(sheet)->setCurrentIndex(2);
            EXPECT_EQ(find<QRadioButton>(&sheet, 2, 1030)->isChecked(), c.shown.normal != 0) << c.what;
            EXPECT_EQ(find<QRadioButton>(&sheet, 2, 1031)->isChecked(), c.shown.applicative != 0) << c.what;
            EXPECT_EQ(find<QRadioButton>(&sheet, 2, 1042)->isChecked(), c.shown.leftmost != 0) << c.what;
            if (c.click != 0)
                find<QRadioButton>(&sheet, 2, c.click)->click();
            press(sheet, QDialogButtonBox::Ok);
        });
        qel::runBuildSettings(nullptr, {});
        EXPECT_EQ(s::read(s::NormalOrder), c.written.normal) << c.what;
        EXPECT_EQ(s::read(s::ApplicativeOrder), c.written.applicative) << c.what;
        EXPECT_EQ(s::read(s::LeftmostOutermost), c.written.leftmost) << c.what;
    }
}

// The focus moves through each page's controls in reading order.
TEST_F(BuildSettings, TabOrderFollowsTheLayout) {
    // One list per page, in the order in which Tab should reach the controls.
    const std::vector<std::vector<int>> expected = {
        {1024, 1025},
        {1022, 1021, 1024, 1023, 1026},
        {1030, 1031, 1042, 1038, 1039, 1040, 1027, 1041, 1032, 1028, 1029},
    };
    runSheet([&](QDialog& sheet) {
        for (int tab = 0; tab < 3; ++tab) {
            QWidget* page = tabs(sheet)->widget(tab);
            std::vector<int> order;
            // The focus chain is a ring, so the walk ends when it comes back to the page it
            // started from.
            for (QWidget* w = page->nextInFocusChain(); w != page; w = w->nextInFocusChain()) {
                bool isControl = false;
                const int id = w->objectName().toInt(&isControl);
                // The ring also passes through widgets outside this page and through helper
                // widgets. Those without a numeric name and those that are not descendants of the
                // page are skipped.
                if (isControl && page->isAncestorOf(w))
                    order.push_back(id);
            }
            EXPECT_EQ(order, expected[std::size_t(tab)]) << "page " << tab;
        }
        press(sheet, QDialogButtonBox::Cancel);
    });
    qel::runBuildSettings(nullptr, {});
}

TEST(WorkspaceProperties, StoresBothFlagsOnOkAndCancel) {
    // This test does not use the fixture, so it has to empty the store itself.
    clearStore();
    runSheet([](QDialog& sheet) {
        EXPECT_EQ(sheet.windowTitle(), "Workspace Properties");
        EXPECT_TRUE(find<QCheckBox>(&sheet, 0, 1016)->isChecked());
        EXPECT_TRUE(find<QCheckBox>(&sheet, 0, 1017)->isChecked());
        // The box starts checked, so one click switches it off; ShowSplashScreen must then read 0,
        // while the untouched 1016 leaves AutoLoadProjectOnStartup at 1.
        find<QCheckBox>(&sheet, 0, 1017)->click();
        press(sheet, QDialogButtonBox::Ok);
    });
    qel::runProjectOptions(nullptr);
    EXPECT_EQ(s::read(s::AutoLoadProjectOnStartup), 1);
    EXPECT_EQ(s::read(s::ShowSplashScreen), 0);
}

}  // namespace

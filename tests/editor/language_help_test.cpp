// SPDX-License-Identifier: GPL-3.0-or-later
// The editor's language help against the compiler: live marks agree with the
// messages of the next compile, go to definition and hover follow includes
// (and say so when one is missing), completion lists what the file sees, and
// the typing helpers edit lines as a user expects.

#include "compiler/compiler.h"
#include "core/run_console.h"
#include "editor/editor_host.h"
#include "editor/input_window.h"
#include "editor/language_text.h"

#include <gtest/gtest.h>
#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QDir>
#include <QFile>
#include <QInputDialog>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <filesystem>
#include <regex>
#include <sstream>

namespace {

// Checks the editor's help by driving a real CInputWindow over files in a temporary folder. A
// fixture test writes its files, loads one, then calls the window directly or sends it keys and
// clicks, while LanguageHost plays the application and keeps the caption and message text the
// window sends out. Live marks are held against what vrk::compile prints once the same text is
// saved, so the two cannot drift apart unnoticed. Marks arrive through the event loop, so tests
// wait for them before reading. The LanguageText tests call the text helpers alone, without a
// window.
class SilentConsole final : public qel::RunConsole {
public:
    int consolePrintf(std::string_view text) override { return int(text.size()); }
    int writeString(std::string_view) override { return 0; }
    void openOutputFile(const std::string&) override {}
    void closeOutputFile() override {}
};

// Keeps only the latest caption and message pane text, which the tests read back. The other
// callbacks do nothing or answer that there is no document path and no selected entry.
class LanguageHost final : public qel::EditorHost {
public:
    qel::RunConsole* GetEditorConsole() override { return &console; }
    void OnViewActivated(qel::ViewKind) override {}
    void SetCaption(const QString& suffix) override { caption = suffix; }
    QString GetWorkspaceKey() const override { return QStringLiteral("Language"); }
    QString GetDocumentPath() const override { return {}; }
    std::optional<QString> GetSelectedEntryPath() const override { return std::nullopt; }
    void UpdateDefinitions(const std::optional<QStringList>&) override {}
    void SetMessagePaneText(const QString& text) override { messagePane = text; }
    void SetLineColumnPaneText(const QString&) override {}
    void ActivateEditorPane() override {}
    // An empty list falls back to the base class's folders, which is how the tests that include
    // std.lcl find it. A test that fills installed replaces those folders altogether.
    std::vector<std::filesystem::path> StandardLibraryDirs() const override {
        return installed.empty() ? qel::EditorHost::StandardLibraryDirs() : installed;
    }

    SilentConsole console;
    QString messagePane;
    QString caption;
    std::vector<std::filesystem::path> installed;
};

// GoogleTest builds a new fixture for each test, so no file, mark or jump history carries over.
// The host is set before any file is loaded, since loading already reports to it.
class LanguageHelpTest : public testing::Test {
protected:
    void SetUp() override {
        editor.SetHost(&host);
        editor.resize(600, 400);
    }

    // The file is closed when the QFile goes out of scope, so the bytes are on disk when the
    // caller gets the path. An existing file is replaced, and a folder in the name must have been
    // made beforehand.
    QString write(const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        return path;
    }

    // CheckNow only starts the check; qWaitFor runs the event loop until the result belongs to the
    // present text, for at most five seconds. Call it after the last edit, as a further edit makes
    // the marks out of date.
    void waitForMarks() {
        editor.CheckNow();
        EXPECT_TRUE(QTest::qWaitFor([&] { return editor.IsLiveCheckCurrent(); }, 5000));
    }

    // Returns a position one character inside the match, not at its start, so that a lookup there
    // has the name on both sides. In "program _f" the needle "_f" starts at 8 and the result is 9.
    // nth counts matches from 0, and the text searched is that of the file shown now.
    int positionOf(const QString& needle, int nth = 0) {
        const QString text = editor.toPlainText();
        qsizetype at = -1;
        for (int i = 0; i <= nth; ++i)
            at = text.indexOf(needle, at + 1);
        EXPECT_GE(at, 0) << needle.toStdString();
        return int(at) + 1;
    }

    // The order matters: members are destroyed from last to first, so the window goes before the
    // host it points to, and the folder is removed last.
    QTemporaryDir dir;
    LanguageHost host;
    CInputWindow editor;
};

// One message in the compiler's terms: its column counts bytes, while a live mark's column counts
// characters. The comparison takes in all fields, so two lists match only with the same messages
// in the same order.
struct CompilerLine {
    int line;
    int byteColumn;
    std::string text;
    bool operator==(const CompilerLine&) const = default;
};

// The messages that vrk gives about `path` itself, or with `others` about
// the files it includes, as the editor words them at the include.
std::vector<CompilerLine> compilerMessages(const std::string& path, bool others = false) {
    vrk::Options options;
    options.source = path;
    std::ostringstream out;
    // The compiler reads the file from disk, so unsaved editor text has no part in the result.
    vrk::compile(options, vrk::standardLibraryDirs(), out);
    std::vector<CompilerLine> lines;
    // Takes apart a line such as 'main.lcp' (3,16): error: unknown definition _nosuch. Group 4
    // keeps the leading "error: ", because the text of a live mark has it too. Lines of another
    // shape are skipped.
    const std::regex pattern("^'(.*)' \\((\\d+),(\\d+)\\): ((error|warning): .*)$");
    std::istringstream in(out.str());
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        // Both sides are booleans: with others false this drops messages about other files, and
        // with others true it drops those about path itself.
        if (!std::regex_match(line, m, pattern) || (m[1] == path) == others)
            continue;
        // Line and column stay 0 because the position inside the included file is part of the
        // text; where the mark stands in the including file is checked by the caller.
        if (others)
            lines.push_back(
                {0, 0,
                 "in the included file " + m[1].str() + " (" + m[2].str() + "," + m[3].str() + "): " + m[4].str()});
        else
            lines.push_back({std::stoi(m[2]), std::stoi(m[3]), m[4]});
    }
    return lines;
}

// Only the file name makes a file a source: a text in a folder named like a
// program is not checked, while a program beside it is.
TEST_F(LanguageHelpTest, AFolderNamedLikeAProgramDoesNotMakeItsTextsSources) {
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("x.lcp.d")));
    const QByteArray broken = "program _nosuch (\n";
    // The condition is tested before any waiting, so marks left over from the previous file would
    // count as arrived. The second half of the test therefore also needs LoadFile to drop the old
    // marks.
    const auto marksArrive = [&] { return QTest::qWaitFor([&] { return !editor.LiveMarks().empty(); }, 1500); };
    editor.LoadFile(write(QStringLiteral("x.lcp.d/prog.lcp"), broken));
    editor.CheckNow();
    EXPECT_TRUE(marksArrive());
    editor.LoadFile(write(QStringLiteral("x.lcp.d/notes.txt"), broken));
    editor.CheckNow();
    // Nothing signals that no check will come, so this passes only after the full 1500 ms.
    EXPECT_FALSE(marksArrive());
}

TEST_F(LanguageHelpTest, LiveMarksAgreeWithTheNextCompile) {
    // The error in _broken gives the source that includes this file a message about another file,
    // which the editor has to show at the include.
    write(QStringLiteral("lib.lcl"), "define _twice = ~g v. g (g v)\ndefine _broken = ~a.\n");
    // Between them the sources cover an undefined name, a definition cycle, a missing include, an
    // unclosed parenthesis, a repeated definition with CRLF line ends, and characters beyond ASCII
    // in both encodings.
    const std::vector<QByteArray> sources = {
        "include \"std.lcl\"\nprogram _mul _2 _nosuch\n",
        "define _a = _b\ndefine _b = _a\nprogram _a free\n",
        "include \"lib.lcl\"\ninclude \"gone.lcl\"\nprogram _twice (~x. x\n",
        "define _i = ~x. x\r\ndefine _i = ~y. y\r\nprogram \\q. q z\r\n",
        "// \xce\xbb in UTF-8 before the error\ndefine _u = '\xce\xbb\xce\xbb' _nosuch\nprogram _u\n",
        "define _l = '\xe9' _nosuch\nprogram _l\n",  // an 8-bit file
    };
    for (const QByteArray& source : sources) {
        const QString path = write(QStringLiteral("main.lcp"), source);
        editor.LoadFile(path);
        // An unsaved edit: the marks must follow the text, not the file.
        editor.moveCursor(QTextCursor::End);
        // Each source ends with a newline, so this becomes a line of its own. Its undefined name
        // exists only in the editor's text until the save below.
        editor.insertPlainText(QStringLiteral("define _extra = _missing\n"));
        waitForMarks();
        // The save comes after the marks have been awaited and before the compile, so both sides
        // judge the same text but only the compiler sees it on disk.
        editor.SaveFile();
        const std::vector<CompilerLine> expected = compilerMessages(path.toStdString());
        ASSERT_FALSE(expected.empty()) << source.toStdString();
        std::vector<CompilerLine> marks, includedMarks;
        for (const CInputWindow::LiveMark& mark : editor.LiveMarks()) {
            if (mark.inIncludedFile) {
                includedMarks.push_back({0, 0, mark.text.toStdString()});
                // The mark has to cover the file name together with its quotes; columns start at
                // 1, hence the subtraction.
                EXPECT_EQ(editor.document()->findBlockByNumber(mark.line - 1).text().mid(mark.column - 1, mark.length),
                          QStringLiteral("\"lib.lcl\""));
                continue;
            }
            const QTextBlock block = editor.document()->findBlockByNumber(mark.line - 1);
            // Turns the character column into a byte column by encoding the text before the mark
            // as the file is encoded. In the line defining _u, _nosuch is at column 18, but the
            // two lambda signs take two bytes each in UTF-8, so the compiler says 20.
            const int byteColumn =
                int(qel::encodeText(block.text().left(mark.column - 1), editor.FileFormat()).size()) + 1;
            marks.push_back({mark.line, byteColumn, mark.text.toStdString()});
        }
        EXPECT_EQ(marks, expected) << source.toStdString();
        EXPECT_EQ(includedMarks, compilerMessages(path.toStdString(), true)) << source.toStdString();
        // Two empty lists would also compare equal, so this makes sure that the source including
        // lib.lcl did get such marks and that the others did not.
        EXPECT_EQ(includedMarks.empty(), !source.contains("lib.lcl"));
    }
}

TEST_F(LanguageHelpTest, MarksShowInTheStatusBarAndTooltipAtTheCaret) {
    editor.LoadFile(write(QStringLiteral("m.lcp"), "program (~x. x) _nosuch\n"));
    waitForMarks();
    ASSERT_EQ(editor.LiveMarks().size(), 1);
    // "program " takes columns 1 to 8 and "(~x. x) " 9 to 16, so _nosuch starts at 17 and is 7
    // long. The caret is then put at 19, inside the name.
    EXPECT_EQ(editor.LiveMarks()[0].column, 17);
    EXPECT_EQ(editor.LiveMarks()[0].length, 7);
    editor.setFocus();
    editor.GotoLineColumn(1, 19);
    EXPECT_EQ(host.messagePane, QStringLiteral("error: unknown definition _nosuch"));
    EXPECT_EQ(editor.HoverText(positionOf(QStringLiteral("nosuch"))),
              QStringLiteral("error: unknown definition _nosuch"));
    // Typing clears the marks until the next check.
    editor.insertPlainText(QStringLiteral(" "));
    EXPECT_TRUE(editor.LiveMarks().isEmpty());
}

TEST_F(LanguageHelpTest, GoToDefinitionFollowsIncludesAndNamesAMissingOne) {
    const QString library = write(QStringLiteral("defs.lcl"), "// helpers\n\ndefine _twice = ~g v. g (g v)\n");
    const QString main =
        write(QStringLiteral("main.lcp"), "include \"defs.lcl\"\ninclude \"gone.lcl\"\nprogram _twice _own _lost\n");
    editor.LoadFile(main);
    // Unsaved text counts: a definition typed just now is found.
    editor.moveCursor(QTextCursor::End);
    editor.insertPlainText(QStringLiteral("define _own = ~z. z\n"));

    EXPECT_TRUE(editor.GoToDefinition(positionOf(QStringLiteral("_own"))));
    EXPECT_EQ(editor.GetFilePath(), main);
    EXPECT_EQ(editor.textCursor().selectedText(), QStringLiteral("_own"));
    EXPECT_EQ(editor.CaretLine(), 4);

    // A failed jump names the include that could not be read as well as the name, since the
    // definition may be in that file.
    EXPECT_FALSE(editor.GoToDefinition(positionOf(QStringLiteral("_lost"))));
    EXPECT_TRUE(host.messagePane.contains(QStringLiteral("_lost"))) << host.messagePane.toStdString();
    EXPECT_TRUE(host.messagePane.contains(QStringLiteral("gone.lcl"))) << host.messagePane.toStdString();
    EXPECT_FALSE(editor.GoToDefinition(positionOf(QStringLiteral("gone"))));
    EXPECT_TRUE(host.messagePane.contains(QStringLiteral("not found")));

    const QString hover = editor.HoverText(positionOf(QStringLiteral("_twice")));
    EXPECT_TRUE(hover.startsWith(QStringLiteral("define _twice = ~g v. g (g v)"))) << hover.toStdString();
    EXPECT_TRUE(hover.contains(QStringLiteral("defs.lcl, line 3")));

    // This comes last among the lookups in main.lcp, because the window shows defs.lcl afterwards
    // and positionOf would search that text.
    EXPECT_TRUE(editor.GoToDefinition(positionOf(QStringLiteral("_twice"))));
    EXPECT_EQ(editor.GetFilePath(), library);
    EXPECT_EQ(editor.textCursor().selectedText(), QStringLiteral("_twice"));
    EXPECT_EQ(editor.CaretLine(), 3);
    // The unsaved definition was saved before the other file was opened.
    QFile saved(main);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll().contains("define _own"));

    editor.LoadFile(main);
    EXPECT_TRUE(editor.GoToDefinition(positionOf(QStringLiteral("defs.lcl"))));
    EXPECT_EQ(editor.GetFilePath(), library);
}

// F12 into the installed library shows it read-only; Alt+Left comes back
// to where F12 was pressed, one step at a time.
TEST_F(LanguageHelpTest, GoToDefinitionIntoTheInstalledLibraryAndBack) {
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("installed")));
    const QString library = write(QStringLiteral("installed/lib.lcl"), "define _id = ~x. x\ndefine _k = ~a b. a\n");
    // Set before the load. main.lcp has no lib.lcl beside it, so the include can only be found
    // through this folder, and that makes the file read-only.
    host.installed = {dir.filePath(QStringLiteral("installed")).toStdString()};
    const QString main = write(QStringLiteral("main.lcp"), "include \"lib.lcl\"\ndefine _own = _k\nprogram _id _own\n");
    editor.LoadFile(main);
    EXPECT_FALSE(editor.isReadOnly());
    // The second _own is the use in the program line, at 47, so ownUsed is 48; the first _k is the
    // use in the definition of _own, at 32, so kUsed is 33.
    const int ownUsed = positionOf(QStringLiteral("_own"), 1);
    const int kUsed = positionOf(QStringLiteral("_k"));

    ASSERT_TRUE(editor.GoToDefinition(ownUsed));
    ASSERT_TRUE(editor.GoToDefinition(kUsed));
    EXPECT_EQ(editor.GetFilePath(), library);
    EXPECT_TRUE(editor.isReadOnly());
    EXPECT_TRUE(host.caption.endsWith(QStringLiteral("(read-only: the installed library)")))
        << host.caption.toStdString();
    EXPECT_FALSE(editor.Commands().paste);
    EXPECT_FALSE(editor.Commands().undo);

    QTest::keyClick(&editor, Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(editor.GetFilePath(), main);
    EXPECT_FALSE(editor.isReadOnly());
    EXPECT_EQ(host.caption, QStringLiteral(" - ") + main);
    // The way back leads to where the jump was asked for, not to where the one before it had
    // landed: first 33, in the definition of _own, then 48, in the program line.
    EXPECT_EQ(editor.textCursor().position(), kUsed);
    EXPECT_TRUE(editor.GoBack());
    EXPECT_EQ(editor.textCursor().position(), ownUsed);
    EXPECT_FALSE(editor.GoBack()) << "nothing left to go back to";
}

TEST_F(LanguageHelpTest, CompletionListsTheNamesOfTheFileAndItsIncludes) {
    write(QStringLiteral("defs.lcl"), "define _twice = ~g v. g (g v)\ndefine _thrice = ~g v. g (g (g v))\n");
    editor.LoadFile(write(QStringLiteral("main.lcp"), "include \"defs.lcl\"\ndefine _top = _twice\nprogram _t\n"));
    editor.moveCursor(QTextCursor::End);
    // Never saved, yet it has to be in the list. It also leaves the caret on an empty last line,
    // where the typing below starts a new word.
    editor.insertPlainText(QStringLiteral("define _tail2 = _top\n"));
    QStringList names;
    const auto completions = editor.CompletionsFor(QStringLiteral("_t"));
    for (const auto& [name, hint] : completions)
        names << name;
    // The names come sorted, with those of the file and of its include mixed, so index 1 below is
    // _thrice.
    EXPECT_EQ(names, (QStringList{"_tail2", "_thrice", "_top", "_twice"}));
    EXPECT_TRUE(completions[1].second.startsWith(QStringLiteral("define _thrice = ~g v. g (g (g v))")));
    EXPECT_EQ(editor.CompletionsFor(QStringLiteral("_tw")).size(), 1);
    EXPECT_TRUE(editor.CompletionsFor(QStringLiteral("_add")).isEmpty());  // std.lcl is not included

    // Typing "_" offers the list, which follows the name as it grows.
    editor.show();
    editor.setFocus();
    auto* completer = editor.findChild<QCompleter*>();
    ASSERT_NE(completer, nullptr);
    QTest::keyClicks(&editor, "_thr");
    ASSERT_TRUE(completer->popup()->isVisible());
    EXPECT_EQ(completer->currentCompletion(), QStringLiteral("_thrice"));
    // Each row: the name whole in its own column, its definition aligned in
    // the next, and room below the baseline for the leading underscore.
    QAbstractItemView* list = completer->popup();
    const QModelIndex first = list->model()->index(0, 0);
    EXPECT_EQ(list->model()->columnCount(), 2);
    EXPECT_EQ(first.data().toString(), QStringLiteral("_thrice"));
    EXPECT_TRUE(list->model()->index(0, 1).data().toString().startsWith(QStringLiteral("define _thrice")));
    EXPECT_GE(list->visualRect(first).height(), list->fontMetrics().height() + 2);
    // The key goes to the popup, which takes the keyboard while it is open. Accepting replaces the
    // typed "_thr" rather than adding to it.
    QTest::keyClick(completer->popup(), Qt::Key_Return);
    EXPECT_EQ(editor.textCursor().block().text(), QStringLiteral("_thrice"));
    QTest::keyClicks(&editor, " _tw");
    QTest::keyClick(completer->popup(), Qt::Key_Escape);
    EXPECT_FALSE(completer->popup()->isVisible());
    EXPECT_EQ(editor.textCursor().block().text(), QStringLiteral("_thrice _tw"));

    editor.LoadFile(write(QStringLiteral("std.lcp"), "include \"std.lcl\"\nprogram _I\n"));
    EXPECT_FALSE(editor.CompletionsFor(QStringLiteral("_add")).isEmpty());
}

TEST(LanguageText, MatchingParenthesisSkipsLineComments) {
    // The offsets are 0 and 14 for the outer pair, 3 and 5 for the inner one, and 10 for the one
    // in the comment. If that one counted, 14 would pair with it instead of with 0.
    const QString text = QStringLiteral("(a (b) // (\n c)");
    EXPECT_EQ(qel::matchingParenthesis(text, 0), 14);
    EXPECT_EQ(qel::matchingParenthesis(text, 14), 0);
    EXPECT_EQ(qel::matchingParenthesis(text, 3), 5);
    EXPECT_EQ(qel::matchingParenthesis(text, 10), std::nullopt);  // in a comment
    EXPECT_EQ(qel::matchingParenthesis(QStringLiteral("((x)"), 0), std::nullopt);
    EXPECT_EQ(qel::matchingParenthesis(text, 1), std::nullopt);
}

TEST(LanguageText, ContinuationLinesAreIndented) {
    // An open definition or program line adds four spaces to its own indent, so two become six,
    // and a comment at its end changes nothing. A closing semicolon or an include adds none, and a
    // line that is already a continuation keeps its indent.
    const std::vector<std::pair<QString, QString>> cases = {
        {"define _f = ~x.", "    "},
        {"  program _f   // runs", "      "},
        {"define _g = _I;", ""},
        {"\t_f _g", "\t"},
        {"   ", ""},
        {"include \"std.lcl\"", ""},
    };
    for (const auto& [previous, indent] : cases)
        EXPECT_EQ(qel::continuationIndent(previous), indent) << previous.toStdString();
}

TEST_F(LanguageHelpTest, CommentTogglingIsOneUndoStep) {
    editor.LoadFile(write(QStringLiteral("c.lcp"), "define _a = _I\n\n  define _b = _K\nprogram _a\n"));
    QTextCursor cursor(editor.document());
    cursor.setPosition(0);
    // The selection ends before the first character of the program line, so that line must stay as
    // it is.
    cursor.setPosition(positionOf(QStringLiteral("program")) - 1, QTextCursor::KeepAnchor);  // ends at a line start
    editor.setTextCursor(cursor);
    editor.ToggleLineComments();
    // The marker goes at the very start of a line, ahead of its indent, so that removing it gives
    // the indent back exactly; the blank line gets none.
    EXPECT_EQ(editor.toPlainText(), QStringLiteral("// define _a = _I\n\n//   define _b = _K\nprogram _a\n"));
    editor.ToggleLineComments();
    EXPECT_EQ(editor.toPlainText(), QStringLiteral("define _a = _I\n\n  define _b = _K\nprogram _a\n"));
    editor.ToggleLineComments();
    editor.undo();
    EXPECT_EQ(editor.toPlainText(), QStringLiteral("define _a = _I\n\n  define _b = _K\nprogram _a\n"));
}

TEST_F(LanguageHelpTest, KeysOfTheEditor) {
    editor.LoadFile(write(QStringLiteral("k.lcp"), "define _f = ~x.\nprogram _f\n"));
    editor.show();
    editor.setFocus();
    editor.GotoLineColumn(1, 16);
    QTest::keyClick(&editor, Qt::Key_Return);
    QTest::keyClicks(&editor, "x");
    EXPECT_EQ(editor.document()->findBlockByNumber(1).text(), QStringLiteral("    x"));
    QTest::keyClick(&editor, Qt::Key_Slash, Qt::ControlModifier);
    EXPECT_EQ(editor.document()->findBlockByNumber(1).text(), QStringLiteral("//     x"));
    editor.GotoLineColumn(3, 10);
    QTest::keyClick(&editor, Qt::Key_F12);
    EXPECT_EQ(editor.textCursor().selectedText(), QStringLiteral("_f"));
    EXPECT_EQ(editor.CaretLine(), 1);

    // Ctrl+click on a name does the same.
    editor.GotoLineColumn(1, 1);
    // The caret was moved away first, so the selection left by F12 cannot satisfy the checks. Nine
    // steps to the right end between the two characters of _f.
    QTextCursor use(editor.document()->findBlockByNumber(2));
    use.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, 9);
    QTest::mouseClick(editor.viewport(), Qt::LeftButton, Qt::ControlModifier, editor.cursorRect(use).center());
    EXPECT_EQ(editor.textCursor().selectedText(), QStringLiteral("_f"));
    EXPECT_EQ(editor.CaretLine(), 1);

    // The caret after "(" shows both parentheses of the pair.
    editor.moveCursor(QTextCursor::End);
    editor.insertPlainText(QStringLiteral("define _p = (_f (_f))"));
    editor.GotoLineColumn(4, 13);
    QList<int> shaded;
    for (const QTextEdit::ExtraSelection& selection : editor.extraSelections())
        if (selection.format.background().color() == QColor("#c8e1ff"))
            shaded << selection.cursor.selectionStart() - editor.textCursor().block().position();
    // In "define _p = (_f (_f))" the outer pair is at 12 and 20 and the inner one at 16 and 19, so
    // a match with the nearest closing parenthesis would show 19.
    EXPECT_EQ(shaded, (QList<int>{12, 20}));

    // Ctrl+G asks for the line.
    editor.GotoLineColumn(4, 5);
    // Queued before the key press, because the dialog is modal and keyClick returns only once it
    // is closed. The timer fires inside the dialog's own event loop and answers it there.
    QTimer::singleShot(0, [] {
        if (auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget())) {
            dialog->setIntValue(2);
            dialog->accept();
        }
    });
    QTest::keyClick(&editor, Qt::Key_G, Qt::ControlModifier);
    EXPECT_EQ(editor.CaretLine(), 2);
    EXPECT_EQ(editor.CaretColumn(), 1);
}

}  // namespace

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The editor view of a workspace: shows one source file, writes it back byte
// for byte, reports the caret's line and column to the status bar, lists the
// file's definitions for the workspace tree, and prints.

#include "compiler/check.h"
#include "compiler/source_index.h"
#include "editor/byte_text.h"
#include "editor/editor_colours.h"
#include "editor/find_dialog.h"

#include <QList>
#include <QPair>
#include <QPlainTextEdit>
#include <QString>
#include <optional>

class QPainter;
class QPrinter;

namespace qel {
class EditorHost;
class LambdaHighlighter;
class LiveChecker;
class NameCompleter;
}  // namespace qel

class CInputWindow final : public QPlainTextEdit {
    Q_OBJECT
public:
    // Which of the edit commands can act now.  The editor's need a loaded
    // file, except Save, Print and Print Preview, which it always offers.
    struct CommandState {
        bool undo = false;
        bool cut = false;
        bool copy = false;
        bool paste = false;
        bool deleteSelection = false;
        bool find = false;
        bool findNext = false;
        bool replace = false;
        bool selectAll = false;
        bool save = false;
        bool print = false;
        bool printPreview = false;
        bool operator==(const CommandState&) const = default;
    };

    explicit CInputWindow(QWidget* parent = nullptr);
    ~CInputWindow() override;

    // The workspace side; nullptr (the default) leaves the editor on its own.
    void SetHost(qel::EditorHost* host) { m_pHost = host; }

    // Shows the file; on failure the console says why.  An open failure
    // leaves the editor disabled and empty; a read failure leaves it as it was.
    void LoadFile(const QString& path);
    // Writes the text back when it was changed since the load or last save,
    // and with `retryFailed` also when the last save failed; false when the
    // file does not hold the text then (the console says why).  Without
    // `retryFailed` a failed write is not tried again until the text
    // changes, but the text still counts as unsaved.
    bool SaveFile(bool retryFailed = false);
    // The Save command: a save that failed is tried again.
    void Save() { SaveFile(true); }
    // The file does not hold the text: it changed since the load or the
    // last save, or its last save failed.
    bool HasUnsavedText() const { return document()->isModified() || m_bSaveFailed; }
    // Before the editor's window closes or the program ends: writes unsaved
    // text back as leaving the editor does.  When that fails, asks whether
    // to try again, to drop the changes, or to keep the window (false).
    bool WriteBackBeforeClosing();
    // Sends the text's definition names to the workspace tree, when the
    // tree's selected entry is the file shown.
    void ScanDefinitions();
    // Selects the definition of `name` and focuses the editor.
    bool FindDefinition(const QString& name);
    // Moves the caret to line and column (both from 1) and focuses the editor.
    // Line 0 is the caret's own line; column 0 only empties the selection; a
    // column past the line's end goes to its start; a line past the end of
    // the text goes to the end of the text.
    void GotoLineColumn(int line, int column);
    // Empties and disables the editor when it shows `path`.
    bool CloseFile(const QString& path);
    QString GetFilePath() const { return m_strFilePath; }
    // Message for the status bar's first pane while the editor has the focus.
    void SetStatusText(const QString& text) { m_strStatusText = text; }
    // Refreshes both status panes from the caret.
    void UpdateLineColumn();

    // The caret's line and column (from 1) and their status-bar text.
    int CaretLine() const;
    int CaretColumn() const;
    QString LineColumnText() const;

    // The text as the file will hold it, and how it was decoded.
    QString EditorText() const;
    const qel::ByteTextFormat& FileFormat() const { return m_fileFormat; }

    // Language help (input_window_language.cpp).  A live mark is a message of
    // the last live check about this file; line and column from 1, in
    // characters of the text.
    struct LiveMark {
        int line = 0;
        int column = 0;
        int length = 1;
        bool error = true;
        QString text;
        // A message about a file this one includes, shown at its include.
        bool inIncludedFile = false;
    };
    const QList<LiveMark>& LiveMarks() const { return m_liveMarks; }
    // Checks the text at once; the marks follow when the check has ended.
    void CheckNow();
    // The marks belong to the text as it is now.
    bool IsLiveCheckCurrent() const;
    // Opens the definition of the name (or the included file) at the
    // character `position`, with the definition's name selected; false, with
    // a status message saying why, when there is none.  Where it came from is
    // remembered for GoBack.
    bool GoToDefinition(int position);
    // Back to where the latest GoToDefinition still open on the way back
    // started (Alt+Left); false when there is none.
    bool GoBack();
    // Whether `path` lies in the installed standard library, which the
    // editor shows read-only.
    bool IsInstalledLibrary(const QString& path) const;
    // What hovering over `position` shows: the message of a mark there, or
    // the definition of the name there with its file and line; empty when
    // neither.
    QString HoverText(int position);
    // The names that complete `prefix` (it begins with "_"), with each one's
    // definition text, from the file and its includes, in name order.
    QList<QPair<QString, QString>> CompletionsFor(const QString& prefix);
    // Comments out the selected lines (the caret's line without a selection)
    // with "// ", or removes the comment mark when every one of them has one.
    void ToggleLineComments();
    // Asks for a line number and goes there.
    void GoToLinePrompt();

    // The commands beyond the text widget's own cut, copy, paste, undo and
    // select all.
    CommandState Commands() const;
    void DeleteSelection();
    void OpenFind();
    void OpenReplace();
    // Finds the last search again; without one, opens Find.
    void FindNext();
    void PrintFile();
    void PreviewFile();
    // The header line of every printed page: "QEL: " and the file's path.
    QString PrintHeader() const;
    // The editor became its window's active view.
    void OnActivated();

public slots:
    // A compile ended: a compiled program that the editor shows is reread.
    // Other threads call it queued so that it runs on the UI thread.
    void OnCompilerDone();

signals:
    // What Commands() answers may have changed.
    void commandStateChanged();
    // The file shown changed (a load, a close).
    void fileChanged(const QString& path);
    // HasUnsavedText() changed.
    void unsavedTextChanged(bool unsaved);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    bool event(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    friend class InputWindowLineNumbers;

    void setUpLook();
    void followPalette();
    void writeConsole(const QString& line);
    void showEmptyDisabled();
    bool writeText();
    void setSaveFailed(bool failed);
    void followUnsavedText();
    bool readWholeFile(const QString& path, QByteArray& bytes);
    void onCaretMoved();
    // What losing the focus does: scan, save, clear the status panes.
    void LeaveFocus();
    void OnFocusChanged(QWidget* now);

    // Line numbers at the left and the current line's background.
    int lineNumberWidth() const;
    void updateLineNumberMargin();
    void updateLineNumberArea(const QRect& rect, int dy);
    void paintLineNumbers(QPaintEvent* event);
    void paintLineMarker(QPainter& painter, int line, int top);
    // The messages of the live marks on `line` (from 1), one per line.
    QString lineMarkText(int line) const;
    void highlightCurrentLine();

    // Language help.
    void setUpLanguage();
    std::optional<vrk::SourceIndex> buildIndex() const;
    const vrk::SourceIndex& sourceIndex();
    void applyCheck(const vrk::MemoryCompile& result, const std::string& path);
    const LiveMark* markAt(int position) const;
    QString markMessageAtCaret() const;
    bool selectDefinition(const vrk::DefinitionSite& site);
    bool goToDefinitionFrom(int position);
    void showNavigatedTo(const QTextCursor& cursor);
    bool openFileForNavigation(const QString& path);
    void showNavigationMessage(const QString& text);
    QList<QTextEdit::ExtraSelection> languageSelections() const;
    void updateCompletion(bool explicitRequest);
    void insertCompletion(const QString& name);
    bool handleCompletionKey(QKeyEvent* event);
    bool indentNewLine();
    QString wordBeforeCaret() const;
    QByteArray textBytes() const;

    // Edit commands that are more than one call of the text widget.
    void openFindDialog(bool replaceMode);
    void rememberSearch();
    bool findText(const qel::SearchRequest& request, bool reportMissing);
    void replaceOnce();
    void replaceAll();
    void setFilePath(const QString& path);
    void watchCommandState();

    bool m_bTrackCaret = false;
    // The focus went to the menu bar; leaving it for another widget counts
    // as the editor's loss of focus.
    bool m_bFocusWithMenuBar = false;
    QMetaObject::Connection m_focusWatch;
    QString m_strStatusText;
    QString m_strFilePath;
    qel::ByteTextFormat m_fileFormat;
    // The last write of the text failed, with this system error (0: none
    // known); cleared by a load, a close or a write that succeeds.
    bool m_bSaveFailed = false;
    int m_nSaveError = 0;
    bool m_bUnsavedShown = false;
    // The modified mark changes on its way to its new value (a write, a
    // load): no signal until it has arrived.
    bool m_bMarkSettling = false;
    qel::EditorHost* m_pHost = nullptr;
    QWidget* m_pLineNumbers = nullptr;
    qel::LambdaHighlighter* m_pHighlighter = nullptr;
    qel::EditorColours m_colours;
    bool m_bSettingPalette = false;
    qel::FindDialog* m_pFindDialog = nullptr;
    qel::SearchRequest m_lastSearch;

    qel::LiveChecker* m_pLiveCheck = nullptr;
    QList<LiveMark> m_liveMarks;
    std::optional<vrk::SourceIndex> m_index;
    int m_nIndexRevision = -1;
    QString m_strIndexPath;
    qel::NameCompleter* m_pCompleter = nullptr;
    // Where each go to definition started: file and character position.
    QList<QPair<QString, int>> m_navigationBack;
    bool m_bWasEmpty = true;
};

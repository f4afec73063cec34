// SPDX-License-Identifier: GPL-3.0-or-later
// The editor's language help: live marks from the compiler's check, go to
// definition (F12, Ctrl+click) and back (Alt+Left), hover across includes
// and the library path, completion of definition names, Go to Line (Ctrl+G), line comments
// (Ctrl+/), the matching parenthesis and the indentation of continuation
// lines.  Keys are the editor's own, so they stay clear of the main window's.

#include "compiler/message_marks.h"
#include "editor/editor_host.h"
#include "editor/input_window.h"
#include "editor/language_text.h"
#include "editor/live_check.h"
#include "editor/name_completer.h"
#include "editor/source_positions.h"

#include <QContextMenuEvent>
#include <QFileInfo>
#include <QHelpEvent>
#include <QInputDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QScrollBar>
#include <QTextBlock>
#include <QToolTip>
#include <algorithm>

namespace {

const QColor kErrorUnderline("#d32f2f");
const QColor kWarningUnderline("#e69500");
constexpr int kCompletionRows = 10;
// Characters looked at on each side of the parenthesis. A partner farther away is not found, and
// then neither parenthesis is coloured.
constexpr int kParenthesisWindow = 20000;

// Only the file name counts, not a folder named like a program.
bool isSourceFile(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    // The test looks for the extension anywhere in the name and minds the case, so "a.lcp.txt"
    // counts as a source file and "A.LCP" does not.
    return name.contains(QStringLiteral(".lcp")) || name.contains(QStringLiteral(".lcl"));
}

// Reads the bytes as UTF-8 first. A replacement character in the result shows that they were not
// valid UTF-8, so they are read again as Latin-1, where every byte is one character: a lone byte
// E9 becomes "é".
QString fromSourceBytes(const std::string& bytes) {
    const QString text = QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
    return text.contains(QChar::ReplacementCharacter) ? QString::fromLatin1(bytes.data(), qsizetype(bytes.size()))
                                                      : text;
}

QString definitionHint(const vrk::DefinitionSite& site) {
    // The calls of arg() bind to the literal before the + joins the two parts, so a percent sign
    // in the definition's own text is not taken for a placeholder.
    return fromSourceBytes(site.text) + QStringLiteral("\n(%1, line %2)")
                                            .arg(QFileInfo(QString::fromStdString(site.file)).fileName())
                                            .arg(site.namePos.line);
}

}  // namespace

// Creates the checker and the completer, which the methods below use without a null test, so this
// must run before any of them. Both get the editor as their parent.
void CInputWindow::setUpLanguage() {
    m_pLiveCheck = new qel::LiveChecker(
        [this]() -> std::optional<qel::LiveChecker::Request> {
            // No request means nothing to check: a disabled editor shows no file, and other kinds
            // of file are not compiled.
            if (!isEnabled() || !isSourceFile(m_strFilePath))
                return std::nullopt;
            const std::string path = m_strFilePath.toStdString();
            // The text comes from the editor and not from the disk, so a check covers unsaved
            // changes too.
            qel::LiveChecker::Request request{path, textBytes().toStdString(), vrk::Options{},
                                              vrk::standardLibraryDirs()};
            if (m_pHost) {
                request.options = m_pHost->CompilerOptions(m_strFilePath);
                request.standardDirs = m_pHost->StandardLibraryDirs();
            }
            // Must follow the host's options, which replace the whole structure and would
            // overwrite a source path set earlier.
            request.options.source = path;
            return request;
        },
        this);
    connect(m_pLiveCheck, &qel::LiveChecker::checked, this, &CInputWindow::applyCheck);
    // A mark holds the line and column of the text that was checked. An edit can shift them, so
    // the marks go at once and stay away until the next result arrives.
    connect(document(), &QTextDocument::contentsChanged, this, [this] {
        m_liveMarks.clear();
        m_pLiveCheck->TextChanged();
    });

    m_pCompleter = new qel::NameCompleter(this, qel::NameCompleter::Hints::AlsoAsToolTip, kCompletionRows);
    connect(m_pCompleter, &qel::NameCompleter::chosen, this, &CInputWindow::insertCompletion);
}

// Encodes with the format the file was decoded with. The byte columns that the checker and the
// index report then fit the conversions back to characters, which use the same format.
QByteArray CInputWindow::textBytes() const { return qel::encodeText(EditorText(), m_fileFormat); }

// ---- live marks ----

void CInputWindow::CheckNow() { m_pLiveCheck->CheckNow(); }

bool CInputWindow::IsLiveCheckCurrent() const { return m_pLiveCheck->IsCurrent(); }

// Takes the result of a check, which names the path it was made for. When the editor shows another
// file by then, the old marks are still dropped and none are added.
void CInputWindow::applyCheck(const vrk::MemoryCompile& result, const std::string& path) {
    m_liveMarks.clear();
    if (path == m_strFilePath.toStdString()) {
        const QByteArray bytes = textBytes();
        for (const vrk::MessageMark& found :
             vrk::messageMarks(result, path, std::string_view(bytes.constData(), std::size_t(bytes.size())))) {
            // Message lines count from 1 and blocks from 0. A line the text does not have is
            // skipped.
            const QTextBlock block = document()->findBlockByNumber(found.line - 1);
            if (!block.isValid())
                continue;
            const QString line = block.text();
            // Both ends are converted, not the length, because a character can take several bytes:
            // in UTF-8 a message that covers just "é" is two bytes long, but index and end lie one
            // character apart.
            const int index = qel::characterIndexOfByteColumn(line, found.column, m_fileFormat);
            const int end = qel::characterIndexOfByteColumn(line, found.column + found.length, m_fileFormat);
            LiveMark mark;
            mark.line = found.line;
            mark.column = index + 1;
            // A message without any width still gets one character.
            mark.length = std::max(1, end - index);
            mark.error = found.kind == vrk::Message::Kind::Error;
            mark.text = QString::fromStdString(found.text);
            mark.inIncludedFile = found.inIncludedFile;
            m_liveMarks.append(mark);
        }
    }
    highlightCurrentLine();
    if (m_bTrackCaret)
        UpdateLineColumn();
}

// The first mark in the list that touches the position wins. The end is inclusive, so a caret
// right behind the marked text counts: a mark at column 5 with length 3 covers columns 5 to 7 and
// answers for 5 to 8. The pointer leads into m_liveMarks and is good only until the next edit or
// check result changes that list.
const CInputWindow::LiveMark* CInputWindow::markAt(int position) const {
    const QTextBlock block = document()->findBlock(position);
    if (!block.isValid())
        return nullptr;
    const int column = position - block.position() + 1;
    for (const LiveMark& mark : m_liveMarks)
        if (mark.line == block.blockNumber() + 1 && column >= mark.column && column <= mark.column + mark.length)
            return &mark;
    return nullptr;
}

QString CInputWindow::markMessageAtCaret() const {
    const LiveMark* mark = markAt(textCursor().position());
    return mark ? mark->text : QString();
}

QList<QTextEdit::ExtraSelection> CInputWindow::languageSelections() const {
    QList<QTextEdit::ExtraSelection> selections;
    for (const LiveMark& mark : m_liveMarks) {
        const QTextBlock block = document()->findBlockByNumber(mark.line - 1);
        if (!block.isValid())
            continue;
        QTextEdit::ExtraSelection underline;
        underline.cursor = QTextCursor(document());
        // A block's length includes its line separator, so length less one is the number of
        // characters. A mark that begins beyond them is pulled back to the line's end: column 10
        // on a line of four characters starts at offset 4.
        const int start = block.position() + std::min(mark.column - 1, std::max(0, block.length() - 1));
        underline.cursor.setPosition(start);
        underline.cursor.setPosition(std::min(start + mark.length, block.position() + std::max(1, block.length() - 1)),
                                     QTextCursor::KeepAnchor);
        underline.format.setUnderlineStyle(QTextCharFormat::WaveUnderline);
        underline.format.setUnderlineColor(mark.error ? kErrorUnderline : kWarningUnderline);
        selections.append(underline);
    }
    // The parenthesis at or before the caret and its partner, looked for
    // within a window around the caret so that a long text stays quick.
    const int caret = textCursor().position();
    const auto isParenthesis = [this](int at) {
        const QChar c = document()->characterAt(at);
        return c == QLatin1Char('(') || c == QLatin1Char(')');
    };
    // The character right of the caret comes first, then the one to its left. With the caret
    // between ")" and "(" the pair of "(" is therefore shown.
    for (int at : {caret, caret - 1}) {
        if (at < 0 || !isParenthesis(at))
            continue;
        QTextCursor window(document());
        const int start = std::max(0, at - kParenthesisWindow);
        window.setPosition(start);
        // The character count includes the final separator, so the last position a cursor can take
        // is one less.
        window.setPosition(std::min(document()->characterCount() - 1, at + kParenthesisWindow),
                           QTextCursor::KeepAnchor);
        QString text = window.selectedText();
        // Qt puts a paragraph separator where the selection crosses a line break. Exchanging it
        // one for one keeps every offset, so the index passed below still hits the parenthesis.
        text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
        // The match is an index into the window's text and needs the start added again. For a
        // parenthesis at 25000 the window starts at 5000 and the parenthesis has index 20000; a
        // match at index 19000 is position 24000 in the document.
        if (const std::optional<int> match = qel::matchingParenthesis(text, at - start)) {
            for (int position : {at, *match + start}) {
                QTextEdit::ExtraSelection parenthesis;
                parenthesis.cursor = QTextCursor(document());
                parenthesis.cursor.setPosition(position);
                parenthesis.cursor.setPosition(position + 1, QTextCursor::KeepAnchor);
                parenthesis.format.setBackground(m_colours.matchingParenthesis);
                selections.append(parenthesis);
            }
        }
        // Ends the search at the first parenthesis found, with or without a partner, so at most
        // one pair is coloured.
        break;
    }
    return selections;
}

// ---- the source index: definitions and includes of the text as it is ----

std::optional<vrk::SourceIndex> CInputWindow::buildIndex() const {
    // The same condition as for a live check. sourceIndex() turns the missing value into an empty
    // index, in which lookups simply find nothing.
    if (!isEnabled() || !isSourceFile(m_strFilePath))
        return std::nullopt;
    vrk::Options options;
    std::vector<std::filesystem::path> dirs = vrk::standardLibraryDirs();
    if (m_pHost) {
        options = m_pHost->CompilerOptions(m_strFilePath);
        dirs = m_pHost->StandardLibraryDirs();
    }
    return vrk::indexSource(m_strFilePath.toStdString(), textBytes().toStdString(), options, dirs);
}

// Indexes again only when the document's revision or the path differs from the last time. The path
// is compared as well because two files can reach the same revision number. The reference, and
// pointers into it, hold only until a later call rebuilds the index, so copy what is needed beyond
// that.
const vrk::SourceIndex& CInputWindow::sourceIndex() {
    if (!m_index || m_nIndexRevision != document()->revision() || m_strIndexPath != m_strFilePath) {
        m_index = buildIndex().value_or(vrk::SourceIndex{});
        m_nIndexRevision = document()->revision();
        m_strIndexPath = m_strFilePath;
    }
    return *m_index;
}

// ---- go to definition and hover ----

void CInputWindow::showNavigationMessage(const QString& text) {
    m_strStatusText = text;
    if (m_pHost)
        m_pHost->SetMessagePaneText(text);
}

// Makes this editor show `path`. The host is asked first, and the editor loads the file itself
// when there is no host or it declines. SaveFile must come before either, since it writes the text
// and path shown at that moment.
bool CInputWindow::openFileForNavigation(const QString& path) {
    if (path == m_strFilePath)
        return true;
    SaveFile();
    if (!m_pHost || !m_pHost->ShowFile(path))
        LoadFile(path);
    // Loading reports no result, so success is read from the editor: it must now show exactly this
    // path and be enabled.
    return GetFilePath() == path && isEnabled();
}

// Opens the file of the definition, then selects the name there. The caller passes a site that
// does not lie in the cached index, because opening a file can replace that index while `site` is
// still being read.
bool CInputWindow::selectDefinition(const vrk::DefinitionSite& site) {
    const QString file = QString::fromStdString(site.file);
    if (!openFileForNavigation(file))
        return false;
    const QTextBlock block = document()->findBlockByNumber(site.namePos.line - 1);
    if (!block.isValid())
        return false;
    // This has to follow the opening: the conversion needs the new file's line and m_fileFormat,
    // not those of the file left behind.
    const int start =
        block.position() + qel::characterIndexOfByteColumn(block.text(), site.namePos.column, m_fileFormat);
    QTextCursor cursor(document());
    cursor.setPosition(start);
    cursor.setPosition(start + int(QString::fromStdString(site.name).size()), QTextCursor::KeepAnchor);
    showNavigatedTo(cursor);
    return true;
}

// The caret where a navigation took it, in the middle of the editor, which
// takes the keyboard.
void CInputWindow::showNavigatedTo(const QTextCursor& cursor) {
    // The caret is set first because centerCursor() scrolls to wherever the caret is.
    setTextCursor(cursor);
    centerCursor();
    setFocus(Qt::OtherFocusReason);
    if (m_pHost)
        m_pHost->ActivateEditorPane();
    // Drops the message of an earlier failed navigation before the status panes are refreshed, so
    // it does not outlast a successful one.
    m_strStatusText.clear();
    UpdateLineColumn();
}

bool CInputWindow::GoToDefinition(int position) {
    // Taken before the jump, which may load another file and change m_strFilePath. It is added to
    // the list only on success, so a failed jump leaves no step for GoBack.
    const QPair<QString, int> from{m_strFilePath, position};
    if (!goToDefinitionFrom(position))
        return false;
    m_navigationBack.append(from);
    return true;
}

bool CInputWindow::GoBack() {
    if (m_navigationBack.isEmpty()) {
        showNavigationMessage(QStringLiteral("No go to definition to go back from"));
        return false;
    }
    // The entry leaves the list before its file is opened, so each call uses up one step even when
    // the file cannot be shown.
    const auto [path, position] = m_navigationBack.takeLast();
    if (!openFileForNavigation(path))
        return false;
    QTextCursor cursor(document());
    // The text may be shorter than when the jump started. For "abc" the character count is 4 with
    // the final separator, so a remembered position 10 becomes 3, the end of the text.
    cursor.setPosition(std::clamp(position, 0, document()->characterCount() - 1));
    showNavigatedTo(cursor);
    return true;
}

// Tries two things in order: an include whose file name lies at the position, then a definition
// name there. Every failure that is found here leaves a message in the status bar.
bool CInputWindow::goToDefinitionFrom(int position) {
    // Plain text has one character for each line break, as the document does, so document
    // positions serve as indexes into this string.
    const QString text = document()->toPlainText();
    const vrk::SourceIndex& index = sourceIndex();
    // On an include's file name: open the file it finds.
    const QTextBlock block = document()->findBlock(position);
    for (const vrk::IncludeEntry& include : index.includes) {
        // The index also holds entries from included files, whose line numbers mean nothing in
        // this text, so the file is compared as well as the line.
        if (include.file != m_strFilePath.toStdString() || include.namePos.line != block.blockNumber() + 1)
            continue;
        const int start = qel::characterIndexOfByteColumn(block.text(), include.namePos.column, m_fileFormat);
        const int inBlock = position - block.position();
        // Both ends count. With start 8 and a name of five bytes, offsets 8 to 15 in the line
        // match.
        if (inBlock < start || inBlock > start + int(include.name.size()) + 2)
            continue;
        if (include.target.empty()) {
            showNavigationMessage(
                QStringLiteral("Include file \"%1\" not found (looked for %2)")
                    .arg(QString::fromStdString(include.name), QString::fromStdString(include.lookedFor)));
            return false;
        }
        // `include` refers into the cached index, which may be replaced while the target opens, so
        // a copy is used from here on.
        const vrk::IncludeEntry found = include;
        if (!openFileForNavigation(QString::fromStdString(found.target)))
            return false;
        GotoLineColumn(1, 1);
        return true;
    }
    const std::optional<qel::TextRange> range = qel::definitionNameAt(text, position);
    if (!range) {
        showNavigationMessage(QStringLiteral("No definition name at the caret"));
        return false;
    }
    const QString name = text.mid(range->start, range->end - range->start);
    if (const vrk::DefinitionSite* site = vrk::findDefinition(index, name.toStdString())) {
        const vrk::DefinitionSite copy = *site;  // opening a file rebuilds the index
        return selectDefinition(copy);
    }
    // The definition may be in an include that was not found, so the message names those. Each
    // entry brings its own leading space, which gives: No definition of _a found; not found:
    // "x.lcl" "y.lcl".
    QString missing;
    for (const vrk::IncludeEntry& include : index.includes)
        if (include.target.empty())
            missing += QStringLiteral(" \"%1\"").arg(QString::fromStdString(include.name));
    showNavigationMessage(missing.isEmpty()
                              ? QStringLiteral("No definition of %1 found").arg(name)
                              : QStringLiteral("No definition of %1 found; not found:%2").arg(name, missing));
    return false;
}

// A live mark takes precedence, so over a marked name the message appears and not the definition.
QString CInputWindow::HoverText(int position) {
    if (const LiveMark* mark = markAt(position))
        return mark->text;
    const std::optional<qel::TextRange> range = qel::definitionNameAt(document()->toPlainText(), position);
    if (!range)
        return {};
    const QString name = document()->toPlainText().mid(range->start, range->end - range->start);
    const vrk::DefinitionSite* site = vrk::findDefinition(sourceIndex(), name.toStdString());
    return site ? definitionHint(*site) : QString();
}

// Alt+Left is the editor's while it has the keyboard, whatever the main
// window binds to it.
bool CInputWindow::event(QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Qt sends this event before it looks for a matching shortcut. Accepting it makes the key
        // arrive as an ordinary key press, and keyPressEvent then calls GoBack. The keypad flag is
        // masked out because some platforms set it for arrow keys.
        if (key->key() == Qt::Key_Left && (key->modifiers() & ~Qt::KeypadModifier) == Qt::AltModifier) {
            event->accept();
            return true;
        }
    }
    return QPlainTextEdit::event(event);
}

bool CInputWindow::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QTextCursor at = cursorForPosition(help->pos());
        // An empty text, also for a disabled editor, hides a tooltip left from an earlier place.
        // The event counts as handled either way.
        const QString text = isEnabled() ? HoverText(at.position()) : QString();
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), QStringLiteral("<pre>%1</pre>").arg(text.toHtmlEscaped()),
                               viewport());
        return true;
    }
    return QPlainTextEdit::viewportEvent(event);
}

// ---- completion ----

QList<QPair<QString, QString>> CInputWindow::CompletionsFor(const QString& prefix) {
    // Of several definitions with the same name only the first in the index is listed. The sort
    // compares character codes, so upper case comes before lower case: "_B" stands before "_a".
    QList<QPair<QString, QString>> list;
    for (const vrk::DefinitionSite& site : sourceIndex().definitions) {
        const QString name = QString::fromStdString(site.name);
        if (!name.startsWith(prefix) ||
            std::any_of(list.begin(), list.end(), [&](const auto& e) { return e.first == name; }))
            continue;
        list.append({name, definitionHint(site)});
    }
    std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return list;
}

// Walks left from the caret over name characters. With the caret right after "_ab" in "(_ab c" the
// result is "_ab"; it is empty when no name character stands directly before the caret. What
// follows the caret is ignored.
QString CInputWindow::wordBeforeCaret() const {
    const QTextCursor cursor = textCursor();
    const QString line = cursor.block().text().left(cursor.positionInBlock());
    int start = int(line.size());
    while (start > 0 && qel::isNameCharacter(line[start - 1]))
        --start;
    return line.mid(start);
}

void CInputWindow::updateCompletion(bool explicitRequest) {
    QRect area = cursorRect();
    // cursorRect() is relative to the viewport, which begins right of the line numbers; adding the
    // margins gives coordinates of the editor itself.
    area.translate(viewportMargins().left(), viewportMargins().top());
    area.setWidth(std::min(width() - 20, 520));
    // The lookup is handed over as a function, which leaves it to the completer whether and when
    // the index is consulted.
    m_pCompleter->Update(
        wordBeforeCaret(), explicitRequest, [this](const QString& prefix) { return CompletionsFor(prefix); }, area);
}

void CInputWindow::insertCompletion(const QString& name) {
    QTextCursor cursor = textCursor();
    // The part already typed is selected and replaced by the whole name instead of only adding the
    // rest. For "_id" and the choice "_identity" three characters are selected and nine inserted.
    const int typed = int(wordBeforeCaret().size());
    cursor.movePosition(QTextCursor::Left, QTextCursor::KeepAnchor, typed);
    cursor.insertText(name);
    setTextCursor(cursor);
}

// Return after a name typed in full starts the next line.
bool CInputWindow::handleCompletionKey(QKeyEvent* event) {
    // Only a key that the list used up stops here; for any other answer keyPressEvent goes on with
    // its own handling.
    return m_pCompleter->HandleKey(event) == qel::NameCompleter::Key::TakenByTheList;
}

// ---- editing keys ----

bool CInputWindow::indentNewLine() {
    QTextCursor cursor = textCursor();
    // Only the text left of the caret decides the indentation, so splitting a line in its middle
    // ignores the part that moves down.
    const QString indent = qel::continuationIndent(cursor.block().text().left(cursor.positionInBlock()));
    // Groups the change into a single undo step.
    cursor.beginEditBlock();
    cursor.insertText(QStringLiteral("\n") + indent);
    cursor.endEditBlock();
    setTextCursor(cursor);
    ensureCursorVisible();
    return true;
}

void CInputWindow::ToggleLineComments() {
    if (!isEnabled() || isReadOnly())
        return;
    QTextCursor cursor = textCursor();
    const QTextBlock first = document()->findBlock(cursor.selectionStart());
    QTextBlock last = document()->findBlock(cursor.selectionEnd());
    // A selection that ends at a line's start leaves that line alone.
    if (cursor.hasSelection() && last.position() == cursor.selectionEnd() && last != first)
        last = last.previous();
    // The first pass only decides the direction. Blank lines have no say, but one uncommented line
    // with text makes the whole range be commented: for "// a", a blank line and "b", the first
    // and third lines get a mark and the blank line stays as it is.
    bool allCommented = true;
    for (QTextBlock b = first; b.isValid(); b = b.next()) {
        if (!b.text().trimmed().isEmpty() && !qel::isCommentedLine(b.text()))
            allCommented = false;
        if (b == last)
            break;
    }
    // Edits through the other cursors below belong to this block as well, since they change the
    // same document, so one undo reverts all lines.
    cursor.beginEditBlock();
    for (QTextBlock b = first; b.isValid(); b = b.next()) {
        const QString text = b.text();
        if (allCommented || !text.trimmed().isEmpty()) {
            QTextCursor line(b);
            // The selection stops before the line separator. The replacement thus never joins or
            // removes blocks, and both the walk with next() and the comparison with `last` stay
            // valid.
            line.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
            line.insertText(allCommented ? qel::uncommentLine(text) : qel::commentLine(text));
        }
        if (b == last)
            break;
    }
    cursor.endEditBlock();
}

void CInputWindow::GoToLinePrompt() {
    if (!isEnabled())
        return;
    bool ok = false;
    const int line = QInputDialog::getInt(this, tr("Go to Line"), tr("Line (1 - %1):").arg(blockCount()), CaretLine(),
                                          1, blockCount(), 1, &ok);
    if (ok)
        GotoLineColumn(line, 1);
}

void CInputWindow::keyPressEvent(QKeyEvent* event) {
    // The completion list comes first, so that while it is in use it can take keys such as Return
    // before the editor's own bindings act on them.
    if (handleCompletionKey(event))
        return;
    // Without this mask, Enter on the keypad would not count as a key without modifiers.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (event->key() == Qt::Key_F12 && mods == Qt::NoModifier) {
        GoToDefinition(textCursor().position());
        return;
    }
    if (event->key() == Qt::Key_Left && mods == Qt::AltModifier) {
        GoBack();
        return;
    }
    if (mods == Qt::ControlModifier && event->key() == Qt::Key_G) {
        GoToLinePrompt();
        return;
    }
    if (mods == Qt::ControlModifier && (event->key() == Qt::Key_Slash)) {
        ToggleLineComments();
        return;
    }
    if (mods == Qt::ControlModifier && event->key() == Qt::Key_Space) {
        updateCompletion(true);
        return;
    }
    // With a modifier, or in a read-only file, Return falls through to the text widget's own
    // handling.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && mods == Qt::NoModifier && !isReadOnly()) {
        indentNewLine();
        return;
    }
    // The widget must handle the key before the completion is updated, because wordBeforeCaret()
    // reads the text that the key has just changed. Keys without text, such as the arrows, do not
    // update it; Backspace is named explicitly so that it does on every platform.
    QPlainTextEdit::keyPressEvent(event);
    if (!event->text().isEmpty() || event->key() == Qt::Key_Backspace)
        updateCompletion(false);
}

void CInputWindow::contextMenuEvent(QContextMenuEvent* event) {
    // The caller owns the menu that Qt creates here. exec() below returns only after the menu has
    // closed, so it lives as long as it is needed.
    std::unique_ptr<QMenu> menu(createStandardContextMenu(event->pos()));
    // The entry acts on the place that was clicked, while F12 acts on the caret.
    const int position = cursorForPosition(event->pos()).position();
    menu->addSeparator();
    // Text after the tab appears in the menu's shortcut column but registers no shortcut; the keys
    // themselves are handled in keyPressEvent.
    QAction* definition =
        menu->addAction(tr("Go to Definition\tF12"), this, [this, position] { GoToDefinition(position); });
    definition->setEnabled(isEnabled());
    menu->addAction(tr("Go Back\tAlt+Left"), this, &CInputWindow::GoBack)
        ->setEnabled(isEnabled() && !m_navigationBack.isEmpty());
    menu->addAction(tr("Go to Line...\tCtrl+G"), this, &CInputWindow::GoToLinePrompt)->setEnabled(isEnabled());
    menu->addAction(tr("Comment/Uncomment Lines\tCtrl+/"), this, &CInputWindow::ToggleLineComments)
        ->setEnabled(isEnabled() && !isReadOnly());
    menu->exec(event->globalPos());
}

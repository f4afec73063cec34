// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/input_window.h"
#include "editor/lambda_highlighter.h"

#include "core/file_access.h"
#include "core/run_console.h"
#include "editor/definition_scan.h"
#include "editor/editor_host.h"
#include "platform/message_box.h"
#include "platform/settings_store.h"
#include "resources/resource_ids.h"
#include "resources/strings.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QSaveFile>
#include <QTextBlock>
#include <algorithm>
#include <cerrno>
#include <new>

namespace {

// The message pane's text while no view has a message of its own.
QString idleMessage() { return qel::res::loadString(qel::res::IDS_IDLE_MESSAGE); }

// The system error of the last failed step, or one that fits the file's
// error when the system left none.
int lastSystemError(const QFileDevice& file) {
    if (errno != 0)
        return errno;
    return file.error() == QFileDevice::PermissionsError ? EACCES : EIO;
}

// Writes `bytes` to a new file beside `path` and renames it over `path`;
// never writes into `path` itself.  0 on success, else the system error.
int writeBesideAndReplace(const QString& path, const QByteArray& bytes) {
    const QFileInfo info(path);
    if (info.exists() && !info.isWritable())
        return EACCES;
    if (const int error = qel::files::writeProtection(QFile::encodeName(path).toStdString()); error != 0)
        return error;
    QSaveFile file(path);
    file.setDirectWriteFallback(false);
    errno = 0;
    // Unbuffered, so that a write that fails is seen here and not lost in
    // the flush at commit, which would then put a cut-off file in place.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return lastSystemError(file);
    errno = 0;
    if (file.write(bytes) != bytes.size()) {
        const int error = lastSystemError(file);
        file.cancelWriting();
        return error;
    }
    errno = 0;
    return file.commit() ? 0 : lastSystemError(file);
}

}  // namespace

CInputWindow::CInputWindow(QWidget* parent) : QPlainTextEdit(parent) {
    setAccessibleName(QStringLiteral("Editor"));
    setUpLook();
    setUpLanguage();
    setEnabled(false);
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, &CInputWindow::onCaretMoved);
    connect(this, &QPlainTextEdit::selectionChanged, this, &CInputWindow::onCaretMoved);
    // A text replaced while another view has the focus (a load, or a file cut
    // from the tree) leaves the panes to that view.
    connect(this, &QPlainTextEdit::textChanged, this, &CInputWindow::onCaretMoved);
    watchCommandState();
    connect(document(), &QTextDocument::modificationChanged, this, &CInputWindow::followUnsavedText);
    m_focusWatch =
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { OnFocusChanged(now); });
}

CInputWindow::~CInputWindow() {
    // The widget's own teardown moves the focus; this part is gone by then.
    disconnect(m_focusWatch);
    // Whatever took the window away without asking first, the text typed
    // goes to its file; there is nobody left to tell of a failure.
    if (document()->isModified() && !m_strFilePath.isEmpty())
        writeBesideAndReplace(m_strFilePath, qel::encodeText(EditorText(), m_fileFormat));
    // A window that closes while its editor has the focus gets no focus-out
    // event, so the caret's pane is cleared here instead.
    if (m_bTrackCaret && m_pHost) {
        m_pHost->SetLineColumnPaneText(QStringLiteral(" "));
        m_pHost->SetMessagePaneText(idleMessage());
    }
}

void CInputWindow::writeConsole(const QString& line) {
    if (!m_pHost)
        return;
    if (qel::RunConsole* console = m_pHost->GetEditorConsole())
        console->consolePrintf(line.toStdString());
}

void CInputWindow::showEmptyDisabled() {
    m_bMarkSettling = true;
    setPlainText(QString());
    document()->setModified(false);
    m_bMarkSettling = false;
    setSaveFailed(false);
    setEnabled(false);
}

void CInputWindow::setSaveFailed(bool failed) {
    m_bSaveFailed = failed;
    if (!failed)
        m_nSaveError = 0;
    followUnsavedText();
}

void CInputWindow::followUnsavedText() {
    if (m_bMarkSettling || HasUnsavedText() == m_bUnsavedShown)
        return;
    m_bUnsavedShown = !m_bUnsavedShown;
    emit unsavedTextChanged(m_bUnsavedShown);
}

QString CInputWindow::EditorText() const {
    QString text = document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return text;
}

bool CInputWindow::readWholeFile(const QString& path, QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        writeConsole(QStringLiteral("File (%1) in use or not available.\n").arg(path));
        showEmptyDisabled();
        if (m_pHost)
            m_pHost->SetCaption(QString());
        return false;
    }
    // A short read or exhausted memory keeps what the editor shows now.
    bool complete = false;
    try {
        const qint64 expected = file.size();
        bytes = file.readAll();
        complete = file.error() == QFileDevice::NoError && (file.isSequential() || bytes.size() >= expected);
    } catch (const std::bad_alloc&) {
        complete = false;
    }
    if (!complete) {
        writeConsole(QStringLiteral("Can't show file.\n"));
        return false;
    }
    return true;
}

void CInputWindow::LoadFile(const QString& path) {
    // Text whose save failed is not given up for another file unasked.
    if (!WriteBackBeforeClosing())
        return;
    QByteArray bytes;
    if (!readWholeFile(path, bytes))
        return;
    qel::DecodedText decoded = qel::decodeBytes(bytes);
    bytes.clear();
    m_fileFormat = decoded.format;
    if (m_pHighlighter)
        m_pHighlighter->SetTestFile(QFileInfo(path).suffix() == QLatin1String("lct"));
    m_bMarkSettling = true;
    setPlainText(decoded.text);
    document()->setModified(false);
    m_bMarkSettling = false;
    setSaveFailed(false);
    moveCursor(QTextCursor::Start);
    ensureCursorVisible();
    setFilePath(path);
    setEnabled(true);
    // The installed library is the program's, not the user's to change.
    setReadOnly(IsInstalledLibrary(path));

    if (!m_pHost)
        return;
    const QString caption = QStringLiteral(" - ") + path +
                            (isReadOnly() ? QStringLiteral(" (read-only: the installed library)") : QString());
    m_pHost->SetCaption(caption);
    qel::settings::writeString(std::string(qel::settings::kProjects) + m_pHost->GetWorkspaceKey().toStdString(),
                               qel::settings::AutoLoadFileName, path.toStdString());
    ScanDefinitions();
    m_pHost->SetCaption(caption);
}

bool CInputWindow::SaveFile(bool retryFailed) {
    if (!document()->isModified() && !(retryFailed && m_bSaveFailed))
        return !m_bSaveFailed;
    return writeText();
}

// The mark is cleared even when the write fails: the failure is reported
// once, and the text is saved again after its next change.  That it still
// lacks its file is kept apart, unseen by the mark.
bool CInputWindow::writeText() {
    m_bMarkSettling = true;
    document()->setModified(false);
    int error = 0;
    bool written = false;
    if (m_strFilePath.isEmpty()) {
        writeConsole(QStringLiteral("Can't save file.\n"));
    } else {
        // Written beside the file and renamed over it, so that a failed write
        // leaves the old file whole.  Where that cannot be done (a folder
        // that takes no new file) the save is refused rather than written in
        // place.
        error = writeBesideAndReplace(m_strFilePath, qel::encodeText(EditorText(), m_fileFormat));
        if (error != 0) {
            errno = error;
            if (m_pHost)
                m_pHost->ShowLastError();
            writeConsole(QStringLiteral("Can't save file.\n"));
        }
        written = error == 0;
    }
    m_bMarkSettling = false;
    setSaveFailed(!written);
    m_nSaveError = error;
    return written;
}

bool CInputWindow::WriteBackBeforeClosing() {
    if (!HasUnsavedText())
        return true;
    ScanDefinitions();
    for (;;) {
        if (writeText())
            return true;
        qel::Message message;
        const QString name = m_strFilePath.isEmpty() ? QStringLiteral("The text") : m_strFilePath;
        message.text = m_nSaveError != 0
                           ? QStringLiteral("%1 could not be saved: %2.").arg(name, qel::systemErrorText(m_nSaveError))
                           : QStringLiteral("%1 could not be saved.").arg(name);
        message.text += QStringLiteral(
            "\n\nRetry saves it again, Discard drops your changes, Cancel takes you back to the editor.");
        message.icon = qel::MessageIcon::Warning;
        message.buttons = qel::MessageButtons::RetryDiscardCancel;
        switch (qel::showMessage(message, this)) {
        case qel::MessageResult::Retry: continue;
        case qel::MessageResult::Discard: setSaveFailed(false); return true;
        default: return false;
        }
    }
}

void CInputWindow::ScanDefinitions() {
    if (!m_pHost)
        return;
    const std::optional<QString> selected = m_pHost->GetSelectedEntryPath();
    if (!selected || *selected != m_strFilePath)
        return;
    m_pHost->UpdateDefinitions(qel::scanDefinitionNames(EditorText()));
}

bool CInputWindow::FindDefinition(const QString& name) {
    QTextCursor cursor = textCursor();
    cursor.movePosition(QTextCursor::Start);
    if (const std::optional<qsizetype> at = qel::findDefinitionName(EditorText(), name)) {
        cursor.setPosition(int(*at));
        cursor.setPosition(int(*at + name.size()), QTextCursor::KeepAnchor);
    }
    setTextCursor(cursor);
    ensureCursorVisible();
    setFocus(Qt::OtherFocusReason);
    if (m_pHost)
        m_pHost->ActivateEditorPane();
    UpdateLineColumn();
    return true;
}

void CInputWindow::GotoLineColumn(int line, int column) {
    QTextCursor cursor = textCursor();
    const QTextBlock block = line >= 1 ? document()->findBlockByNumber(line - 1) : cursor.block();
    if (!block.isValid()) {
        cursor.movePosition(QTextCursor::End);
    } else if (column < 1) {
        cursor.clearSelection();
    } else {
        const int length = block.length() - 1;
        cursor.setPosition(length < column - 1 ? block.position() : block.position() + column - 1);
    }
    setTextCursor(cursor);
    ensureCursorVisible();
    setFocus(Qt::OtherFocusReason);
    if (m_pHost)
        m_pHost->ActivateEditorPane();
    UpdateLineColumn();
}

bool CInputWindow::IsInstalledLibrary(const QString& path) const {
    const QString file = QFileInfo(path).canonicalFilePath();
    if (file.isEmpty())
        return false;
    const std::vector<std::filesystem::path> dirs =
        m_pHost ? m_pHost->StandardLibraryDirs() : std::vector<std::filesystem::path>{};
    return std::any_of(dirs.begin(), dirs.end(), [&file](const std::filesystem::path& dir) {
        const QString folder = QDir(QString::fromStdString(dir.string())).canonicalPath();
        return !folder.isEmpty() && file.startsWith(folder + QLatin1Char('/'));
    });
}

bool CInputWindow::CloseFile(const QString& path) {
    if (path == m_strFilePath) {
        setFilePath(QString());
        showEmptyDisabled();
    }
    return true;
}

void CInputWindow::setFilePath(const QString& path) {
    if (path == m_strFilePath)
        return;
    m_strFilePath = path;
    emit fileChanged(path);
}

// The commands' state follows the text widget's own signals.
void CInputWindow::watchCommandState() {
    connect(this, &QPlainTextEdit::copyAvailable, this, &CInputWindow::commandStateChanged);
    connect(this, &QPlainTextEdit::undoAvailable, this, &CInputWindow::commandStateChanged);
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (document()->isEmpty() == m_bWasEmpty)
            return;
        m_bWasEmpty = !m_bWasEmpty;
        emit commandStateChanged();
    });
}

int CInputWindow::CaretLine() const { return textCursor().blockNumber() + 1; }

int CInputWindow::CaretColumn() const { return textCursor().positionInBlock() + 1; }

QString CInputWindow::LineColumnText() const {
    return QStringLiteral(" Ln %1, Col %2 ").arg(CaretLine()).arg(CaretColumn());
}

void CInputWindow::UpdateLineColumn() {
    if (!isEnabled() || !m_pHost)
        return;
    m_pHost->SetLineColumnPaneText(LineColumnText());
    // A live mark under the caret says what is wrong there.
    QString message = m_strStatusText.isEmpty() ? markMessageAtCaret() : m_strStatusText;
    m_pHost->SetMessagePaneText(message.isEmpty() ? idleMessage() : message);
}

void CInputWindow::onCaretMoved() {
    if (m_bTrackCaret)
        UpdateLineColumn();
}

void CInputWindow::OnCompilerDone() {
    if (!m_strFilePath.isEmpty() && m_strFilePath.indexOf(QStringLiteral(".vrk"), 1) >= 0)
        LoadFile(m_strFilePath);
    if (m_bTrackCaret)
        UpdateLineColumn();
}

void CInputWindow::OnActivated() {
    m_bTrackCaret = true;
    if (m_pHost)
        m_pHost->OnViewActivated(qel::ViewKind::Editor);
    ScanDefinitions();
}

void CInputWindow::focusInEvent(QFocusEvent* event) {
    QPlainTextEdit::focusInEvent(event);
    if (m_pHost)
        m_pHost->OnViewActivated(qel::ViewKind::Editor);
    m_bTrackCaret = true;
    UpdateLineColumn();
}

void CInputWindow::focusOutEvent(QFocusEvent* event) {
    QPlainTextEdit::focusOutEvent(event);
    // A context menu or other popup keeps the editor in charge, and so does
    // the menu bar (opened with the keyboard, or left with Escape) until the
    // keyboard goes on from there to somewhere else.
    if (event->reason() == Qt::PopupFocusReason)
        return;
    if (event->reason() == Qt::MenuBarFocusReason) {
        m_bFocusWithMenuBar = true;
        return;
    }
    LeaveFocus();
}

void CInputWindow::OnFocusChanged(QWidget* now) {
    if (!m_bFocusWithMenuBar || qobject_cast<QMenuBar*>(now) || qobject_cast<QMenu*>(now))
        return;
    m_bFocusWithMenuBar = false;
    if (now != this)
        LeaveFocus();
}

void CInputWindow::LeaveFocus() {
    m_bTrackCaret = false;
    ScanDefinitions();
    SaveFile();
    m_strStatusText.clear();
    if (m_pHost) {
        m_pHost->SetLineColumnPaneText(QStringLiteral(" "));
        m_pHost->SetMessagePaneText(idleMessage());
    }
}

void CInputWindow::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && event->modifiers() == Qt::ControlModifier && isEnabled()) {
        GoToDefinition(cursorForPosition(event->position().toPoint()).position());
        m_bTrackCaret = true;
        return;
    }
    QPlainTextEdit::mousePressEvent(event);
    m_bTrackCaret = true;
    UpdateLineColumn();
}

void CInputWindow::keyReleaseEvent(QKeyEvent* event) {
    QPlainTextEdit::keyReleaseEvent(event);
    UpdateLineColumn();
}

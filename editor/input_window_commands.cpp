// SPDX-License-Identifier: GPL-3.0-or-later
// The editor's commands: save, the edit commands, find and replace, print
// and print preview, with their enabled states.

#include "editor/editor_host.h"
#include "editor/input_window.h"
#include "editor/print_layout.h"
#include "platform/message_box.h"

#include <QGuiApplication>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QScreen>
#include <QTextBlock>
#include <memory>

namespace {

// Wait cursor while a long text is paginated, counted with every other wait
// cursor of the program.
class WaitCursor {
public:
    explicit WaitCursor(qel::EditorHost* host) : m_pHost(host) {
        if (m_pHost)
            m_pHost->DoWaitCursor(1);
    }
    ~WaitCursor() {
        if (m_pHost)
            m_pHost->DoWaitCursor(-1);
    }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    qel::EditorHost* m_pHost;
};

// The application's printer, which Print Setup changes; a printer of its own
// for an editor without an application.
class PrinterInUse {
public:
    explicit PrinterInUse(qel::EditorHost* host) {
        if (host)
            m_pShared = host->Printer();
        if (!m_pShared)
            m_pOwn = std::make_unique<QPrinter>(QPrinter::HighResolution);
    }
    QPrinter* get() const { return m_pShared ? m_pShared : m_pOwn.get(); }

private:
    QPrinter* m_pShared = nullptr;
    std::unique_ptr<QPrinter> m_pOwn;
};

// The preview's page count as the application keeps it: 2 shows facing
// pages, anything else one page.
QPrintPreviewWidget::ViewMode previewMode(int pages) {
    return pages == 2 ? QPrintPreviewWidget::FacingPagesView : QPrintPreviewWidget::SinglePageView;
}

}  // namespace

CInputWindow::CommandState CInputWindow::Commands() const {
    const bool enabled = isEnabled();
    const bool selection = enabled && textCursor().hasSelection();
    const bool anyText = enabled && !document()->isEmpty();
    // A file shown read-only offers no command that changes it.
    const bool editable = enabled && !isReadOnly();
    CommandState state;
    state.copy = selection;
    state.cut = state.deleteSelection = selection && editable;
    state.paste = editable;
    state.undo = editable && document()->isUndoAvailable();
    state.find = state.selectAll = anyText;
    state.replace = anyText && editable;
    state.findNext = anyText && !m_lastSearch.text.isEmpty();
    state.save = state.print = state.printPreview = true;
    return state;
}

void CInputWindow::DeleteSelection() { textCursor().removeSelectedText(); }
void CInputWindow::OpenFind() { openFindDialog(false); }
void CInputWindow::OpenReplace() { openFindDialog(true); }

void CInputWindow::openFindDialog(bool replaceMode) {
    if (!m_pFindDialog) {
        m_pFindDialog = new qel::FindDialog(this);
        connect(m_pFindDialog, &qel::FindDialog::findNextRequested, this, [this] {
            rememberSearch();
            findText(m_lastSearch, true);
        });
        connect(m_pFindDialog, &qel::FindDialog::replaceRequested, this, &CInputWindow::replaceOnce);
        connect(m_pFindDialog, &qel::FindDialog::replaceAllRequested, this, &CInputWindow::replaceAll);
    }
    // A selection within one line is what the user most likely looks for.
    QString text = textCursor().selectedText();
    if (text.isEmpty() || text.contains(QChar::ParagraphSeparator))
        text = m_lastSearch.text;
    m_pFindDialog->open(replaceMode, text);
}

// The dialog's search becomes the one Find Next repeats.
void CInputWindow::rememberSearch() {
    m_lastSearch = m_pFindDialog->request();
    emit commandStateChanged();
}

void CInputWindow::FindNext() {
    if (m_lastSearch.text.isEmpty())
        openFindDialog(false);
    else
        findText(m_lastSearch, true);
}

bool CInputWindow::findText(const qel::SearchRequest& request, bool reportMissing) {
    if (request.text.isEmpty())
        return false;
    QTextCursor found = document()->find(request.text, textCursor(), request.flags());
    if (found.isNull()) {  // go round once from the other end
        QTextCursor edge(document());
        edge.movePosition(request.backwards ? QTextCursor::End : QTextCursor::Start);
        found = document()->find(request.text, edge, request.flags());
    }
    if (found.isNull()) {
        if (reportMissing)
            qel::showMessage(tr("Cannot find \"%1\".").arg(request.text), qel::MessageIcon::Information);
        return false;
    }
    setTextCursor(found);
    ensureCursorVisible();
    return true;
}

void CInputWindow::replaceOnce() {
    rememberSearch();
    const Qt::CaseSensitivity sensitivity = m_lastSearch.matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    QTextCursor cursor = textCursor();
    if (cursor.hasSelection() && cursor.selectedText().compare(m_lastSearch.text, sensitivity) == 0)
        cursor.insertText(m_pFindDialog->replacement());
    setTextCursor(cursor);
    findText(m_lastSearch, true);
}

void CInputWindow::replaceAll() {
    rememberSearch();
    const QString replacement = m_pFindDialog->replacement();
    QTextCursor edit(document());
    edit.beginEditBlock();  // one undo step for all replacements
    QTextCursor found(document());
    int count = 0;
    while (!(found = document()->find(m_lastSearch.text, found, m_lastSearch.flags())).isNull()) {
        found.insertText(replacement);
        ++count;
    }
    edit.endEditBlock();
    if (count == 0)
        qel::showMessage(tr("Cannot find \"%1\".").arg(m_lastSearch.text), qel::MessageIcon::Information);
}

// The header names the file that is printed; the workspace names it only
// while the editor shows none.
QString CInputWindow::PrintHeader() const {
    QString name = m_strFilePath;
    if (name.isEmpty() && m_pHost) {
        name = m_pHost->GetDocumentPath();
        if (name.isEmpty())
            name = m_pHost->GetWorkspaceKey();
    }
    return QStringLiteral("QEL: ") + name;
}

void CInputWindow::PrintFile() {
    const PrinterInUse inUse(m_pHost);
    QPrinter& printer = *inUse.get();
    QPrintDialog dialog(&printer, this);
    {
        const qel::PrintLayout layout(*document(), font(), &printer, PrintHeader(),
                                      QString::fromLatin1(qel::kPrintFooter));
        dialog.setMinMax(1, layout.pageCount());
    }
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The dialog may have changed the paper, so the pages are laid out anew.
    const qel::PrintLayout layout(*document(), font(), &printer, PrintHeader(), QString::fromLatin1(qel::kPrintFooter));
    if (!layout.print(printer.fromPage(), printer.toPage()))
        qel::showMessage(tr("The text could not be printed."), qel::MessageIcon::Error);
}

void CInputWindow::PreviewFile() {
    const PrinterInUse inUse(m_pHost);
    QPrintPreviewDialog preview(inUse.get(), this);
    preview.setWindowTitle(tr("Print Preview"));
    auto* pages = preview.findChild<QPrintPreviewWidget*>();
    const QPrintPreviewWidget::ViewMode shownMode = previewMode(m_pHost ? m_pHost->PreviewPages() : 0);
    if (pages)
        pages->setViewMode(shownMode);
    bool firstPaint = true;
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [&](QPrinter* target) {
        WaitCursor wait(m_pHost);
        const qel::PrintLayout layout(*document(), font(), target, PrintHeader(),
                                      QString::fromLatin1(qel::kPrintFooter));
        layout.print();
        if (firstPaint && pages) {
            // The preview opens on the page that holds the selection's start.
            firstPaint = false;
            const int page = layout.pageOfPosition(textCursor().selectionStart());
            // The dialog refreshes its page number only when told that the preview changed.
            QMetaObject::invokeMethod(
                pages,
                [pages, page] {
                    pages->setCurrentPage(page);
                    emit pages->previewChanged();
                },
                Qt::QueuedConnection);
        }
    });
    // A tall page view, but never more than the screen can show.
    QSize size(900, 1000);
    if (const QScreen* shown = screen())
        size = size.boundedTo(shown->availableGeometry().size() * 9 / 10);
    preview.resize(size);
    preview.exec();
    // The page count the user switched to is kept for the next preview (and
    // stored at exit).
    if (m_pHost && pages && pages->viewMode() != shownMode)
        m_pHost->SetPreviewPages(pages->viewMode() == QPrintPreviewWidget::FacingPagesView ? 2 : 1);
}

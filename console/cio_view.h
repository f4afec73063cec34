// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The console window of a workspace: the read-only pane below the editor that
// shows the compiler's messages and everything a run prints.
//
// Threads.  The window itself is only touched on the user-interface thread.
// Every other thread writes through a qel::ConsoleRef taken with Handle() and
// kept for as long as the thread runs (an interpreter run, a compiler runner
// keep it by value; the workspace hands out copies).  A write changes the text
// store under the console's one lock and posts the window one coalesced
// refresh, at most one per frame however fast the writer is.  The writer never
// waits for the window, so a worker thread needs no message pumping.  A write
// on the user-interface thread is just as short and pumps no events either:
// re-entering the event loop inside a command could close the very workspace
// that is writing; its refresh runs as soon as the command returns.  Once the
// window is destroyed, writes through any ConsoleRef are dropped.

#include "console/console_channel.h"
#include "console/jump_message.h"
#include "core/view_kind.h"

#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QFont>
#include <QTimer>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CIoView;
class QPainter;

namespace qel {

// What the console asks of its workspace, given with SetWorkspace.  All calls
// come on the user-interface thread.
class ConsoleWorkspace {
public:
    virtual ~ConsoleWorkspace() = default;
    // The console got the focus (ViewKind::Console).
    virtual void OnViewActivated(ViewKind view) = 0;
    // A double-clicked message named a file: load it (no tree item).
    virtual void ShowFileInEditor(const QString& path) = 0;
    // The editor's status text becomes the message's file name, even when
    // that is empty.
    virtual void SetEditorStatusText(const QString& text) = 0;
    // Every editor view moves its caret to the position and takes the focus.
    virtual void GoToPosition(int line, int column) = 0;
    // The console is being destroyed: drop every pointer to it.
    virtual void ConsoleDestroyed(CIoView* console) = 0;
};

}  // namespace qel

class CIoView final : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr int kDefaultPreferredHeight = 140;

    // Shows the "ERROR" box and rethrows when the text storage cannot be had.
    explicit CIoView(QWidget* parent = nullptr);
    ~CIoView() override;

    // The handle for threads and for anyone who may outlive the window.
    qel::ConsoleRef Handle() const { return qel::ConsoleRef(channel); }
    const std::shared_ptr<qel::ConsoleChannel>& Channel() const { return channel; }

    // The console's operations for callers on the user-interface thread.
    int WriteString(std::string_view text) { return channel->WriteString(text); }
    int ConsolePrintf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void Clear() { channel->Clear(); }
    void OpenOutputFile(const std::string& path) { channel->OpenOutputFile(path); }
    void CloseOutputFile() { channel->CloseOutputFile(); }

    void SetWorkspace(qel::ConsoleWorkspace* workspace) { m_pWorkspace = workspace; }

    // The height the child frame gives the console pane: a third of the
    // height of the area that holds the workspace windows, plus 60; 140 until
    // the console has been placed in that area.
    int PreferredHeight() const;
    QSize sizeHint() const override;

    int CharWidth() const { return charWidth; }
    int LineHeight() const { return lineHeight; }
    // Where the text starts inside the viewport.
    static constexpr int kLeftMargin = 6;
    static constexpr int kTopMargin = 3;

    // The selected text, lines joined by "\n"; empty without a selection.
    std::string SelectedText() const;
    bool HasSelection() const;
    // Copy puts the selection on the clipboard; Select All selects the whole
    // text.  The console offers no other edit command.
    void CopySelection() const;
    void SelectAll();
    // Colours of the text by its kind.
    static QColor ErrorColour();
    static QColor WarningColour();

    // The tooltip of a line (a wrapped line whole), such as a result's
    // decoded value, told the few lines after it (each cut short) to see
    // how the run ended; an empty text shows none.  One for every console.
    using LineToolTip = std::function<QString(const std::string& line, const std::vector<std::string>& after)>;
    static void SetLineToolTip(LineToolTip tip);
    static constexpr std::size_t kLinesAfter = 8;
    static constexpr std::size_t kLineAfterBytes = 256;
    // The whole line shown in `row`, wrapped parts on the screen joined, and
    // when asked the kLinesAfter whole lines that follow it.
    bool WholeLineAtRow(int row, std::string& line, std::vector<std::string>* after = nullptr) const;

    // Where a double-click on a line that other output than the compiler's
    // names a place jumps to: given the whole lines from the first stored
    // one down to the clicked one (its wrapped parts up to the clicked row),
    // the place, or nothing.  Asked before the line is read as a compiler
    // message.  One for every console.
    using LineJump = std::function<std::optional<qel::JumpMessage>(const std::vector<std::string>& lines)>;
    static void SetLineJump(LineJump jump);

signals:
    // The selection may have changed (what Copy offers follows it).
    void selectionChanged();

protected:
    bool viewportEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    static std::shared_ptr<qel::ConsoleChannel> MakeChannel();
    void RequestRefresh();
    void OnRefreshRequested();
    void Refresh();
    void SyncScrollBars();
    void OnScrollAction(qel::ScrollAxis axis, int action);
    void JumpToMessage(int y);
    // A position in the text: line from the first stored line, column from
    // the line's start.
    struct TextPoint {
        int line = 0;
        int column = 0;
        bool operator==(const TextPoint&) const = default;
        auto operator<=>(const TextPoint&) const = default;
    };
    TextPoint PointAt(QPoint viewportPos) const;
    void PaintSelection(QPainter& painter, int topLine, int firstColumn, const std::vector<std::string>& lines) const;
    bool MeasurePreferredHeight() const;

    std::shared_ptr<qel::ConsoleChannel> channel;
    qel::ConsoleWorkspace* m_pWorkspace = nullptr;

    QFont consoleFont;
    int charWidth = 8;
    int lineHeight = 16;
    mutable int preferredHeight = kDefaultPreferredHeight;
    mutable bool measuredPreferredHeight = false;

    // Set by a writer when it posts a refresh, cleared when the refresh runs.
    std::atomic<bool> refreshPending{false};
    QTimer refreshTimer;
    QElapsedTimer sinceRefresh;

    // The mouse selection, from where the button went down to where it is.
    TextPoint selectionAnchor;
    TextPoint selectionEnd;
    bool selecting = false;

    // The line a double-click picked, drawn highlighted until the text changes.
    int highlightedLine = -1;
    std::uint64_t highlightChange = 0;
};

// SPDX-License-Identifier: GPL-3.0-or-later
#include "console/console_text.h"

#include <algorithm>
#include <cstring>

namespace qel {

// Keeps console output in one flat buffer of lines separated by zero bytes and tracks which part
// is in view. A write goes raw to the output file, then through MakeRoom(), PutChars(), which
// interprets control characters, and ShowEnd(), which moves the view. lineCount counts the stored
// line breaks, so it is also the index of the unfinished last line. topLine and topLineStart name
// the same line by index and by offset and must change together. Nothing here locks, so callers
// must serialise their calls.
void Invalidation::merge(const Invalidation& other) {
    whole = whole || other.whole;
    lastRow = std::max(lastRow, other.lastRow);
}

// The extra byte holds the zero in front of the text, where backward searches stop. A request
// below kMinimumCapacity is raised to it.
ConsoleText::ConsoleText(std::uint32_t requested)
    : buffer(static_cast<std::size_t>(std::max(requested, kMinimumCapacity)) + 1, '\0'),
      capacity(std::max(requested, kMinimumCapacity)) {}

ConsoleText::~ConsoleText() = default;

int ConsoleText::WriteString(std::string_view text) {
    if (!active)
        return 0;
    outputFile.write(text);
    AppendText(text.data(), text.size());
    return 0;
}

int ConsoleText::ConsolePrintf(std::string_view text) {
    // Tested before active, so an overlong text reaches neither file nor buffer, while an inactive
    // console still reports the length.
    if (text.size() >= capacity)
        return -1;
    if (active) {
        outputFile.write(text);
        AppendText(text.data(), text.size());
    }
    return static_cast<int>(text.size());
}

void ConsoleText::Clear() {
    std::fill(buffer.begin(), buffer.end(), '\0');
    textLength = lineCount = column = eraseLimit = 0;
    topLine = firstColumn = 0;
    topLineStart = 0;
    viewNeedsRecompute = false;
    ++changeCount;
    if (active)
        Invalidate({true, -1});
}

void ConsoleText::OpenOutputFile(const std::string& path) { outputFile.open(path); }

void ConsoleText::CloseOutputFile() { outputFile.close(); }

void ConsoleText::AppendText(const char* text, std::size_t n) {
    MakeRoom(n);
    PutChars(text, n);
    ShowEnd();
}

// Old text goes in chunks, at a line boundary, so that the move of what is
// kept happens rarely.  The check counts one tab's expansion; PutChars guards
// every further byte.
void ConsoleText::MakeRoom(std::size_t n) {
    const auto needed = static_cast<std::uint64_t>(tabWidth) + n + static_cast<std::uint64_t>(textLength);
    if (needed < capacity)
        return;
    const std::size_t chunk = static_cast<std::size_t>(discardChunk);
    // At least n + 1 bytes go, rounded up to whole chunks: with a chunk of 1000, n = 2500 gives
    // 2501 and then 3000. Discard() accepts a cut beyond the text.
    std::size_t cut = std::max(n + 1, chunk);
    if (cut % chunk != 0)
        cut += chunk - cut % chunk;
    Discard(cut);
}

void ConsoleText::Discard(std::size_t cut) {
    const auto length = static_cast<std::size_t>(textLength);
    std::size_t kept = cut;
    if (kept < length) {
        // Moves the cut to just behind the next line break, so that the kept text starts with a
        // line's beginning. Without a further break everything goes, the unfinished line included.
        const void* nul = std::memchr(data() + kept, '\0', length - kept);
        kept = nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - data()) + 1 : length;
    }
    // The first line says that text was dropped: what is left must not
    // pass for the whole output.  It replaces an earlier such line.
    const std::string notice = DroppedNotice();
    const std::size_t head = notice.size() + 1;
    if (kept >= length) {
        std::memcpy(data(), notice.c_str(), head);
        textLength = eraseLimit = static_cast<int>(head);
        lineCount = 1;
        column = 0;
        data()[textLength] = '\0';
    } else {
        // The + 1 takes the closing zero along. With length 5000, kept 2010 and the short notice,
        // whose head is 45 bytes, textLength becomes 3035.
        std::memmove(data() + head, data() + kept, length - kept + 1);
        std::memcpy(data(), notice.c_str(), head);
        textLength = static_cast<int>(length - kept + head);
        // The limit moves with the text but not below head, so Backspace() and Escape() cannot eat
        // into the notice. With the same numbers a limit of 4900 becomes 2935, and one of 1000
        // becomes 45.
        eraseLimit = std::max(static_cast<int>(head), eraseLimit - static_cast<int>(kept) + static_cast<int>(head));
        const char* begin = data();
        const char* end = begin + textLength;
        lineCount = static_cast<int>(std::count(begin, end, '\0'));
        column = textLength - static_cast<int>(StartOfCurrentLine());
    }
    // topLineStart still holds an offset from before the move; this makes ShowEnd() find it again
    // from the start of the text.
    viewNeedsRecompute = true;
    ++changeCount;
    Invalidate({true, -1});
}

std::string ConsoleText::DroppedNotice() const {
    std::string notice = "Earlier output was dropped from the console.";
    if (outputFile.isOpen()) {
        const std::string& path = outputFile.path();
        const std::string name = path.substr(path.find_last_of('/') + 1);
        const std::string named = "Earlier output was dropped here; " + name + " holds all of it.";
        // The notice is copied in without passing through PutPrintable(), so nothing would wrap
        // it; a long file name gets the general wording instead.
        notice = named.size() <= static_cast<std::size_t>(kWrapColumn)
                     ? named
                     : "Earlier output was dropped here; the output file holds all of it.";
    }
    return notice;
}

// Makes room for `bytes` more stored bytes plus the closing NUL, however the
// text expanded (several tabs, wraps), so that the storage is never overrun.
void ConsoleText::EnsureRoom(int bytes) {
    if (static_cast<std::int64_t>(textLength) + bytes > static_cast<std::int64_t>(capacity) - 1)
        Discard(static_cast<std::size_t>(discardChunk));
}

void ConsoleText::PutChars(const char* text, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        switch (c) {
        case 7: ++bells; break;
        case 8: Backspace(); break;
        case 9: {
            // Gives 1 to tabWidth spaces: with tabWidth 8, column 5 gives 3 and column 8 gives 8.
            // Tabs are not wrapped, so column can pass kWrapColumn; the next printable character
            // then wraps.
            const int spaces = tabWidth - column % tabWidth;
            EnsureRoom(spaces);
            std::memset(data() + textLength, ' ', static_cast<std::size_t>(spaces));
            textLength += spaces;
            column += spaces;
            break;
        }
        case 10:
            EnsureRoom(1);
            data()[textLength++] = '\0';
            ++lineCount;
            column = 0;
            eraseLimit = textLength;
            break;
        case 27: Escape(); break;
        default:
            // Other bytes are dropped. A stored zero would read as a line break that lineCount
            // missed, the carriage return of a CR LF pair leaves no trace, and non-ASCII UTF-8
            // characters vanish whole.
            if (c >= 28 && c <= 127)
                PutPrintable(static_cast<char>(c));
            break;
        }
    }
    data()[textLength] = '\0';
    ++changeCount;
}

void ConsoleText::PutPrintable(char c) {
    // Wraps only when a further character arrives, so a line of exactly kWrapColumn characters
    // followed by a line feed makes no empty line. eraseLimit stays put, unlike after a line feed,
    // which is what lets erasing cross this break.
    if (column >= kWrapColumn) {
        EnsureRoom(2);
        data()[textLength++] = '\0';
        ++lineCount;
        column = 0;
    } else {
        EnsureRoom(1);
    }
    data()[textLength++] = c;
    ++column;
}

// Backspace and escape stop at the last line feed, but may reach back over a
// line break that wrapping inserted; the lines are then joined again.
void ConsoleText::Backspace() {
    if (textLength <= eraseLimit)
        return;
    --textLength;
    // eraseLimit lies behind the last line feed, so a zero here can only be a wrap break. The line
    // before it is current again and column must be recounted.
    if (data()[textLength] == '\0') {
        --lineCount;
        column = textLength - static_cast<int>(StartOfCurrentLine());
        Invalidate({true, -1});
    } else {
        --column;
    }
    data()[textLength] = '\0';
    AfterErase();
}

void ConsoleText::Escape() {
    if (textLength <= eraseLimit)
        return;
    const int breaks = static_cast<int>(std::count(data() + eraseLimit, data() + textLength, '\0'));
    textLength = eraseLimit;
    data()[textLength] = '\0';
    lineCount -= breaks;
    column = textLength - static_cast<int>(StartOfCurrentLine());
    // Without a break only the last row changes, and ShowEnd() reports that row at the end of the
    // write.
    if (breaks > 0)
        Invalidate({true, -1});
    AfterErase();
}

// Keeps the first visible line within the text after lines were erased.
void ConsoleText::AfterErase() {
    if (topLine <= lineCount)
        return;
    topLine = lineCount;
    topLineStart = StartOfCurrentLine();
    Invalidate({true, -1});
}

// Makes the current line visible by jumping, so that about three quarters
// of the window stay free for further output.
void ConsoleText::ShowEnd() {
    // With 20 rows and topLine 0, lineCount 21 triggers a jump to 21 - 5 = 16. The next comes at
    // lineCount 37, so the view does not move with each new line.
    if (viewNeedsRecompute || topLine + visibleRows < lineCount) {
        int newTop = lineCount - (visibleRows + 1) / 4;
        if (newTop <= 0)
            newTop = 0;
        // Going on from the known offset saves walking the whole text. After a discard that offset
        // is stale, so the walk starts at 0.
        if (!viewNeedsRecompute && newTop >= topLine)
            topLineStart = WalkLines(topLineStart, newTop - topLine);
        else
            topLineStart = WalkLines(0, newTop);
        topLine = newTop;
        viewNeedsRecompute = false;
        Invalidate({true, -1});
    } else {
        Invalidate({false, lineCount - topLine});
    }
}

std::size_t ConsoleText::WalkLines(std::size_t from, int lines) const {
    const auto length = static_cast<std::size_t>(textLength);
    std::size_t p = from;
    for (int i = 0; i < lines && p < length; ++i) {
        const void* nul = std::memchr(data() + p, '\0', length - p);
        if (!nul)
            return StartOfCurrentLine();
        p = static_cast<std::size_t>(static_cast<const char*>(nul) - data()) + 1;
    }
    return p;
}

// The zero byte in front of the text ends the walk at line 0.
std::size_t ConsoleText::WalkBack(std::size_t from, int lines) const {
    const char* p = data() + from;
    for (int i = 0; i < lines && p > data(); ++i) {
        // The walk must begin at a line's start, so this steps onto the break before it; the inner
        // loop then finds that line's start. In "ab", zero, "cd" a walk from 3 goes to 2 and ends
        // at 0.
        --p;
        while (p[-1] != '\0')
            --p;
    }
    return static_cast<std::size_t>(p - data());
}

std::size_t ConsoleText::StartOfCurrentLine() const {
    const char* p = data() + textLength;
    while (p > data() && p[-1] != '\0')
        --p;
    return static_cast<std::size_t>(p - data());
}

void ConsoleText::SetVisibleSize(int columns, int rows) {
    const bool firstRows = visibleRows == 0 && rows > 0;
    visibleColumns = std::max(0, columns);
    visibleRows = std::max(0, rows);
    // Text written before the window had a size was placed for a window of
    // no rows, which hides its last line; place it for the real window.
    if (firstRows && lineCount > 0) {
        topLine = 0;
        topLineStart = 0;
        viewNeedsRecompute = false;
        ShowEnd();
    }
}

int ConsoleText::Scroll(ScrollAxis axis, ScrollRequest request, int thumbPosition) {
    const bool vertical = axis == ScrollAxis::Vertical;
    const int old = vertical ? topLine : firstColumn;
    const int page = vertical ? VerticalPage() : HorizontalPage();
    const int end = vertical ? lineCount : kMaxFirstColumn;
    int value = old;
    switch (request) {
    case ScrollRequest::LineBack: value = old - 1; break;
    case ScrollRequest::LineForward: value = old + 1; break;
    case ScrollRequest::PageBack: value = old - page; break;
    case ScrollRequest::PageForward: value = old + page; break;
    case ScrollRequest::ThumbPosition:
    // Thumb positions count from 1, topLine and firstColumn from 0.
    case ScrollRequest::ThumbTrack: value = thumbPosition - 1; break;
    case ScrollRequest::ToStart: value = old - end; break;
    case ScrollRequest::ToEnd: value = old + end; break;
    case ScrollRequest::EndScroll: return 0;
    }
    value = std::clamp(value, 0, end);
    if (value == old)
        return 0;
    if (vertical) {
        topLineStart = value > old ? WalkLines(topLineStart, value - old) : WalkBack(topLineStart, old - value);
        topLine = value;
    } else {
        firstColumn = value;
    }
    Invalidate({true, -1});
    return old - value;
}

bool ConsoleText::HandleKey(NavigationKey key) {
    constexpr auto V = ScrollAxis::Vertical;
    constexpr auto H = ScrollAxis::Horizontal;
    switch (key) {
    case NavigationKey::PageUp: return Scroll(V, ScrollRequest::PageBack) != 0;
    case NavigationKey::PageDown: return Scroll(V, ScrollRequest::PageForward) != 0;
    case NavigationKey::End: {
        // The result is kept and joined last so that || cannot skip either scroll.
        const bool left = Scroll(H, ScrollRequest::ToStart) != 0;
        return (Scroll(V, ScrollRequest::ToEnd) != 0) || left;
    }
    case NavigationKey::Home: {
        const bool left = Scroll(H, ScrollRequest::ToStart) != 0;
        return (Scroll(V, ScrollRequest::ToStart) != 0) || left;
    }
    case NavigationKey::Left: return Scroll(H, ScrollRequest::LineBack) != 0;
    case NavigationKey::Up: return Scroll(V, ScrollRequest::LineBack) != 0;
    case NavigationKey::Right: return Scroll(H, ScrollRequest::LineForward) != 0;
    case NavigationKey::Down: return Scroll(V, ScrollRequest::LineForward) != 0;
    }
    return false;
}

// The ring keeps one slot free; a line feed may still overwrite that slot
// so that a full ring always ends with the line the user finished.
bool ConsoleText::StoreTypedChar(char c) {
    const int next = (typeAheadWrite + 1) % kTypeAheadSize;
    if (next == typeAheadRead) {
        if (c != '\n')
            return false;
        typeAhead[static_cast<std::size_t>(typeAheadWrite)] = c;
        return true;
    }
    typeAhead[static_cast<std::size_t>(typeAheadWrite)] = c;
    typeAheadWrite = next;
    return true;
}

bool ConsoleText::LineAtRow(int row, std::string& line) const {
    if (row < 0)
        return false;
    const std::vector<std::string_view> lines = VisibleLines(row + 1);
    if (static_cast<int>(lines.size()) <= row)
        return false;
    line.assign(lines.back());
    return true;
}

// The views point into the buffer, so they must be used before the next write or clear, under the
// same lock. Lines come whole, without regard to firstColumn, and a text ending in a line feed
// yields an empty last line.
std::vector<std::string_view> ConsoleText::VisibleLines(int rows) const {
    std::vector<std::string_view> lines;
    const auto length = static_cast<std::size_t>(textLength);
    std::size_t p = std::min(topLineStart, length);
    for (int row = 0; row < rows; ++row) {
        const void* nul = std::memchr(data() + p, '\0', length - p);
        const std::size_t end = nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - data()) : length;
        lines.emplace_back(data() + p, end - p);
        if (!nul)
            break;  // the current line was the last
        p = end + 1;
    }
    return lines;
}

// Hands over the pending repaint and resets it, so that a change is not reported twice.
Invalidation ConsoleText::TakeInvalidation() {
    Invalidation taken = pending;
    pending = {};
    return taken;
}

int ConsoleText::TakeBells() {
    const int taken = bells;
    bells = 0;
    return taken;
}

}  // namespace qel

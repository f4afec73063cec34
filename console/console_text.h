// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The console's text store: completed lines kept one after another in a fixed
// buffer, each ended by a NUL byte, the open current line last.  It also holds
// the view state (first visible line, horizontal offset, visible size), the
// type-ahead ring and the output file that receives a copy of all output.
//
// Plain C++ and not thread-safe: ConsoleChannel puts one lock around it, and
// the widget only reads it under that lock.

#include "console/output_file.h"
#include "core/run_console.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qel {

// A scroll-bar request, for either direction ("back" is up or left).
enum class ScrollRequest {
    LineBack,
    LineForward,
    PageBack,
    PageForward,
    ThumbPosition,
    ThumbTrack,
    ToStart,
    ToEnd,
    EndScroll,
};

enum class ScrollAxis { Vertical, Horizontal };

enum class NavigationKey { PageUp, PageDown, End, Home, Left, Up, Right, Down };

// What a change asks to be repainted.  Rows count from the first visible line.
struct Invalidation {
    bool whole = false;  // the whole window, background erased first
    int lastRow = -1;    // otherwise rows 0 ... lastRow, drawn over; none while -1

    bool empty() const { return !whole && lastRow < 0; }
    void merge(const Invalidation& other);
};

// A scroll bar's range; positions are always the value plus one.
struct ScrollRange {
    int minimum = 1;
    int maximum = 1;
    bool operator==(const ScrollRange&) const = default;
};

class ConsoleText {
public:
    static constexpr std::uint32_t kMinimumCapacity = 100000;
    static constexpr int kWrapColumn = kConsoleColumns;
    static constexpr int kMaxFirstColumn = 127;
    // The horizontal bar ends at 67 although the offset may reach 127.
    static constexpr int kHorizontalRangeEnd = 67;
    static constexpr int kTypeAheadSize = 512;
    static constexpr int kDefaultTabWidth = 8;
    static constexpr int kDiscardChunk = 50000;

    // Throws std::bad_alloc when the storage cannot be had.  A capacity below
    // the minimum is raised to it.
    explicit ConsoleText(std::uint32_t capacity = kMinimumCapacity);
    ConsoleText(const ConsoleText&) = delete;
    ConsoleText& operator=(const ConsoleText&) = delete;
    ~ConsoleText();

    // Output to an inactive console is dropped.
    bool IsActive() const { return active; }
    void SetActive(bool on) { active = on; }

    // Copies the text to the output file (while open) and appends it; does
    // nothing while inactive.  Returns 0.
    int WriteString(std::string_view text);
    // The write of an already formatted text: -1 and nothing written when the
    // text has `capacity` characters or more, else its length (also while
    // inactive, when nothing is written).
    int ConsolePrintf(std::string_view text);
    void Clear();
    // Truncates or creates the file; ignored while one is open.  A file that
    // cannot be opened is no error: output then goes to the console only.
    void OpenOutputFile(const std::string& path);
    void CloseOutputFile();
    bool HasOutputFile() const { return outputFile.isOpen(); }
    // Why the output file could not be opened or written; empty if it could.
    std::string TakeOutputFileError() { return outputFile.takeError(); }

    // Stores the bytes and then makes the current line visible.
    void AppendText(const char* text, std::size_t n);

    // The visible size in whole columns and rows; sets the page distances.
    void SetVisibleSize(int columns, int rows);
    // Applies one scroll request; returns old minus new value (0: unchanged).
    int Scroll(ScrollAxis axis, ScrollRequest request, int thumbPosition = 0);
    // Translates a navigation key into its scroll requests; true if anything
    // moved.
    bool HandleKey(NavigationKey key);
    // Stores a typed character in the ring; false when it was refused (the
    // caller beeps).
    bool StoreTypedChar(char c);

    // Text of the line shown in `row` (counted from the first visible line),
    // or false when the row lies below the stored text.
    bool LineAtRow(int row, std::string& line) const;
    // The lines from the first visible one, at most `rows` of them.
    std::vector<std::string_view> VisibleLines(int rows) const;

    // The pending repaint request, cleared by taking it.
    Invalidation TakeInvalidation();
    // Bells stored since the last call.
    int TakeBells();
    bool HasPendingChange() const { return !pending.empty() || bells > 0; }
    // Counts every change of the stored text.
    std::uint64_t ChangeCount() const { return changeCount; }

    std::uint32_t Capacity() const { return capacity; }
    int TextLength() const { return textLength; }
    int LineCount() const { return lineCount; }
    int Column() const { return column; }
    int EraseLimit() const { return eraseLimit; }
    int TopLine() const { return topLine; }
    int FirstColumn() const { return firstColumn; }
    int VisibleColumns() const { return visibleColumns; }
    int VisibleRows() const { return visibleRows; }
    // All stored bytes with their NULs; valid until the next change.
    std::string_view Bytes() const { return {data(), static_cast<std::size_t>(textLength)}; }

    ScrollRange VerticalRange() const { return {1, lineCount + 1}; }
    ScrollRange HorizontalRange() const { return {1, kHorizontalRangeEnd}; }
    int VerticalPosition() const { return topLine + 1; }
    int HorizontalPosition() const { return firstColumn + 1; }
    int VerticalPage() const { return visibleRows - 1; }
    int HorizontalPage() const { return visibleColumns / 2; }

    int TypeAheadWrite() const { return typeAheadWrite; }
    char TypeAheadAt(int index) const { return typeAhead[static_cast<std::size_t>(index)]; }

private:
    char* data() { return buffer.data() + 1; }
    const char* data() const { return buffer.data() + 1; }

    void MakeRoom(std::size_t n);
    void Discard(std::size_t cut);
    // The line that stands first once older text was dropped.
    std::string DroppedNotice() const;
    void EnsureRoom(int bytes);
    void PutChars(const char* text, std::size_t n);
    void PutPrintable(char c);
    void Backspace();
    void Escape();
    void AfterErase();
    void ShowEnd();
    std::size_t WalkLines(std::size_t from, int lines) const;
    std::size_t WalkBack(std::size_t from, int lines) const;
    std::size_t StartOfCurrentLine() const;
    void Invalidate(const Invalidation& what) { pending.merge(what); }

    std::vector<char> buffer;  // sentinel zero, then `capacity` bytes
    std::uint32_t capacity;
    int textLength = 0;
    int lineCount = 0;
    int column = 0;
    int eraseLimit = 0;
    int topLine = 0;
    std::size_t topLineStart = 0;
    bool viewNeedsRecompute = false;  // set when discarding moved the text
    int firstColumn = 0;
    int visibleColumns = 0;
    int visibleRows = 0;
    std::array<char, kTypeAheadSize> typeAhead{};
    int typeAheadWrite = 0;
    int typeAheadRead = 0;
    int tabWidth = kDefaultTabWidth;
    int discardChunk = kDiscardChunk;
    bool active = false;
    OutputFile outputFile;

    Invalidation pending;
    int bells = 0;
    std::uint64_t changeCount = 0;
};

}  // namespace qel

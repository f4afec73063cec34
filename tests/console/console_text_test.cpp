// SPDX-License-Identifier: GPL-3.0-or-later
#include "console/console_text.h"
#include "console/console_channel.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <iterator>
#include <string>

namespace {

using qel::ConsoleText;
using qel::Invalidation;
using qel::NavigationKey;
using qel::ScrollAxis;
using qel::ScrollRequest;

// Exercises the console's text storage directly, without a window: tests write strings, then
// compare the stored bytes, the counters and the view position. The fixture supplies an active
// console of 80 columns by 20 rows, and derived fixtures add a nearly full store or a folder for
// output files. Line, row and column numbers count from 0, while scroll bar positions count from
// 1. Taking the bells or the invalidation also resets it, so tests take what is pending before the
// step they want to observe.
class Console : public ::testing::Test {
protected:
    // Activation comes first because an inactive console drops what is written. Derived fixtures
    // can write in SetUp(), which runs after this constructor.
    Console() {
        text.SetActive(true);
        text.SetVisibleSize(80, 20);
    }
    void Write(std::string_view s) { text.WriteString(s); }
    // The lines as stored, the current one last.
    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        std::string_view bytes = text.Bytes();
        // Stored lines are separated by a zero byte. "abc" plus its break gives {"abc", ""}, and
        // empty storage gives one empty line, so the result has one entry more than there are
        // breaks.
        for (;;) {
            const std::size_t nul = bytes.find('\0');
            lines.emplace_back(bytes.substr(0, nul));
            if (nul == std::string_view::npos)
                return lines;
            bytes.remove_prefix(nul + 1);
        }
    }
    static std::string Label(int i) {
        std::string label = std::to_string(i);
        label.insert(label.begin(), 'L');
        return label;
    }
    // Lines "L0", "L1" ..., padded with dots to `width` characters.
    void WriteNumberedLines(int count, int width = 0) {
        for (int i = 0; i < count; ++i) {
            std::string line = Label(i);
            // Only short labels are padded, so a width below the label's length never cuts it.
            // Width 99 plus the break makes exactly 100 stored bytes.
            if (line.size() < static_cast<std::size_t>(width))
                line.resize(static_cast<std::size_t>(width), '.');
            line += '\n';
            Write(line);
        }
    }
    // An empty result means either that no line is visible or that the top line is empty.
    std::string FirstVisibleLine() const {
        const auto lines = text.VisibleLines(1);
        return lines.empty() ? std::string() : std::string(lines[0]);
    }
    ConsoleText text;
};

// Three characters and a one-byte break make 4. The erase limit moves there too, so the backspace
// that follows finds nothing it may remove.
TEST_F(Console, LineFeedEndsTheLineAndFixesTheEraseLimit) {
    Write("abc\n");
    EXPECT_EQ(text.LineCount(), 1);
    EXPECT_EQ(text.Column(), 0);
    EXPECT_EQ(text.TextLength(), 4);
    EXPECT_EQ(text.EraseLimit(), 4);
    Write("\b");
    EXPECT_EQ(text.TextLength(), 4);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"abc", ""}));
}

// 130 characters become 127 and 3. The limit stays at 0, which leaves the wrapped part open to
// erasing, unlike text ended by a line feed.
TEST_F(Console, LongLinesWrapAt127WithoutMovingTheEraseLimit) {
    Write(std::string(130, 'x'));
    EXPECT_EQ(Lines(), (std::vector<std::string>{std::string(127, 'x'), "xxx"}));
    EXPECT_EQ(text.LineCount(), 1);
    EXPECT_EQ(text.Column(), 3);
    EXPECT_EQ(text.EraseLimit(), 0);
}

// Stops lie 8 columns apart: from column 5 a tab adds 3 spaces, from 7 it adds 1, and from 0 or 8
// a full 8. The bar after the tab marks where the spaces end.
TEST_F(Console, TabsAdvanceToTheNextStop) {
    struct Case {
        std::string before;
        int spaces;
    };
    for (const Case& c : {Case{"", 8}, Case{"abcde", 3}, Case{"abcdefgh", 8}, Case{"abcdefg", 1}}) {
        text.Clear();
        Write(c.before + "\t|");
        EXPECT_EQ(Lines().back(), c.before + std::string(static_cast<std::size_t>(c.spaces), ' ') + "|")
            << "after " << c.before.size() << " characters";
    }
}

// Column 126 is 6 past a stop, so the tab adds 2 and ends at 128, beyond the wrap column of 127.
// The break is made when "y" arrives.
TEST_F(Console, TabsDoNotWrapButTheNextCharacterDoes) {
    Write(std::string(126, 'x') + "\t");
    EXPECT_EQ(text.Column(), 128);
    EXPECT_EQ(text.LineCount(), 0);
    Write("y");
    EXPECT_EQ(text.LineCount(), 1);
    EXPECT_EQ(Lines().back(), "y");
}

TEST_F(Console, StoresOnlyPrintableBytes) {
    std::string all;
    // The five skipped codes are bell, backspace, tab, line feed and escape, which have effects of
    // their own and are tested separately.
    for (int b = 0; b < 256; ++b)
        if (b != 7 && b != 8 && b != 9 && b != 10 && b != 27)
            all += static_cast<char>(b);
    Write(all);
    std::string printable;
    // The bytes kept are 28 to 127, both ends included. That is 100 characters, few enough to stay
    // on one line without a wrap.
    for (int b = 28; b <= 127; ++b)
        printable += static_cast<char>(b);
    EXPECT_EQ(Lines(), (std::vector<std::string>{printable}));
}

TEST_F(Console, CarriageReturnsAreDropped) {
    Write("a\r\nb");
    EXPECT_EQ(Lines(), (std::vector<std::string>{"a", "b"}));
}

TEST_F(Console, BellStoresNothingButIsCounted) {
    Write("a\a\ab");
    EXPECT_EQ(Lines(), (std::vector<std::string>{"ab"}));
    // Taking the count sets it back to zero, so the second call reports nothing.
    EXPECT_EQ(text.TakeBells(), 2);
    EXPECT_EQ(text.TakeBells(), 0);
}

TEST_F(Console, BackspaceAndEscapeEraseOnlySinceTheLastLineFeed) {
    Write("keep\nabc\b");
    EXPECT_EQ(Lines(), (std::vector<std::string>{"keep", "ab"}));
    EXPECT_EQ(text.Column(), 2);
    // Escape removes everything back to the erase limit at once. The limit is 5 here, "keep" and
    // its break, so further erasing changes nothing.
    Write("c\x1b");
    EXPECT_EQ(Lines(), (std::vector<std::string>{"keep", ""}));
    EXPECT_EQ(text.Column(), 0);
    EXPECT_EQ(text.TextLength(), 5);
    Write("\x1b\b\b");
    EXPECT_EQ(Lines(), (std::vector<std::string>{"keep", ""}));
}

TEST_F(Console, ErasingReachesBackOverAWrapAndJoinsTheLines) {
    Write(std::string(128, 'x'));  // 127 + 1
    // The first backspace removes the single wrapped character but leaves the break, so the
    // current line is empty and still the second one.
    Write("\b");
    EXPECT_EQ(text.LineCount(), 1);
    EXPECT_EQ(text.Column(), 0);
    Write("\b");  // the wrap's break
    EXPECT_EQ(text.LineCount(), 0);
    EXPECT_EQ(text.Column(), 127);
    Write("\b");
    EXPECT_EQ(text.Column(), 126);

    text.Clear();
    // The 300 characters are stored as 127, 127 and 46. Escape removes them with both wrap breaks
    // but stops at the line feed after "first".
    Write("first\n" + std::string(300, 'x') + "\x1b");
    EXPECT_EQ(Lines(), (std::vector<std::string>{"first", ""}));
    EXPECT_EQ(text.LineCount(), 1);
    EXPECT_EQ(text.Column(), 0);
}

TEST_F(Console, ErasingWrappedLinesKeepsTheViewInsideTheText) {
    text.SetVisibleSize(80, 4);
    // Eight full lines follow "x", so the four-row view has moved down. After the escape just "x"
    // and an empty current line remain, and a top line left unadjusted would point past the text.
    Write("x\n" + std::string(127 * 8, 'y'));
    ASSERT_GT(text.TopLine(), 1);
    Write("\x1b");
    EXPECT_EQ(text.LineCount(), 1);
    EXPECT_LE(text.TopLine(), text.LineCount());
    EXPECT_EQ(FirstVisibleLine(), "");
}

// 999 lines of 100 bytes leave 99,900 bytes stored.
class FullConsole : public Console {
protected:
    void SetUp() override {
        WriteNumberedLines(999, 99);
        ASSERT_EQ(text.TextLength(), 99900);
    }
};

// The line that stands first once old text was dropped, and its bytes.
const std::string kDropped = "Earlier output was dropped from the console.";
// The extra byte is the break that ends the notice.
const int kDroppedBytes = static_cast<int>(kDropped.size()) + 1;

TEST_F(FullConsole, DiscardsOnceTheNextWriteMightNotFit) {
    Write(std::string(91, 'a'));  // 8 + 91 + 99,900 stays below 100,000
    EXPECT_EQ(text.LineCount(), 999);
    Write("a");  // 8 + 1 + 99,991 reaches it
    EXPECT_EQ(text.LineCount(), 1 + 498);
    EXPECT_EQ(text.Column(), 92);
}

TEST_F(FullConsole, DiscardsAtLeastOneChunkUpToTheNextLineStart) {
    Write(std::string(92, 'a'));
    // The cut at 50,000 lies in line 500; the text from line 501 on is kept,
    // after a first line that says what happened.
    EXPECT_EQ(Lines().front(), kDropped);
    EXPECT_EQ(Lines()[1].substr(0, 5), "L501.");
    EXPECT_EQ(text.LineCount(), 1 + 498);
    EXPECT_EQ(text.Column(), 92);
    EXPECT_EQ(text.TextLength(), kDroppedBytes + 99900 - 50100 + 92);
    EXPECT_EQ(text.EraseLimit(), kDroppedBytes + 99900 - 50100);
    EXPECT_EQ(text.TopLine(), 1 + 498 - 5);
    EXPECT_EQ(FirstVisibleLine().substr(0, 5), "L994.");
    EXPECT_TRUE(text.TakeInvalidation().whole);
}

TEST_F(FullConsole, TheFirstLineNamesTheOutputFileThatHoldsEverything) {
    qel::testing::ScratchFolder folder;
    text.OpenOutputFile(folder.path("fact.lco"));
    // The rounds add 180,000 bytes, which forces repeated discards. An earlier notice must go with
    // the old text instead of piling up.
    for (int round = 0; round < 3; ++round)  // one such line, however often text is dropped
        WriteNumberedLines(600, 99);
    const auto lines = Lines();
    EXPECT_EQ(lines.front(), "Earlier output was dropped here; fact.lco holds all of it.");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), lines.front()), 1);
    // The notice is followed directly by a whole line, not by the tail of a cut one.
    EXPECT_EQ(lines[1].rfind('L', 0), 0u);
    // The fixture's console outlives the local folder object, so the file is closed while that
    // object still exists.
    text.CloseOutputFile();
}

TEST_F(Console, ATextLongerThanTheStorageKeepsItsEndAndNeverOverruns) {
    std::string big;
    for (int i = 0; i < 40000; ++i)
        big += "line " + std::to_string(i) + "\n";
    // The text is about 429,000 bytes, so a single write has to discard old text several times on
    // its way.
    ASSERT_GT(big.size(), 2 * ConsoleText::kMinimumCapacity);
    Write(big + "tail");
    const auto lines = Lines();
    EXPECT_LT(text.TextLength(), static_cast<int>(text.Capacity()));
    EXPECT_EQ(lines.back(), "tail");
    EXPECT_EQ(lines[lines.size() - 2], "line 39999");
    EXPECT_EQ(lines.front(), kDropped);
    EXPECT_EQ(lines[1].rfind("line ", 0), 0u) << "kept text starts at a line";
    EXPECT_GT(text.TextLength(), ConsoleText::kDiscardChunk / 2) << "the end is kept";
    // The counter has to agree with a recount of the stored breaks, also after lines were dropped
    // in the middle of a write.
    EXPECT_EQ(text.LineCount(), static_cast<int>(lines.size()) - 1);
}

TEST_F(Console, ExpandingTabsAndWrapsNeverOverrunTheStorage) {
    // Output can grow while it is stored: a tab may become 8 spaces, and 99,990 characters without
    // a line feed need 787 wrap breaks. A check against the input length alone would miss both.
    for (const std::string& burst : {std::string(20000, '\t'), std::string(99990, 'w'), std::string(60000, '\t')}) {
        text.Clear();
        WriteNumberedLines(900, 99);
        Write(burst);
        EXPECT_LT(text.TextLength(), static_cast<int>(text.Capacity()));
        EXPECT_EQ(text.LineCount(), static_cast<int>(Lines().size()) - 1);
        // Counting the last line again from the bytes shows that the column was kept right through
        // tabs, wraps and discards.
        EXPECT_EQ(text.Column(), static_cast<int>(Lines().back().size()));
    }
}

TEST_F(Console, ConsolePrintfRefusesATextOfCapacityOrMore) {
    EXPECT_EQ(text.ConsolePrintf(std::string(100000, 'x')), -1);
    EXPECT_EQ(text.TextLength(), 0);
    // 99,999 is the longest text accepted. The result is the length of the printed text, not the
    // number of bytes that end up stored.
    EXPECT_EQ(text.ConsolePrintf(std::string(99999, 'x')), 99999);
    EXPECT_GT(text.TextLength(), 0);
}

TEST_F(Console, AnInactiveConsoleDropsOutput) {
    text.SetActive(false);
    // The two calls differ here: ConsolePrintf still returns the text's length, WriteString
    // returns 0. Neither stores anything or asks for a repaint.
    EXPECT_EQ(text.ConsolePrintf("abc"), 3);
    EXPECT_EQ(text.WriteString("abc"), 0);
    EXPECT_EQ(text.TextLength(), 0);
    EXPECT_TRUE(text.TakeInvalidation().empty());
}

TEST_F(Console, ClearEmptiesEverything) {
    WriteNumberedLines(40, 10);
    // Moves the view off column 0, so that the check for a zero first column has something to
    // prove.
    text.Scroll(ScrollAxis::Horizontal, ScrollRequest::LineForward);
    // Takes the repaint request left by the writes and the scroll, so the one seen later comes
    // from Clear().
    text.TakeInvalidation();
    text.Clear();
    EXPECT_EQ(text.TextLength(), 0);
    EXPECT_EQ(text.LineCount(), 0);
    EXPECT_EQ(text.Column(), 0);
    EXPECT_EQ(text.EraseLimit(), 0);
    EXPECT_EQ(text.TopLine(), 0);
    EXPECT_EQ(text.FirstColumn(), 0);
    EXPECT_TRUE(text.TakeInvalidation().whole);
    Write("again");
    EXPECT_EQ(FirstVisibleLine(), "again");
}

TEST_F(Console, ShowEndJumpsAQuarterWindowDownAndRepaintsLittleOtherwise) {
    // 20 rows: the jump puts the current line in row 5; the next comes when
    // it would stand in row 21.
    WriteNumberedLines(20, 3);
    EXPECT_EQ(text.TopLine(), 0);
    Invalidation partial = text.TakeInvalidation();
    EXPECT_FALSE(partial.whole);
    EXPECT_EQ(partial.lastRow, 20);
    // The current line becomes 21, one row too low, and the top moves to 21 - 5 = 16.
    WriteNumberedLines(1, 3);
    EXPECT_EQ(text.TopLine(), 16);
    EXPECT_TRUE(text.TakeInvalidation().whole);
    EXPECT_EQ(FirstVisibleLine(), "L16");
    WriteNumberedLines(15, 3);
    EXPECT_EQ(text.TopLine(), 16);
    EXPECT_EQ(text.TakeInvalidation().lastRow, 20);
    WriteNumberedLines(1, 3);
    EXPECT_EQ(text.TopLine(), 32);
}

// A workspace window writes its first line before its console has been laid
// out; once the window has rows the text must be placed for them, not left
// scrolled past its only line.
TEST_F(Console, TextWrittenBeforeTheWindowHasRowsIsPlacedWhenItGetsThem) {
    const struct {
        int lines;
        int topLine;
        // With 19 lines the current one still fits in 20 rows and the top stays 0; with 100 the
        // top is 100 - 5 = 95.
        const char* firstVisible;
    } cases[] = {{1, 0, "L0"}, {19, 0, "L0"}, {100, 95, "L95"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        text.Clear();
        // Going back to zero rows repeats the state before layout for each case; the text is then
        // placed by the next call that gives it rows.
        text.SetVisibleSize(0, 0);
        WriteNumberedLines(c.lines);
        text.SetVisibleSize(80, 20);
        EXPECT_EQ(text.TopLine(), c.topLine);
        EXPECT_EQ(FirstVisibleLine(), c.firstVisible);
        // Later resizes leave a position the user may have scrolled to.
        text.Scroll(ScrollAxis::Vertical, ScrollRequest::ToStart);
        text.SetVisibleSize(80, 10);
        EXPECT_EQ(text.TopLine(), 0);
    }
}

TEST_F(Console, ScrollRequestsMoveAndClampTheView) {
    WriteNumberedLines(50);  // lineCount 50, the view at line 45
    struct Case {
        ScrollRequest request;
        int thumb;
        int from;
        int expected;
    };
    const Case cases[] = {
        {ScrollRequest::LineBack, 0, 10, 9},    {ScrollRequest::LineForward, 0, 10, 11},
        {ScrollRequest::PageBack, 0, 30, 11},   {ScrollRequest::PageForward, 0, 10, 29},
        {ScrollRequest::PageBack, 0, 5, 0},     {ScrollRequest::PageForward, 0, 45, 50},
        {ScrollRequest::ThumbTrack, 1, 30, 0},  {ScrollRequest::ThumbPosition, 8, 30, 7},
        {ScrollRequest::ThumbTrack, 99, 3, 50}, {ScrollRequest::ToStart, 0, 30, 0},
        {ScrollRequest::ToEnd, 0, 3, 50},       {ScrollRequest::EndScroll, 0, 12, 12},
        {ScrollRequest::LineBack, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // Puts the view at `from` whatever the writes or the previous case left; the thumb value
        // is one higher than the line.
        text.Scroll(ScrollAxis::Vertical, ScrollRequest::ThumbTrack, c.from + 1);
        ASSERT_EQ(text.TopLine(), c.from);
        text.Scroll(ScrollAxis::Vertical, c.request, c.thumb);
        EXPECT_EQ(text.TopLine(), c.expected) << "request " << static_cast<int>(c.request) << " from " << c.from;
        const std::string expectedLine = c.expected == 50 ? std::string() : Label(c.expected);
        EXPECT_EQ(FirstVisibleLine(), expectedLine);
        EXPECT_EQ(text.VerticalPosition(), c.expected + 1);
    }
    EXPECT_EQ(text.VerticalRange(), (qel::ScrollRange{1, 51}));
}

TEST_F(Console, HorizontalOffsetStopsAt127AndTheBarRangeAt67) {
    Write("x");
    for (int i = 0; i < 200; ++i)
        text.HandleKey(NavigationKey::Right);
    EXPECT_EQ(text.FirstColumn(), 127);
    EXPECT_EQ(text.HorizontalPosition(), 128);
    EXPECT_EQ(text.HorizontalRange(), (qel::ScrollRange{1, 67}));
    // A horizontal page is 40 columns, half the window's width, so 127 becomes 87 and the left key
    // then makes it 86.
    text.Scroll(ScrollAxis::Horizontal, ScrollRequest::PageBack);
    EXPECT_EQ(text.FirstColumn(), 127 - 40);
    text.HandleKey(NavigationKey::Left);
    EXPECT_EQ(text.FirstColumn(), 127 - 41);
}

TEST_F(Console, HomeAndEndShowColumnZeroOfTheFirstOrTheCurrentLine) {
    WriteNumberedLines(30);
    Write("now");
    // Leaves column 0 first; otherwise the check after Home would hold even if Home ignored the
    // column.
    text.HandleKey(NavigationKey::Right);
    text.HandleKey(NavigationKey::Home);
    EXPECT_EQ(text.TopLine(), 0);
    EXPECT_EQ(text.FirstColumn(), 0);
    text.HandleKey(NavigationKey::Right);
    text.HandleKey(NavigationKey::End);
    // End puts the current line at the top, unlike output, which places it a quarter of the way
    // down. A page up from 30 then gives 11.
    EXPECT_EQ(text.TopLine(), 30);
    EXPECT_EQ(text.FirstColumn(), 0);
    EXPECT_EQ(FirstVisibleLine(), "now");
    text.HandleKey(NavigationKey::PageUp);
    EXPECT_EQ(text.TopLine(), 11);
    text.HandleKey(NavigationKey::Up);
    text.HandleKey(NavigationKey::Down);
    text.HandleKey(NavigationKey::Down);
    EXPECT_EQ(text.TopLine(), 12);
    EXPECT_EQ(FirstVisibleLine(), "L12");
}

TEST_F(Console, LineAtRowFindsTheClickedLineOrNothingBelowTheText) {
    WriteNumberedLines(3);
    Write("cur");
    std::string line;
    ASSERT_TRUE(text.LineAtRow(1, line));
    EXPECT_EQ(line, "L1");
    ASSERT_TRUE(text.LineAtRow(3, line));
    EXPECT_EQ(line, "cur");
    // Rows 0 to 3 hold the text including the current line, so row 4 is the first one below it.
    EXPECT_FALSE(text.LineAtRow(4, line));
}

TEST_F(Console, TypeAheadRingHolds511AndThenOnlyLineFeeds) {
    for (int i = 0; i < 511; ++i)
        ASSERT_TRUE(text.StoreTypedChar(static_cast<char>('a' + i % 26)));
    EXPECT_EQ(text.TypeAheadWrite(), 511);
    EXPECT_FALSE(text.StoreTypedChar('z'));
    // When full, the ring takes a line feed into the slot at the write index, 511, without moving
    // the index. The typed characters stay as they were.
    EXPECT_TRUE(text.StoreTypedChar('\n'));
    EXPECT_EQ(text.TypeAheadWrite(), 511);
    EXPECT_EQ(text.TypeAheadAt(511), '\n');
    EXPECT_EQ(text.TypeAheadAt(0), 'a');
    EXPECT_EQ(text.TextLength(), 0) << "typed characters are not shown";
}

class OutputFile : public Console {
protected:
    void SetUp() override {
        // The process id keeps test programs running at the same time out of each other's folder.
        dir = std::filesystem::temp_directory_path() / ("console_test_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    static std::string Read(const std::filesystem::path& path) {
        // Binary mode keeps carriage returns and line feeds as written, since the tests compare
        // exact bytes.
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    std::filesystem::path dir;
};

TEST_F(OutputFile, ReceivesTheTextUnchangedWhileOpen) {
    const auto path = dir / "run.lco";
    std::ofstream(path) << "old contents";
    Write("before\n");
    text.OpenOutputFile(path.string());
    // These bytes include some the display drops or expands. The file must hold them as given,
    // while the refused text that follows must not reach it.
    Write("a\r\n\x80\tb\a\n");
    text.ConsolePrintf("printed\n");
    EXPECT_EQ(text.ConsolePrintf(std::string(100000, 'x')), -1);
    text.OpenOutputFile((dir / "second.lco").string());  // ignored while one is open
    Write("more\n");
    text.CloseOutputFile();
    Write("after\n");
    EXPECT_EQ(Read(path), "a\r\n\x80\tb\a\nprinted\nmore\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "second.lco"));
}

TEST_F(OutputFile, AFileThatCannotBeOpenedLeavesTheConsoleWorking) {
    text.OpenOutputFile((dir / "missing" / "run.lco").string());
    // With no file open, both the write and the later close must still work.
    Write("shown\n");
    text.CloseOutputFile();
    EXPECT_EQ(Lines().front(), "shown");
}

TEST_F(OutputFile, ReplacesALinkAndShowsNothingUntilClosed) {
    std::ofstream(dir / "victim.txt") << "precious";
    std::filesystem::create_symlink(dir / "victim.txt", dir / "run.lco");
    text.OpenOutputFile((dir / "run.lco").string());
    Write("result\n");
    // Reading through the link still gives the old text, as the new output is not yet visible
    // under that name.
    EXPECT_EQ(Read(dir / "run.lco"), "precious") << "the old file stays until the new one is complete";
    text.CloseOutputFile();
    EXPECT_EQ(Read(dir / "victim.txt"), "precious");
    EXPECT_FALSE(std::filesystem::is_symlink(dir / "run.lco"));
    EXPECT_EQ(Read(dir / "run.lco"), "result\n");
    // Two entries are the former link's target and the finished file, so nothing temporary is left
    // behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 2);
}

TEST(ConsoleRef, FormatsAndDropsOnceDetached) {
    auto channel = std::make_shared<qel::ConsoleChannel>();
    // No Console fixture stands behind this test, so it has to activate the text itself.
    channel->WithText([](ConsoleText& t) { t.SetActive(true); });
    qel::ConsoleRef ref(channel);
    EXPECT_EQ(ref.ConsolePrintf("%s %d\n", "steps", 42), 9);
    EXPECT_EQ(ref.ConsolePrintf("%s", std::string(100000, 'x').c_str()), -1);
    // Detaching turns later calls through the handle into no-ops that return 0, but the channel
    // and the text already in it remain readable.
    channel->Detach();
    EXPECT_FALSE(ref.IsAlive());
    EXPECT_EQ(ref.ConsolePrintf("lost %d\n", 1), 0);
    EXPECT_EQ(ref.WriteString("lost\n"), 0);
    const std::string stored = channel->WithText([](ConsoleText& t) { return std::string(t.Bytes()); });
    // The explicit length of 9 keeps the zero byte that stands for the line feed; a plain literal
    // would end before it.
    EXPECT_EQ(stored, std::string("steps 42\0", 9));
    EXPECT_EQ(qel::ConsoleRef().ConsolePrintf("none"), 0);
}

}  // namespace

// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/workspace_file.h"

#include "workspace_bytes.h"

#include <gtest/gtest.h>

using namespace workspace_test;
using qel::workspace::EntryRecord;
using qel::workspace::FormatError;
using qel::workspace::readWorkspace;
using qel::workspace::WorkspaceData;
using qel::workspace::writeWorkspace;

namespace {

// Checks the workspace file format in both directions: written bytes are compared with files built
// by hand, and read data with the data that went in. The reader accepts more forms than the writer
// produces, so wide strings and longer encodings start from handmade files. Broken and cut files
// must raise `FormatError`. This data and `newWorkspaceFile()` describe the same workspace and
// must change together.
WorkspaceData newWorkspace() { return {true, {{1, "Project", ""}, {4, "Libraries", ""}, {6, "Descriptions", ""}}}; }

// The 83 bytes are 15 for the list header, 31 for the first entry with its class name, then 17 and
// 20 for the other two, which only refer to that class.
TEST(WorkspaceFile, NewWorkspaceIsThe83ByteExampleBothWays) {
    const std::string file = newWorkspaceFile();
    ASSERT_EQ(file.size(), 83u);
    EXPECT_EQ(writeWorkspace(newWorkspace()), file);
    EXPECT_EQ(readWorkspace(file), newWorkspace());
}

// The evaluation line's definitions follow the list, where a reader of the
// list alone stops; without them the file is the list as it always was.
TEST(WorkspaceFile, TypedDefinitionsFollowTheListWhenThereAreAny) {
    WorkspaceData data = newWorkspace();
    data.definitions = {"define _sq = ~n. _mul n n", "define _caf\xC3\xA9 = _1", ""};
    const std::string file = writeWorkspace(data);
    EXPECT_EQ(file.substr(0, 83), newWorkspaceFile());
    // The tag is a length byte and 18 letters, 19 bytes in all, which is where the cuts below
    // start. A 4-byte count and the strings follow. Lengths are in bytes: the second string counts
    // 18 because its é takes two.
    EXPECT_EQ(file.substr(83), bytes({18}) + "QelEvalDefinitions" + le32(3) + bytes({25}) + "define _sq = ~n. _mul n n" +
                                   bytes({18}) + "define _caf\xC3\xA9 = _1" + bytes({0}));
    EXPECT_EQ(readWorkspace(file), data);

    // Definitions do not need a list: here they follow the null object.
    const WorkspaceData noList{false, {}, {"define _one = _1"}};
    EXPECT_EQ(readWorkspace(writeWorkspace(noList)), noList);
    // Other bytes after the list are ignored, as before.
    EXPECT_EQ(readWorkspace(newWorkspaceFile() + "more"), newWorkspace());
    // Cut after their tag, the definitions are malformed.
    for (std::size_t n = 83 + 19; n < file.size(); ++n)
        EXPECT_THROW(readWorkspace(file.substr(0, n)), FormatError) << n;
}

// Classes and objects share one numbering from 1: the list class is 1, the list 2 and the entry
// class 3. A set top bit marks a class, so 0x8003, stored as 03 80, starts a further object of
// class 3.
TEST(WorkspaceFile, EveryEntryAfterTheFirstCarriesTheClassReference) {
    WorkspaceData data{true, {}};
    for (int i = 0; i < 5; ++i)
        data.entries.push_back({9, "", ""});
    const std::string file = writeWorkspace(data);
    // header 15, first entry 18 + 4 + 2, then 8 bytes each starting with 03 80
    const std::size_t firstEnd = 15 + 18 + 6;
    // Each later entry takes 2 bytes of reference, 4 of kind and 1 for each empty string, so the
    // file has 39 + 32 = 71 bytes.
    ASSERT_EQ(file.size(), firstEnd + 4 * 8);
    for (std::size_t at = firstEnd; at < file.size(); at += 8)
        EXPECT_EQ(file.substr(at, 2), bytes({0x03, 0x80})) << at;
    EXPECT_EQ(readWorkspace(file), data);
}

struct PrefixCase {
    std::size_t length;
    std::string prefix;
};

// Lengths up to 254 take one byte, larger ones FF and two bytes. 65534 would then read FF FE FF,
// the mark of a wide string, so from there on the length takes four bytes after FF FF FF.
TEST(WorkspaceFile, StringPrefixesAtTheirBoundaries) {
    const PrefixCase cases[] = {
        {0, bytes({0x00})},
        {254, bytes({0xFE})},
        {255, bytes({0xFF, 0xFF, 0x00})},
        {65533, bytes({0xFF, 0xFD, 0xFF})},
        {65534, bytes({0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00})},
        {70000, bytes({0xFF, 0xFF, 0xFF}) + le32(70000)},
    };
    for (const PrefixCase& c : cases) {
        const std::string label(c.length, 'x');
        const WorkspaceData data{true, {{5, label, "p"}}};
        const std::string file = writeWorkspace(data);
        const std::string expected = listHeader(1) + entryClass() + le32(5) + c.prefix + label + bytes({0x01}) + "p";
        EXPECT_EQ(file, expected) << "length " << c.length;
        EXPECT_EQ(readWorkspace(file), data) << "length " << c.length;
    }
}

// A 2-byte count of FF FF announces a 4-byte count, so 65535 itself needs the long form: FF FF FF
// FF 00 00.
TEST(WorkspaceFile, EntryCountEscapeFrom65535) {
    for (std::uint32_t count : {65534u, 65535u, 65536u}) {
        WorkspaceData data{true, std::vector<EntryRecord>(count, EntryRecord{13, "", ""})};
        const std::string file = writeWorkspace(data);
        const std::string expectedCount = count < 65535 ? le16(count) : le16(0xFFFF) + le32(count);
        EXPECT_EQ(file.substr(13, expectedCount.size()), expectedCount) << count;
        EXPECT_EQ(readWorkspace(file), data) << count;
    }
}

// An empty file and a null object both read as no list, while a list with count 0 still sets
// `hasList`.
TEST(WorkspaceFile, NoListIsTheNullObjectAndAnEmptyListIsNot) {
    EXPECT_EQ(writeWorkspace({false, {}}), bytes({0x00, 0x00}));
    EXPECT_FALSE(readWorkspace("").hasList);
    EXPECT_FALSE(readWorkspace(bytes({0x00, 0x00})).hasList);

    const std::string emptyList = listHeader(0);
    EXPECT_EQ(writeWorkspace({true, {}}), emptyList);
    const WorkspaceData read = readWorkspace(emptyList);
    EXPECT_TRUE(read.hasList);
    EXPECT_TRUE(read.entries.empty());
}

// The count after the wide mark is in 16-bit units, not bytes or characters: the pair D83D DE00
// counts as two but becomes one 4-byte character, and the lone DC00 becomes U+FFFD.
TEST(WorkspaceFile, WideStringsAreReadAsUtf8) {
    struct Case {
        std::string field;
        std::string expected;
    };
    const Case cases[] = {
        // "abä"
        {bytes({0xFF, 0xFE, 0xFF, 0x03, 'a', 0, 'b', 0, 0xE4, 0x00}), "ab\xC3\xA4"},
        // U+1F600 as a surrogate pair, then an unpaired low surrogate
        {bytes({0xFF, 0xFE, 0xFF, 0x03, 0x3D, 0xD8, 0x00, 0xDE, 0x00, 0xDC}), "\xF0\x9F\x98\x80\xEF\xBF\xBD"},
        // the second prefix in its 2-byte form: 300 units
        {bytes({0xFF, 0xFE, 0xFF, 0xFF}) + le16(300) +
             [] {
                 std::string s;
                 for (int i = 0; i < 300; ++i)
                     s += bytes({'w', 0});
                 return s;
             }(),
         std::string(300, 'w')},
        {bytes({0xFF, 0xFE, 0xFF, 0x00}), ""},
    };
    for (const Case& c : cases) {
        // The field serves as name and path, so a miscounted name would spoil the path read after
        // it.
        const std::string file = listHeader(1) + entryClass() + le32(7) + c.field + c.field;
        const WorkspaceData data = readWorkspace(file);
        ASSERT_EQ(data.entries.size(), 1u);
        EXPECT_EQ(data.entries[0].name, c.expected);
        EXPECT_EQ(data.entries[0].path, c.expected);
        // written back in the 8-bit form
        EXPECT_EQ(readWorkspace(writeWorkspace(data)), data);
    }
}

TEST(WorkspaceFile, AcceptsLongerEncodingsThanTheWriterUses) {
    // Lengths 3 and 1 would each fit one byte; the reader must go by the prefix and not demand the
    // shortest form.
    const std::string entry = le32(9) + bytes({0xFF, 0x03, 0x00}) + "abc" + bytes({0xFF, 0xFF, 0xFF}) + le32(1) + "d";
    // The second entry's tag 7FFF announces a 4-byte reference, where the class mark is again the
    // top bit: 0x80000003 is class 3.
    const std::string file = bytes({0xFF, 0xFF, 0x00, 0x00, 0x07, 0x00}) + "CObList" + le16(0xFFFF) + le32(2) +
                             entryClass() + entry +
                             // a class reference in the 4-byte form
                             bytes({0xFF, 0x7F}) + le32(0x80000003u) + entry;
    const WorkspaceData data = readWorkspace(file);
    ASSERT_EQ(data.entries.size(), 2u);
    EXPECT_EQ(data.entries[1], (EntryRecord{9, "abc", "d"}));
}

TEST(WorkspaceFile, KindsAndOrderAreKeptAsRead) {
    const WorkspaceData data{true, {{13, "out", "/o.lco"}, {0, "zero", ""}, {-7, "neg", ""}, {1, "Project", ""}}};
    EXPECT_EQ(readWorkspace(writeWorkspace(data)), data);
}

TEST(WorkspaceFile, MalformedContentIsRejected) {
    const std::string entry = le32(1) + bytes({0x01}) + "P" + bytes({0x00});
    // A complete one-entry remainder, so that the cases ending in it can only fail at what stands
    // before it.
    const std::string tail = bytes({0x01, 0x00}) + entryClass() + entry;
    const std::string classList = bytes({0xFF, 0xFF, 0x00, 0x00, 0x07, 0x00}) + "CObList";
    struct Case {
        const char* what;
        std::string file;
    };
    const Case cases[] = {
        {"one byte", bytes({0xFF})},
        {"other list class", bytes({0xFF, 0xFF, 0x00, 0x00, 0x07, 0x00}) + "CObLisT" + tail},
        {"list schema 1", bytes({0xFF, 0xFF, 0x01, 0x00, 0x07, 0x00}) + "CObList" + tail},
        {"entry schema 2", classList + le16(1) + bytes({0xFF, 0xFF, 0x02, 0x00, 0x0C, 0x00}) + "CProjectFile" + entry},
        {"entry of the list class", classList + le16(1) + bytes({0x01, 0x80}) + entry},
        {"entry of an unknown class number", classList + le16(1) + bytes({0x05, 0x80}) + entry},
        {"null entry", classList + le16(1) + bytes({0x00, 0x00})},
        {"object reference as entry", classList + le16(1) + bytes({0x02, 0x00})},
        {"big object reference as entry", classList + le16(1) + bytes({0xFF, 0x7F}) + le32(2)},
        {"class name of 64 bytes", bytes({0xFF, 0xFF, 0x00, 0x00, 0x40, 0x00}) + std::string(64, 'C') + tail},
        {"class reference at the top", bytes({0x01, 0x80}) + tail},
        {"object reference at the top", bytes({0x02, 0x00}) + tail},
        {"count beyond the data", classList + le16(0xFFFF) + le32(0xFFFFFFFFu) + entryClass() + entry},
        {"string beyond the data",
         classList + le16(1) + entryClass() + le32(1) + bytes({0xFF, 0xFF, 0xFF}) + le32(0xFFFFFFF0u) + "abc"},
        {"wide string beyond the data",
         classList + le16(1) + entryClass() + le32(1) + bytes({0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF}) + le32(0x7FFFFFFF)},
    };
    // Another exception, such as `std::bad_alloc` from a count of 0xFFFFFFFF, fails this check
    // too.
    for (const Case& c : cases)
        EXPECT_THROW(readWorkspace(c.file), FormatError) << c.what;
}

TEST(WorkspaceFile, EveryTruncationOfAValidFileIsRejected) {
    const std::string file = newWorkspaceFile();
    // Starts at 1 because an empty file is valid. Even a cut between entries fails, as at 63
    // bytes, where two entries are whole but the count promised three.
    for (std::size_t n = 1; n < file.size(); ++n)
        EXPECT_THROW(readWorkspace(file.substr(0, n)), FormatError) << n;
}

}  // namespace

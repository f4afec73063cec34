// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/workspace_file.h"

#include "core/utf8.h"

#include <map>

namespace qel::workspace {
namespace {

// Converts between a WorkspaceData and its archived bytes. Reading runs one Reader front to back
// over the buffer: the list, its entries, then any definitions. Each step moves the shared
// position m_pos, so the fields must be read in exactly the order in which the put functions write
// them. A class is described once and later named by number, which is why the Reader counts
// classes and objects as they appear. Malformed input ends in fail() and a FormatError; when
// writing, a size that needs more than 32 bits throws std::length_error.
constexpr std::uint16_t kNewClassTag = 0xFFFF;
constexpr std::uint16_t kBigObjectTag = 0x7FFF;
constexpr std::uint16_t kClassTagBit = 0x8000;
constexpr std::uint32_t kBigClassTagBit = 0x80000000u;
constexpr std::uint16_t kWideStringMark = 0xFFFE;
constexpr std::size_t kMaxClassNameLength = 63;

constexpr std::string_view kListClassName = "CObList";
constexpr std::uint16_t kListSchema = 0;
constexpr std::string_view kEntryClassName = "CProjectFile";
constexpr std::uint16_t kEntrySchema = 1;
constexpr std::string_view kDefinitionsTag = "QelEvalDefinitions";

// The smallest definition: an empty string's 1-byte prefix.
constexpr std::size_t kMinDefinitionSize = 1;

// The smallest entry: a 2-byte class reference, the kind and two empty strings.
constexpr std::size_t kMinEntrySize = 2 + 4 + 1 + 1;

enum class ArchivedClass { List, Entry };

// Holds a view of the caller's buffer, which must outlive it. One Reader serves one readAll(),
// since neither the position nor the class table is ever reset.
class Reader {
public:
    explicit Reader(std::string_view bytes) : m_bytes(bytes) {}

    WorkspaceData readAll() {
        WorkspaceData data;
        // Has to come before u16(), which would refuse a zero-length file as truncated. A file of
        // one byte does fail there.
        if (m_bytes.empty()) {
            data.hasList = false;
            return data;
        }
        const std::uint16_t tag = u16();
        if (tag == 0) {
            data.hasList = false;
        } else {
            if (classOfTag(tag) != ArchivedClass::List)
                fail();
            // The list itself uses up a number. Without this step the entry class would be stored
            // as 2, and the writer's references to class 3 would find nothing.
            takeObjectNumber();
            readEntries(data.entries);
        }
        // Also reached after the null object, so a workspace without a list can still carry
        // definitions.
        readDefinitions(data.definitions);
        return data;
    }

private:
    [[noreturn]] static void fail() { throw FormatError("Unexpected file format."); }

    std::size_t remaining() const { return m_bytes.size() - m_pos; }

    // Compares with what is left instead of adding n to m_pos, so a huge length from the file
    // cannot overflow a sum. Since m_pos never passes the end, remaining() cannot wrap around.
    void need(std::size_t n) const {
        if (remaining() < n)
            fail();
    }

    std::uint8_t u8() {
        need(1);
        return std::uint8_t(m_bytes[m_pos++]);
    }

    std::uint16_t u16() {
        need(2);
        // The unsigned casts keep a char of 0x80 or more from being sign-extended: the bytes 03 80
        // give 0x03 | 0x8000 = 0x8003.
        const auto lo = std::uint8_t(m_bytes[m_pos]), hi = std::uint8_t(m_bytes[m_pos + 1]);
        m_pos += 2;
        return std::uint16_t(lo | (hi << 8));
    }

    std::uint32_t u32() {
        // Two statements, because the operands of a single | expression could be evaluated in
        // either order and swap the halves.
        const std::uint32_t lo = u16();
        const std::uint32_t hi = u16();
        return lo | (hi << 16);
    }

    // The result points into the input buffer; readString() copies it before it goes into the
    // data.
    std::string_view take(std::size_t n) {
        need(n);
        const std::string_view part = m_bytes.substr(m_pos, n);
        m_pos += n;
        return part;
    }

    void takeObjectNumber() { ++m_nextNumber; }

    // Reads a class tag: a new class description or a reference to one read
    // earlier.  Null and object references have no class and are refused.
    ArchivedClass classOfTag(std::uint16_t tag) {
        if (tag == kNewClassTag)
            return readClassDescription();
        std::uint32_t classNumber = 0;
        if (tag == kBigObjectTag) {
            const std::uint32_t big = u32();
            if (!(big & kBigClassTagBit))
                fail();
            classNumber = big & ~kBigClassTagBit;
        } else if (tag & kClassTagBit) {
            classNumber = tag & ~kClassTagBit;
        } else {
            fail();
        }
        // The number may belong to either class, so the callers compare the result with the one
        // they expect: 0x8001 in place of an entry finds the list class and is refused by
        // readEntries().
        const auto found = m_classes.find(classNumber);
        if (found == m_classes.end())
            fail();
        return found->second;
    }

    ArchivedClass readClassDescription() {
        const std::uint16_t schema = u16();
        const std::uint16_t nameLength = u16();
        if (nameLength > kMaxClassNameLength)
            fail();
        const std::string_view name = take(nameLength);
        ArchivedClass kind;
        if (name == kListClassName && schema == kListSchema)
            kind = ArchivedClass::List;
        else if (name == kEntryClassName && schema == kEntrySchema)
            kind = ArchivedClass::Entry;
        else
            fail();
        // Classes and objects draw on the same counter, and only classes are remembered, so the
        // number of an object finds nothing here.
        m_classes[m_nextNumber++] = kind;
        return kind;
    }

    std::uint32_t readCount() {
        const std::uint16_t shortCount = u16();
        return shortCount == 0xFFFF ? u32() : shortCount;
    }

    void readEntries(std::vector<EntryRecord>& entries) {
        const std::uint32_t count = readCount();
        // Checked before reserve(), so that a forged count cannot cause a huge allocation. With 20
        // bytes left at most 20 / 8 = 2 entries can follow.
        if (count > remaining() / kMinEntrySize)
            fail();
        entries.reserve(count);
        for (std::uint32_t i = 0; i < count; ++i) {
            if (classOfTag(u16()) != ArchivedClass::Entry)
                fail();
            // Entries are numbered as well: a class described again after two entries would become
            // number 6, not 4.
            takeObjectNumber();
            EntryRecord entry;
            entry.kind = std::int32_t(u32());
            entry.name = readString();
            entry.path = readString();
            entries.push_back(std::move(entry));
        }
    }

    // The definitions after the list, when the bytes there begin with their
    // tag; anything else is ignored, as it always was.
    void readDefinitions(std::vector<std::string>& definitions) {
        const std::size_t tagSize = 1 + kDefinitionsTag.size();
        // The tag is compared without moving m_pos, as a string with a 1-byte prefix of 18. Once
        // it matches, the rest has to be well formed or the whole file is refused.
        if (remaining() < tagSize || std::uint8_t(m_bytes[m_pos]) != kDefinitionsTag.size() ||
            m_bytes.substr(m_pos + 1, kDefinitionsTag.size()) != kDefinitionsTag)
            return;
        m_pos += tagSize;
        const std::uint32_t count = u32();
        if (count > remaining() / kMinDefinitionSize)
            fail();
        definitions.reserve(count);
        for (std::uint32_t i = 0; i < count; ++i)
            definitions.push_back(readString());
    }

    // A length prefix after its first byte was FF.
    std::uint32_t longLength(std::uint16_t word) { return word == 0xFFFF ? u32() : word; }

    std::string readString() {
        const std::uint8_t first = u8();
        // FF is no length but the sign that a longer prefix follows, so 254 is the largest length
        // in one byte.
        if (first < 0xFF)
            return std::string(take(first));
        const std::uint16_t word = u16();
        if (word != kWideStringMark)
            return std::string(take(longLength(word)));
        const std::uint8_t wideFirst = u8();
        const std::uint32_t units = wideFirst < 0xFF ? wideFirst : longLength(u16());
        // The count is in units of two bytes. Dividing what is left avoids an overflow of units *
        // 2 and comes before the buffer is allocated.
        if (units > remaining() / 2)
            fail();
        std::u16string text(units, u'\0');
        for (auto& unit : text)
            unit = u16();
        // Unpaired surrogates become U+FFFD rather than invalid UTF-8.
        return utf8::fromUtf16(text, 0xFFFD);
    }

    std::string_view m_bytes;
    std::size_t m_pos = 0;
    std::uint64_t m_nextNumber = 1;
    std::map<std::uint64_t, ArchivedClass> m_classes;
};

void putU16(std::string& out, std::uint16_t v) {
    out += char(v & 0xFF);
    out += char(v >> 8);
}

void putU32(std::string& out, std::uint32_t v) {
    putU16(out, std::uint16_t(v & 0xFFFF));
    putU16(out, std::uint16_t(v >> 16));
}

// Sizes are stored in at most 4 bytes; a larger one throws here instead of being cut off silently.
std::uint32_t checkedSize(std::size_t n) {
    if (n > 0xFFFFFFFFu)
        throw std::length_error("too large for a workspace file");
    return std::uint32_t(n);
}

// Picks the shortest prefix: 254 is FE, 255 is FF FF 00. A length of 65534 already needs the
// 4-byte form, because its 2-byte form would read as the mark of a wide string.
void putString(std::string& out, const std::string& text) {
    const std::uint32_t n = checkedSize(text.size());
    if (n < 0xFF) {
        out += char(n);
    } else if (n < kWideStringMark) {
        out += char(0xFF);
        putU16(out, std::uint16_t(n));
    } else {
        out += char(0xFF);
        putU16(out, 0xFFFF);
        putU32(out, n);
    }
    out += text;
}

void putClassDescription(std::string& out, std::uint16_t schema, std::string_view name) {
    putU16(out, kNewClassTag);
    putU16(out, schema);
    putU16(out, std::uint16_t(name.size()));
    out += name;
}

void putList(std::string& out, const WorkspaceData& data) {
    putClassDescription(out, kListSchema, kListClassName);
    const std::uint32_t count = checkedSize(data.entries.size());
    // 65535 itself goes into the long form, since FF FF in the short field announces it.
    if (count < 0xFFFF) {
        putU16(out, std::uint16_t(count));
    } else {
        putU16(out, 0xFFFF);
        putU32(out, count);
    }
    // The list class takes number 1, the list 2 and the entry class 3.
    constexpr std::uint16_t entryClassReference = kClassTagBit | 3;
    // The description must come first, as it gives the class the number that later references use.
    // A list without entries never mentions the entry class.
    bool first = true;
    for (const EntryRecord& entry : data.entries) {
        if (first)
            putClassDescription(out, kEntrySchema, kEntryClassName);
        else
            putU16(out, entryClassReference);
        first = false;
        putU32(out, std::uint32_t(entry.kind));
        putString(out, entry.name);
        putString(out, entry.path);
    }
}

void putDefinitions(std::string& out, const std::vector<std::string>& definitions) {
    // Not even a count of zero is written, so empty definitions leave the bytes of the list
    // unchanged.
    if (definitions.empty())
        return;
    putString(out, std::string(kDefinitionsTag));
    putU32(out, checkedSize(definitions.size()));
    for (const std::string& line : definitions)
        putString(out, line);
}

}  // namespace

WorkspaceData readWorkspace(std::string_view bytes) { return Reader(bytes).readAll(); }

// With hasList false any entries in `data` are not written; the definitions still are.
std::string writeWorkspace(const WorkspaceData& data) {
    std::string out;
    if (data.hasList)
        putList(out, data);
    else
        putU16(out, 0);
    putDefinitions(out, data.definitions);
    return out;
}

}  // namespace qel::workspace

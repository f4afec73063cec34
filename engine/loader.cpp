// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/loader.h"

#include "core/file_access.h"
#include "core/file_kinds.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <new>
#include <stdexcept>
#include <vector>

namespace qel::engine {

namespace {

constexpr const char* kWrongFormat = "Wrong fileformat";
constexpr const char* kWrongRecord = "Wrong fileformat.";

// Address tables up to this size are made for any file, so that a hand-made
// program may name a generous count (about 40 MB at most); a larger count
// needs a file at least as many bytes long, since every node record takes
// several bytes.
constexpr std::size_t kSmallFileAddresses = std::size_t(1) << 20;
constexpr std::size_t kMaxItem = 254;
// Larger than any file the compiler writes (its node limit times the longest
// record), small enough to refuse a runaway file before reading it.
constexpr std::size_t kMaxProgramBytes = std::size_t(4) << 30;

struct FormatError {
    const char* message;
};

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// A cursor over the file's bytes with the reading rules of the format.  Like
// a stream, it fails for good at the first read that cannot be satisfied;
// later reads then give nothing, and the checks that follow report the file.
class Reader {
public:
    explicit Reader(std::string_view data) : m_data(data) {}

    bool failed() const { return m_failed; }

    std::string_view upTo(std::size_t max, char stop) {
        if (m_failed)
            return {};
        std::size_t start = m_pos;
        while (m_pos < m_data.size() && m_pos - start < max && m_data[m_pos] != stop)
            ++m_pos;
        if (m_pos == start && m_pos == m_data.size())
            m_failed = true;
        return m_data.substr(start, m_pos - start);
    }

    std::int32_t integer() {
        if (m_failed)
            return 0;
        skipSpace();
        bool negative = false;
        if (m_pos < m_data.size() && (m_data[m_pos] == '+' || m_data[m_pos] == '-'))
            negative = m_data[m_pos++] == '-';
        std::int64_t value = 0;
        std::size_t digits = 0;
        while (m_pos < m_data.size() && m_data[m_pos] >= '0' && m_data[m_pos] <= '9') {
            value = value * 10 + (m_data[m_pos++] - '0');
            if (value > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1)
                return fail();
            ++digits;
        }
        if (digits == 0)
            return fail();
        value = negative ? -value : value;
        if (value > std::numeric_limits<std::int32_t>::max())
            return fail();
        return static_cast<std::int32_t>(value);
    }

    char marker() {
        if (m_failed)
            return 0;
        skipSpace();
        if (m_pos == m_data.size())
            return static_cast<char>(fail());
        return m_data[m_pos++];
    }

    std::string_view word() {
        if (m_failed)
            return {};
        skipSpace();
        std::size_t start = m_pos;
        while (m_pos < m_data.size() && !isSpace(m_data[m_pos]))
            ++m_pos;
        if (m_pos == start)
            m_failed = true;
        return m_data.substr(start, m_pos - start);
    }

    // White space skipped, then the rest of the line; the line end is consumed.
    std::string_view item() {
        if (m_failed)
            return {};
        skipSpace();
        std::size_t start = m_pos;
        while (m_pos < m_data.size() && m_data[m_pos] != '\n')
            ++m_pos;
        std::string_view line = m_data.substr(start, m_pos - start);
        if (m_pos < m_data.size())
            ++m_pos;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty() || line.size() > kMaxItem) {
            m_failed = true;
            return {};
        }
        return line;
    }

    // The rest of a header line: at most 49 characters and the line feed.
    void skipRestOfLine() {
        if (m_failed)
            return;
        for (int count = 0; m_pos < m_data.size() && count < 50; ++count)
            if (m_data[m_pos++] == '\n')
                break;
    }

    void skipSpace() {
        while (m_pos < m_data.size() && isSpace(m_data[m_pos]))
            ++m_pos;
    }

private:
    int fail() {
        m_failed = true;
        return 0;
    }

    std::string_view m_data;
    std::size_t m_pos = 0;
    bool m_failed = false;
};

// A pointer's target: leading blanks, an optional sign, then digits up to the
// first non-digit; no digits give 0.  Out-of-range values name no node.
std::int32_t targetNumber(std::string_view name) {
    std::size_t i = 0;
    while (i < name.size() && isSpace(name[i]))
        ++i;
    bool negative = false;
    if (i < name.size() && (name[i] == '+' || name[i] == '-'))
        negative = name[i++] == '-';
    std::int64_t value = 0;
    for (; i < name.size() && name[i] >= '0' && name[i] <= '9'; ++i) {
        value = value * 10 + (name[i] - '0');
        if (value > std::numeric_limits<std::int32_t>::max())
            return -1;
    }
    return static_cast<std::int32_t>(negative ? -value : value);
}

class TermReader {
public:
    TermReader(Reader& in, TermGraph& graph) : m_in(in), m_graph(graph) {}

    // One term: its root record and, depth first, the records of its children.
    // The reader node that reads it counts as a node while it exists.
    Node* readTerm() {
        m_graph.nodeCreated();
        m_stack.clear();
        Node* done = startRecord();
        while (!m_stack.empty()) {
            if (!done) {
                done = startRecord();
                continue;
            }
            Frame& f = m_stack.back();
            if (f.node->kind == NodeKind::Abstraction) {
                f.node->left = done;
                m_in.item();
            } else if (!f.leftDone) {
                f.node->left = done;
                f.leftDone = true;
                done = nullptr;
                continue;
            } else {
                f.node->right = done;
                m_in.item();
            }
            done = f.node;
            m_stack.pop_back();
        }
        m_graph.nodeDestroyed();
        return done;
    }

private:
    struct Frame {
        Node* node;
        bool leftDone;
    };

    // Reads a record up to its first child; returns the node when the record
    // is complete (a leaf), nullptr when its children are to follow.
    Node* startRecord() {
        std::int32_t number = m_in.integer();
        m_in.marker();
        std::string_view tag = m_in.upTo(4, '\n');
        NodeKind kind;
        if (tag == "@COM")
            kind = NodeKind::Combination;
        else if (tag == "@ABS")
            kind = NodeKind::Abstraction;
        else if (tag == "@VAR")
            kind = NodeKind::Variable;
        else if (tag == "@ANY" || tag == "@FRE")
            kind = NodeKind::Free;
        else if (tag == "@PTR")
            kind = NodeKind::Pointer;
        else
            throw FormatError{kWrongRecord};

        Node* node = m_graph.createLoaded(kind, number);
        switch (kind) {
        case NodeKind::Abstraction:
            node->name = m_graph.names.intern(m_in.item());
            m_in.item();
            m_stack.push_back({node, false});
            return nullptr;
        case NodeKind::Combination:
            m_in.item();
            m_stack.push_back({node, false});
            return nullptr;
        case NodeKind::Pointer: {
            std::string_view digits = m_in.item();
            node->name = m_graph.names.intern(digits);
            node->target = targetNumber(digits);
            m_in.skipSpace();
            return node;
        }
        default:
            node->name = m_graph.names.intern(m_in.item());
            m_in.skipSpace();
            return node;
        }
    }

    Reader& m_in;
    TermGraph& m_graph;
    std::vector<Frame> m_stack;
};

void loadInto(std::string_view contents, TermGraph& graph) {
    Reader in(contents);
    if (!in.upTo(49, '@').empty())
        throw FormatError{kWrongFormat};
    if (in.upTo(49, ' ') != "@ADR")
        throw FormatError{kWrongFormat};
    std::int32_t addressCount = in.integer();
    std::size_t addressCeiling = std::max(contents.size(), kSmallFileAddresses);
    if (addressCount < 0 || static_cast<std::size_t>(addressCount) > addressCeiling)
        throw FormatError{kWrongRecord};
    graph.createTables(addressCount);
    in.skipRestOfLine();

    in.upTo(4, ' ');
    std::int32_t declarationCount = in.integer();
    // A count larger than the blocks that follow ends at the first missing
    // block with the block message; only the reservation below is bounded.
    if (declarationCount < 0)
        throw FormatError{kWrongRecord};
    graph.declarationCount = declarationCount;
    graph.declarations.reserve(std::min<std::size_t>(declarationCount, contents.size() / 8));
    in.skipRestOfLine();

    TermReader terms(in, graph);
    for (std::int32_t i = 0; i < declarationCount; ++i) {
        std::string_view tag = in.upTo(4, ' ');
        std::string_view name = in.word();
        if (tag != "@DEC")
            throw FormatError{kWrongFormat};
        DeclarationEntry& entry = graph.declarations.emplace_back();
        entry.name = graph.names.intern(name);
        entry.term = terms.readTerm();
    }
    if (in.word() != "@PRG")
        throw FormatError{kWrongFormat};
    graph.programTerm = terms.readTerm();

    if (in.failed() || !graph.checkLoadedGraph())
        throw FormatError{kWrongRecord};
}

}  // namespace

LoadResult loadProgramText(std::string_view contents, TermGraph& graph) {
    try {
        loadInto(contents, graph);
        return {true, {}};
    } catch (const FormatError& error) {
        return {false, error.message};
    } catch (const std::bad_alloc&) {
        return {false, {}};
    } catch (const std::exception&) {
        return {false, "Can't load file."};
    }
}

LoadResult loadProgram(const std::string& path, TermGraph& graph) {
    if (path.empty())
        return {false, {}};
    if (!file_kinds::nameContains(path, file_kinds::kCompiledProgram))
        return {false, "No vrk Program"};

    files::ReadResult file = files::readRegularFile(path, kMaxProgramBytes);
    switch (file.status) {
    case files::ReadStatus::Ok: break;
    case files::ReadStatus::NotFound:
    case files::ReadStatus::NotRegular:
    case files::ReadStatus::CannotOpen: return {false, "Error loading Program :" + path};
    case files::ReadStatus::OutOfMemory: return {false, {}};
    case files::ReadStatus::TooLarge:
    case files::ReadStatus::ReadFailed: return {false, "Can't load file."};
    }
    return loadProgramText(file.bytes, graph);
}

}  // namespace qel::engine

// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/loader.h"

#include "core/file_access.h"
#include "core/file_kinds.h"
#include "engine/format_reader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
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
// Larger than any file the compiler writes (its node limit times the longest
// record), small enough to refuse a runaway file before reading it.
constexpr std::size_t kMaxProgramBytes = std::size_t(4) << 30;

struct FormatError {
    const char* message;
};

// A pointer's target: leading blanks, an optional sign, then digits up to the
// first non-digit; no digits give 0.  Out-of-range values name no node.
std::int32_t targetNumber(std::string_view name) {
    std::size_t i = 0;
    while (i < name.size() && (name[i] == ' ' || (name[i] >= '\t' && name[i] <= '\r')))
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

// Names interned a few records after they are read.  A name's bucket is
// fetched when the name is read and looked into only after the records that
// follow, so that the lookups' cache misses (new names miss, mostly) overlap
// instead of following one another.  Names are interned in the order they
// were read: each gets the id it would get if interned at once.
class PendingNames {
public:
    explicit PendingNames(NameTable& names) : m_names(names) {}

    // Sets `into` to the id of `text`, at the latest by the next `flush`.
    void add(NameId& into, std::string_view text) {
        if (text.empty()) {  // a read that failed: the load is refused later
            into = 0;
            return;
        }
        if (text.size() > kLongest) {
            flush();
            into = m_names.intern(text);
            return;
        }
        if (m_added - m_interned == kDepth)
            internOldest();
        Pending& pending = m_pending[m_added++ % kDepth];
        pending.into = &into;
        pending.hash = NameTable::hashOf(text);
        pending.length = static_cast<std::uint8_t>(text.size());
        std::memcpy(pending.text, text.data(), text.size());
        m_names.prefetch(pending.hash);
    }
    void flush() {
        while (m_interned != m_added)
            internOldest();
    }

private:
    static constexpr std::size_t kDepth = 16;
    static constexpr std::size_t kLongest = FormatReader::kMaxItem;
    struct Pending {
        NameId* into;
        std::uint64_t hash;
        std::uint8_t length;
        char text[kLongest];
    };
    void internOldest() {
        const Pending& pending = m_pending[m_interned++ % kDepth];
        *pending.into = m_names.intern({pending.text, pending.length}, pending.hash);
    }

    NameTable& m_names;
    Pending m_pending[kDepth];
    std::size_t m_added = 0;
    std::size_t m_interned = 0;
};

class TermReader {
public:
    TermReader(FormatReader& in, TermGraph& graph, PendingNames& names) : m_in(in), m_graph(graph), m_names(names) {}

    // One term: its root record and, depth first, the records of its children.
    // The reader node that reads it counts as a node while it exists.  The
    // records whose children are being read are linked through `pass.end`,
    // innermost first, so a deep term needs no stack beside its nodes.
    Node* readTerm() {
        m_graph.nodeCreated();
        Node* open = nullptr;
        Node* done = nullptr;
        for (;;) {
            if (!done) {
                Node* node = startRecord();
                if (node->kind != NodeKind::Abstraction && node->kind != NodeKind::Combination) {
                    done = node;
                } else {
                    node->pass.end = open;
                    open = node;
                }
                continue;
            }
            if (!open) {
                // Blank lines may follow a term that is one leaf.  (Inside
                // a term the next record or line end skips them anyway.)
                if (done->kind != NodeKind::Abstraction && done->kind != NodeKind::Combination)
                    m_in.skipSpace();
                break;
            }
            if (open->kind == NodeKind::Combination && !open->left) {
                open->left = done;
                done = nullptr;  // the right part follows
                continue;
            }
            (open->kind == NodeKind::Abstraction ? open->left : open->right) = done;
            m_in.item();
            done = open;
            open = open->pass.end;
            done->pass.end = nullptr;
        }
        m_graph.nodeDestroyed();
        return done;
    }

private:
    // Reads a record up to its first child and builds its node; an
    // abstraction's or combination's children follow.
    Node* startRecord() {
        // The kinds of FormatReader::kTags, in their order.
        static constexpr NodeKind kKinds[] = {NodeKind::Combination, NodeKind::Abstraction, NodeKind::Variable,
                                              NodeKind::Free,        NodeKind::Free,        NodeKind::Pointer};
        std::int32_t number = 0;
        const int tag = m_in.recordStart(number);
        if (tag == FormatReader::kNoTag)
            throw FormatError{kWrongRecord};
        const NodeKind kind = kKinds[tag];

        Node* node = m_graph.createLoaded(kind, number);
        switch (kind) {
        case NodeKind::Abstraction:
            m_names.add(node->name, m_in.item());
            m_in.item();
            break;
        case NodeKind::Combination: m_in.item(); break;
        case NodeKind::Pointer:
            node->target = targetNumber(m_in.item());
            m_graph.loadedPointer(node);
            break;
        default: m_names.add(node->name, m_in.item()); break;
        }
        return node;
    }

    FormatReader& m_in;
    TermGraph& m_graph;
    PendingNames& m_names;
};

// `bytes`: the size of the whole file, which bounds how many nodes it can hold.
void loadInto(FormatReader& in, std::size_t bytes, TermGraph& graph) {
    if (!in.upTo(49, '@').empty())
        throw FormatError{kWrongFormat};
    if (in.upTo(49, ' ') != "@ADR")
        throw FormatError{kWrongFormat};
    std::int32_t addressCount = in.integer();
    std::size_t addressCeiling = std::max(bytes, kSmallFileAddresses);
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
    graph.declarations.reserve(std::min<std::size_t>(declarationCount, bytes / 8));
    in.skipRestOfLine();

    PendingNames names(graph.names);
    TermReader terms(in, graph, names);
    for (std::int32_t i = 0; i < declarationCount; ++i) {
        const bool isDeclaration = in.upTo(4, ' ') == "@DEC";
        const std::string_view name = in.word();
        if (!isDeclaration)
            throw FormatError{kWrongFormat};
        if (graph.declarations.size() == graph.declarations.capacity())
            names.flush();  // no pending name may point into the entries as they move
        DeclarationEntry& entry = graph.declarations.emplace_back();
        names.add(entry.name, name);
        entry.term = terms.readTerm();
    }
    if (in.word() != "@PRG")
        throw FormatError{kWrongFormat};
    graph.programTerm = terms.readTerm();
    names.flush();

    if (in.failed() || !graph.checkLoadedGraph())
        throw FormatError{kWrongRecord};
}

template <class Load>
LoadResult guarded(Load load) {
    try {
        load();
        return {true, {}};
    } catch (const FormatError& error) {
        return {false, error.message};
    } catch (const FileReadError&) {
        return {false, "Can't load file."};
    } catch (const std::bad_alloc&) {
        return {false, {}};
    } catch (const std::exception&) {
        return {false, "Can't load file."};
    }
}

}  // namespace

LoadResult loadProgramText(std::string_view contents, TermGraph& graph) {
    return guarded([&] {
        FormatReader in(contents);
        loadInto(in, contents.size(), graph);
    });
}

LoadResult loadProgram(const std::string& path, TermGraph& graph, std::size_t bufferBytes) {
    if (path.empty())
        return {false, {}};
    if (!file_kinds::nameContains(path, file_kinds::kCompiledProgram))
        return {false, "No vrk Program"};

    files::RegularFileReader file;
    switch (file.open(path, kMaxProgramBytes)) {
    case files::ReadStatus::Ok: break;
    case files::ReadStatus::NotFound:
    case files::ReadStatus::NotRegular:
    case files::ReadStatus::CannotOpen: return {false, "Error loading Program :" + path};
    case files::ReadStatus::OutOfMemory: return {false, {}};
    case files::ReadStatus::TooLarge:
    case files::ReadStatus::ReadFailed: return {false, "Can't load file."};
    }
    return guarded([&] {
        FormatReader in(file, bufferBytes);
        loadInto(in, file.size(), graph);
    });
}

}  // namespace qel::engine

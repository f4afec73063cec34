// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The terms of a compile, kept in one arena and linked by index, with their
// names kept once each in a table, so that a large source costs a small
// fixed amount of memory per node and no allocation per node.

#include "compiler/diagnostics.h"

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vrk {

enum class TermKind : std::uint8_t {
    Abstraction,  // name = bound variable, left = body
    Application,  // left = function, right = argument
    Name,         // a variable as written; the resolver turns it into one of the next three
    Bound,        // a variable bound by an enclosing abstraction; name = that binder's name
    Free,         // a variable bound nowhere
    Reference,    // a use of a definition; definition = its index
};

inline constexpr std::int32_t kNoTerm = -1;

using NameId = std::uint32_t;

// Every name of a compile: each text written in the sources kept once, and
// each renamed binder's name as the name it renames and its number, so that
// a source with millions of renamed binders costs no string for each.
class NameTable {
public:
    NameId intern(std::string_view text) {
        if (auto it = m_index.find(text); it != m_index.end())
            return it->second;
        const std::string& kept = m_texts.emplace_back(text);
        auto id = static_cast<NameId>(m_texts.size() - 1);
        m_index.emplace(kept, id);
        return id;
    }
    // The name `base` followed by "_" and `number`, distinct from every name
    // interned (the sources' variable names have no "_").
    NameId renamed(NameId base, std::uint32_t number) {
        m_renamed.push_back({base, number});
        return kRenamedFlag | static_cast<NameId>(m_renamed.size() - 1);
    }
    std::string text(NameId id) const {
        if (!(id & kRenamedFlag))
            return m_texts[id];
        const Renamed& r = m_renamed[id & ~kRenamedFlag];
        return text(r.base) + "_" + std::to_string(r.number);
    }

private:
    static constexpr NameId kRenamedFlag = NameId(1) << 31;
    struct Renamed {
        NameId base;
        std::uint32_t number;
    };
    std::deque<std::string> m_texts;  // stable addresses for the index's keys
    std::unordered_map<std::string_view, NameId> m_index;
    std::deque<Renamed> m_renamed;
};

struct TermNode {
    TermKind kind = TermKind::Name;
    std::int32_t left = kNoTerm;
    union {
        std::int32_t right = kNoTerm;  // Application
        std::int32_t definition;       // Reference: the definition's index
    };
    SourcePos pos;
    NameId name = 0;  // Name, Bound, Free, Abstraction; a Name that uses a definition has its "_" name
};
static_assert(sizeof(TermNode) <= 24, "term nodes stay small");

// The nodes in blocks that never move, so that growing the arena never holds
// the old and the new copy at once.
class TermArena {
public:
    void push_back(const TermNode& node) { m_nodes.push_back(node); }
    std::size_t size() const { return m_nodes.size(); }
    TermNode& operator[](std::int32_t index) { return m_nodes[static_cast<std::size_t>(index)]; }
    const TermNode& operator[](std::int32_t index) const { return m_nodes[static_cast<std::size_t>(index)]; }
    std::string nameOf(const TermNode& node) const { return names.text(node.name); }

    NameTable names;

private:
    std::deque<TermNode> m_nodes;
};

struct Definition {
    std::string name;
    SourcePos pos;
    int file = 0;                 // index into the compile's file list
    std::int32_t root = kNoTerm;  // kNoTerm when its term had errors
    SourcePos keywordPos;         // of its "define"
    SourcePos end;                // just after its last token
};

struct ProgramItem {
    SourcePos pos;
    int file = 0;
    std::int32_t root = kNoTerm;
    SourcePos end;  // just after its last token
};

}  // namespace vrk

// SPDX-License-Identifier: GPL-3.0-or-later
#include "explorer/model/term_text.h"

#include <functional>
#include <unordered_map>

namespace qel::explorer {

using engine::SnapKind;
using engine::SnapNode;

namespace {

// Structure hashes, bound names aside, for every node of a term.
std::vector<std::size_t> hashes(const TermSnapshot& t) {
    std::vector<std::size_t> h(t.nodes.size());
    auto mix = [](std::size_t a, std::size_t b) { return a ^ (b + 0x9e3779b97f4a7c15ull + (a << 6) + (a >> 2)); };
    // Nodes lie in prefix order, so a child's index is greater than its parent's. Walking from the
    // last node back to the first has each child's hash ready when its parent mixes it in, without
    // recursion.
    for (std::size_t k = t.nodes.size(); k-- > 0;) {
        const SnapNode& n = t.nodes[k];
        const auto i = static_cast<std::uint32_t>(k);
        switch (n.kind) {
        // The abstraction's own name stays out of the hash, while variables and free names below
        // mix in theirs.
        case SnapKind::Abstraction: h[k] = mix(1, h[t.body(i)]); break;
        case SnapKind::Application: h[k] = mix(mix(2, h[t.left(i)]), h[t.right(i)]); break;
        case SnapKind::Variable: h[k] = mix(3, std::hash<std::string_view>{}(t.nameOf(n.name))); break;
        case SnapKind::Free: h[k] = mix(4, std::hash<std::string_view>{}(t.nameOf(n.name))); break;
        case SnapKind::Elided: h[k] = mix(5, k); break;
        }
    }
    return h;
}

// Compares the prefix ranges [i, end) and [j, end) node by node. With equal lengths and equal
// kinds in prefix order the trees have the same shape, since a kind fixes how many children a node
// has. Names are compared at variables and free names, not at abstractions. An elided node equals
// nothing, not even another elided node, because what it stands for is unknown.
bool sameShape(const TermSnapshot& a, std::uint32_t i, const TermSnapshot& b, std::uint32_t j) {
    if (a.nodes[i].end - i != b.nodes[j].end - j)
        return false;
    const std::uint32_t count = a.nodes[i].end - i;
    for (std::uint32_t k = 0; k < count; ++k) {
        const SnapNode& x = a.nodes[i + k];
        const SnapNode& y = b.nodes[j + k];
        if (x.kind != y.kind || x.kind == SnapKind::Elided)
            return false;
        if ((x.kind == SnapKind::Variable || x.kind == SnapKind::Free) && a.nameOf(x.name) != b.nameOf(y.name))
            return false;
    }
    return true;
}

}  // namespace

std::vector<std::string> markNames(const TermSnapshot& term, const std::vector<NamedTerm>& declarations) {
    std::vector<std::string> names(term.nodes.size());
    // Labels already in the snapshot come first, so the matching below can't overwrite them. A
    // label of 0 means the node has none.
    for (std::size_t i = 0; i < term.nodes.size(); ++i)
        if (term.nodes[i].label)
            names[i] = term.nameOf(term.nodes[i].label);
    if (term.empty())
        return names;
    const std::vector<std::size_t> own = hashes(term);
    // A name once given stays, so going backwards lets the later of two equal declarations win.
    for (auto d = declarations.rbegin(); d != declarations.rend(); ++d) {
        // A declaration with elided parts can't be compared in full, and an empty one has no root
        // hash to read below.
        if (!d->term || d->term->empty() || d->term->elided())
            continue;
        const std::size_t model = hashes(*d->term)[0];
        std::vector<std::uint32_t> stack{0};
        while (!stack.empty()) {
            const std::uint32_t i = stack.back();
            stack.pop_back();
            if (!names[i].empty())
                continue;  // a named subterm keeps its name; nothing below it is named again
            // The hash rules out most nodes cheaply; sameShape then confirms the match, as
            // different terms may share a hash. The walk runs from the root down, so the largest
            // matching subterm gets the name. Names given earlier further down remain in the list
            // and show up if the outer one is expanded.
            if (own[i] == model && sameShape(term, i, *d->term, 0)) {
                names[i] = d->name;
                continue;
            }
            const SnapNode& n = term.nodes[i];
            if (n.kind == SnapKind::Abstraction)
                stack.push_back(term.body(i));
            if (n.kind == SnapKind::Application) {
                stack.push_back(term.right(i));
                stack.push_back(term.left(i));
            }
        }
    }
    return names;
}

// "x_12" is shown as "x", while "_id" and "x" stay whole. The result is a view into `name`, so it
// lives no longer than that string.
std::string_view shownName(std::string_view name, bool showRenaming) {
    if (showRenaming)
        return name;
    const std::size_t cut = name.find('_');
    return cut == std::string_view::npos || cut == 0 ? name : name.substr(0, cut);
}

TermText renderText(const TermSnapshot& term, const TextOptions& options, std::uint32_t root) {
    TermText out;
    // Spans are indexed by node of the whole term even when `root` is a subterm; nodes outside it
    // keep {0, 0}. A root out of range gives empty text.
    out.spans.assign(term.nodes.size(), {0, 0});
    if (root >= term.nodes.size())
        return out;
    // The name that replaces node i, or empty to write it out. An expanded node is written out
    // whatever name it has. When `names` is given it must have an entry for each node, and the
    // snapshot's labels are then ignored.
    auto nameAt = [&](std::uint32_t i) -> std::string_view {
        if (!options.useNames)
            return {};
        if (options.expanded && options.expanded->count(i))
            return {};
        if (options.names)
            return (*options.names)[i];
        return term.nodes[i].label ? term.nameOf(term.nodes[i].label) : std::string_view();
    };
    // Work items: a node to open, or the close of one (high bit set).
    constexpr std::uint32_t kClose = 0x80000000u;
    // Stands for the space between the two parts of an application. Node indices must stay below
    // this value, or they would be taken for a blank or a close.
    constexpr std::uint32_t kBlank = 0x7fffffffu;
    std::vector<std::uint32_t> stack{root};
    while (!stack.empty()) {
        const std::uint32_t item = stack.back();
        stack.pop_back();
        if (item == kBlank) {
            out.text += ' ';
            continue;
        }
        // A close comes off the stack after everything inside its node has been written, so the
        // text length is now the node's end.
        if (item & kClose) {
            const std::uint32_t i = item & ~kClose;
            out.text += ')';
            out.spans[i].second = static_cast<std::uint32_t>(out.text.size());
            continue;
        }
        const std::uint32_t i = item;
        const SnapNode& n = term.nodes[i];
        // Offsets count bytes of the string, so a character outside ASCII takes up more than one.
        const auto begin = static_cast<std::uint32_t>(out.text.size());
        const std::string_view name = nameAt(i);
        // The children aren't pushed, which leaves the spans of everything under a named node at
        // {0, 0}.
        if (!name.empty()) {
            out.text += name;
            out.spans[i] = {begin, static_cast<std::uint32_t>(out.text.size())};
            continue;
        }
        out.spans[i].first = begin;
        switch (n.kind) {
        case SnapKind::Abstraction:
            out.text += "(~";
            out.text += shownName(term.nameOf(n.name), options.showRenaming);
            out.text += '.';
            stack.push_back(i | kClose);
            stack.push_back(term.body(i));
            break;
        // The stack gives back the last push first, so the pieces go on in reverse: left, blank,
        // right, close come off in reading order. For "(f a)" the spans are {0, 5} for the
        // application, {1, 2} for f and {3, 4} for a.
        case SnapKind::Application:
            out.text += '(';
            stack.push_back(i | kClose);
            stack.push_back(term.right(i));
            stack.push_back(kBlank);
            stack.push_back(term.left(i));
            break;
        case SnapKind::Elided:
            out.text += "\u2026";
            out.spans[i].second = static_cast<std::uint32_t>(out.text.size());
            break;
        default:
            out.text += shownName(term.nameOf(n.name), options.showRenaming);
            out.spans[i].second = static_cast<std::uint32_t>(out.text.size());
            break;
        }
    }
    return out;
}

// Indices within each part shift by the part's offset. With (~x.x) and y, the abstraction moves by
// 1, so its ends become 3 and its variable's binder 1; the argument moves by 3 and ends at 4,
// which is also the root's end.
TermSnapshot applied(const TermSnapshot& abstraction, const TermSnapshot& argument) {
    TermSnapshot out;
    std::unordered_map<std::string, std::uint32_t> index;
    // Each part has its own name table, so names are looked up as text and numbered anew in the
    // joint table.
    auto intern = [&](std::string_view name) {
        auto [it, added] = index.emplace(std::string(name), static_cast<std::uint32_t>(out.names.size()));
        if (added)
            out.names.emplace_back(name);
        return it->second;
    };
    out.nodes.push_back({SnapKind::Application, 0, 0, -1, 0});
    for (const TermSnapshot* part : {&abstraction, &argument}) {
        const auto offset = static_cast<std::uint32_t>(out.nodes.size());
        // Each node is taken by value, so the shifts leave the input snapshots as they were.
        for (SnapNode n : part->nodes) {
            if (n.name)
                n.name = intern(part->nameOf(n.name));
            if (n.label)
                n.label = intern(part->nameOf(n.label));
            // A variable's `extra` is the index of its binder and must move with it; a negative
            // value is no index and stays.
            if (n.kind == SnapKind::Variable && n.extra >= 0)
                n.extra += static_cast<std::int32_t>(offset);
            n.end += offset;
            out.nodes.push_back(n);
        }
    }
    out.nodes[0].end = static_cast<std::uint32_t>(out.nodes.size());
    out.fullSize = 1 + abstraction.fullSize + argument.fullSize;
    return out;
}

// Expects the abstraction as the root, at index 0. A variable of the same name under an inner
// abstraction links to that one and isn't counted.
std::set<std::uint32_t> boundOccurrences(const TermSnapshot& abstraction) {
    std::set<std::uint32_t> found;
    for (std::uint32_t i = 0; i < abstraction.nodes.size(); ++i)
        if (abstraction.nodes[i].kind == SnapKind::Variable && abstraction.nodes[i].extra == 0)
            found.insert(i);
    return found;
}

std::set<std::uint32_t> substitutedCopies(const TermSnapshot& abstraction, const TermSnapshot& result) {
    std::set<std::uint32_t> copies;
    if (abstraction.nodes.size() < 2 || result.empty())
        return copies;
    // The body and the result side by side: they agree node for node except
    // where a bound occurrence became a copy of the argument.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> stack{{1, 0}};
    // Starts with the body at index 1 against the result's root. Each side finds its children
    // through its own snapshot, because indices drift apart once a copy is larger than the
    // variable it replaced. For (~x.(x x)) applied to (f a), the result has 7 nodes and the copies
    // are 1 to 3 and 4 to 6.
    while (!stack.empty()) {
        auto [i, j] = stack.back();
        stack.pop_back();
        if (i >= abstraction.nodes.size() || j >= result.nodes.size())
            continue;
        const SnapNode& b = abstraction.nodes[i];
        if (b.kind == SnapKind::Variable && b.extra == 0) {
            for (std::uint32_t k = j; k < result.nodes[j].end; ++k)
                copies.insert(k);
            continue;
        }
        // Where the kinds differ the two no longer correspond, so this branch is left without
        // marking anything.
        if (b.kind != result.nodes[j].kind)
            continue;
        if (b.kind == SnapKind::Abstraction)
            stack.emplace_back(abstraction.body(i), result.body(j));
        if (b.kind == SnapKind::Application) {
            stack.emplace_back(abstraction.left(i), result.left(j));
            stack.emplace_back(abstraction.right(i), result.right(j));
        }
    }
    return copies;
}

namespace {

// Recursive descent over the text, adding nodes in prefix order. A reader serves one read, since
// read() moves the snapshot out.
class Reader {
public:
    explicit Reader(std::string_view text) : m_s(text) {}

    std::optional<TermSnapshot> read() {
        // Text left over after a complete term makes the whole input invalid, as in "(f a) b".
        if (!term() || m_pos != m_s.size())
            return std::nullopt;
        m_out.fullSize = static_cast<std::int64_t>(m_out.nodes.size());
        return std::move(m_out);
    }

private:
    static bool nameChar(char c) { return c != '(' && c != ')' && c != '~' && c != '.' && c != ' ' && c != '\t'; }

    std::uint32_t intern(std::string_view name) {
        auto [it, added] = m_index.emplace(std::string(name), static_cast<std::uint32_t>(m_out.names.size()));
        if (added)
            m_out.names.emplace_back(name);
        return it->second;
    }

    bool name(std::string_view& got) {
        const std::size_t start = m_pos;
        while (m_pos < m_s.size() && nameChar(m_s[m_pos]))
            ++m_pos;
        got = m_s.substr(start, m_pos - start);
        return !got.empty();
    }

    bool term() {
        // Bounds the recursion so that deeply nested text fails instead of exhausting the call
        // stack. Failing paths needn't lower the count, because one failure ends the whole read.
        if (++m_depth > 20000)
            return false;
        // Kept as an index, not a reference: reading the children grows the vector and may move
        // its nodes.
        const auto index = static_cast<std::uint32_t>(m_out.nodes.size());
        bool ok = false;
        if (m_pos < m_s.size() && m_s[m_pos] == '(') {
            ++m_pos;
            if (m_pos < m_s.size() && m_s[m_pos] == '~') {
                ++m_pos;
                std::string_view bound;
                if (!name(bound) || m_pos >= m_s.size() || m_s[m_pos] != '.')
                    return false;
                ++m_pos;
                m_out.nodes.push_back({SnapKind::Abstraction, intern(bound), 0, -1, 0});
                // The binder is in scope for its body only. In (~x.(~x.x)) the list for x is {0,
                // 1} at the variable, which links to the last entry, 1.
                m_scopes[std::string(bound)].push_back(index);
                ok = term();
                m_scopes[std::string(bound)].pop_back();
            } else {
                m_out.nodes.push_back({SnapKind::Application, 0, 0, -1, 0});
                // Evaluated left to right, so the function's nodes precede the argument's. Exactly
                // one space must separate them.
                ok = term() && m_pos < m_s.size() && m_s[m_pos++] == ' ' && term();
            }
            ok = ok && m_pos < m_s.size() && m_s[m_pos++] == ')';
        } else {
            std::string_view got;
            if (!name(got))
                return false;
            auto scope = m_scopes.find(std::string(got));
            // An empty list means each abstraction of that name has closed: in ((~x.x) x) the last
            // x is free.
            const bool bound = scope != m_scopes.end() && !scope->second.empty();
            m_out.nodes.push_back({bound ? SnapKind::Variable : SnapKind::Free, intern(got), 0,
                                   bound ? static_cast<std::int32_t>(scope->second.back()) : -1, 0});
            ok = true;
        }
        // The subterm is complete here, so the next free index is one past its last node.
        m_out.nodes[index].end = static_cast<std::uint32_t>(m_out.nodes.size());
        --m_depth;
        return ok;
    }

    std::string_view m_s;
    std::size_t m_pos = 0;
    int m_depth = 0;
    TermSnapshot m_out;
    std::unordered_map<std::string, std::uint32_t> m_index;
    std::unordered_map<std::string, std::vector<std::uint32_t>> m_scopes;
};

}  // namespace

std::optional<TermSnapshot> parseTerm(std::string_view text) {
    // Trailing line ends and spaces are dropped, but leading ones are not: a space can't begin a
    // term, so " x" gives nothing.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.remove_suffix(1);
    if (text.empty())
        return std::nullopt;
    return Reader(text).read();
}

}  // namespace qel::explorer

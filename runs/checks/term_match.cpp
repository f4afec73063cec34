// SPDX-License-Identifier: GPL-3.0-or-later
#include "runs/checks/term_match.h"

#include <algorithm>

namespace qel {
namespace {

using engine::SnapKind;
using engine::TermSnapshot;

// Tells whether a term encodes a value, builds such encodings, and compares terms, all on node
// indexes in prefix order. The first class walks an existing term from its root along bodies, left
// and right parts; the second writes the same shapes node by node, so a change to an encoding has
// to be made in both. A variable refers to its binder by that binder's index, which keeps binder
// names out of the matching and lets two terms be compared index by index. The functions at the
// end are the way in, and standsFor and valueTerm make a fresh matcher or builder for each call.
class ValueMatcher {
public:
    explicit ValueMatcher(const TermSnapshot& term) : m_t(term) {}

    // Recursive: list and pair come back here for their parts, so `i` is the root of a subterm and
    // not only 0. The body of an abstraction directly follows it in prefix order, hence the second
    // binder is looked for at i + 1. An index past the end or a part left out fails the kind test
    // and gives false.
    bool matches(std::uint32_t i, const vrk::CheckValue& value) const {
        using Kind = vrk::CheckValue::Kind;
        if (!isAbstraction(i))
            return false;
        switch (value.kind) {
        case Kind::Number: return isAbstraction(i + 1) && numeral(i, i + 1, value.number);
        // With i = 0, ~a b. a has a variable at node 2 bound to 0 and matches true; ~a b. b has it
        // bound to 1 and matches false.
        case Kind::Boolean: return isAbstraction(i + 1) && boundTo(m_t.body(i + 1), value.boolean ? i : i + 1);
        case Kind::List: return isAbstraction(i + 1) && list(i, i + 1, value.items);
        case Kind::Pair: return pair(i, value.items);
        }
        return false;
    }

private:
    bool isKind(std::uint32_t i, SnapKind kind) const { return i < m_t.nodes.size() && m_t.nodes[i].kind == kind; }
    bool isAbstraction(std::uint32_t i) const { return isKind(i, SnapKind::Abstraction); }
    bool isApplication(std::uint32_t i) const { return isKind(i, SnapKind::Application); }
    bool boundTo(std::uint32_t i, std::uint32_t binder) const {
        return isKind(i, SnapKind::Variable) && m_t.nodes[i].extra == static_cast<std::int32_t>(binder);
    }
    // `head` applied to a first argument: the application's left part is
    // (head first), and `first` is where that argument begins.
    bool appliesBinder(std::uint32_t i, std::uint32_t binder, std::uint32_t& first) const {
        // The order matters: left() is asked only of a node already known to be an application.
        // `first` is left untouched when the answer is false.
        if (!isApplication(i) || !isApplication(m_t.left(i)) || !boundTo(m_t.left(m_t.left(i)), binder))
            return false;
        first = m_t.right(m_t.left(i));
        return true;
    }

    bool numeral(std::uint32_t f, std::uint32_t x, std::uint64_t count) const {
        std::uint32_t i = m_t.body(x);
        // For 2 the nodes are 0 f, 1 x, 2 application, 3 f, 4 application, 5 f, 6 x: `i` goes 2,
        // 4, 6 and must end on the variable bound to 1. A count far larger than the term costs
        // nothing extra, as the loop ends at the first node that does not fit.
        for (std::uint64_t k = 0; k < count; ++k) {
            if (!isApplication(i) || !boundTo(m_t.left(i), f))
                return false;
            i = m_t.right(i);
        }
        return boundTo(i, x);
    }

    bool list(std::uint32_t c, std::uint32_t n, const std::vector<vrk::CheckValue>& items) const {
        std::uint32_t i = m_t.body(n);
        for (const vrk::CheckValue& item : items) {
            std::uint32_t element = 0;
            if (!appliesBinder(i, c, element) || !matches(element, item))
                return false;
            i = m_t.right(i);
        }
        // After the last item only the inner binder may remain. A term with more elements than the
        // value still has an application here and fails; for an empty list this is the whole test.
        return boundTo(i, n);
    }

    bool pair(std::uint32_t s, const std::vector<vrk::CheckValue>& parts) const {
        const std::uint32_t body = m_t.body(s);
        std::uint32_t first = 0;
        // The size is tested first because parts[0] and parts[1] are read without a check.
        return parts.size() == 2 && appliesBinder(body, s, first) && matches(first, parts[0]) &&
               matches(m_t.right(body), parts[1]);
    }

    const TermSnapshot& m_t;
};

// Builds an encoding node by node in prefix order; each subterm's end is
// set once its last node is in.
class ValueTermBuilder {
public:
    // The limit covers the whole term, nested values included, since they all push into the same
    // snapshot.
    explicit ValueTermBuilder(std::size_t maxNodes) : m_max(maxNodes) {}

    bool value(const vrk::CheckValue& v) {
        using Kind = vrk::CheckValue::Kind;
        switch (v.kind) {
        case Kind::Number: return number(v.number);
        case Kind::Boolean: return boolean(v.boolean);
        case Kind::List: return list(v.items);
        case Kind::Pair: return pair(v.items);
        }
        return false;
    }
    // To be called once, after value() returned true: it moves the term out, and after a failure
    // some nodes would still have no end.
    TermSnapshot take() {
        m_t.fullSize = static_cast<std::int64_t>(m_t.nodes.size());
        return std::move(m_t);
    }

private:
    // The node's index; nothing once the term would grow beyond the limit.
    std::optional<std::uint32_t> push(SnapKind kind, std::uint32_t name = 0, std::int32_t binder = -1) {
        if (m_t.nodes.size() >= m_max)
            return std::nullopt;
        // The end stays 0 for abstractions and applications until close() sets it; a variable is a
        // subterm of one node, so its end is known at once.
        m_t.nodes.push_back({kind, name, 0, binder, 0});
        if (kind == SnapKind::Variable)
            m_t.nodes.back().end = static_cast<std::uint32_t>(m_t.nodes.size());
        return static_cast<std::uint32_t>(m_t.nodes.size() - 1);
    }
    std::uint32_t nameIndex(std::string_view name) {
        // The search starts at 1 because index 0 is what push() gives to nodes without a name,
        // such as applications.
        for (std::uint32_t i = 1; i < m_t.names.size(); ++i)
            if (m_t.names[i] == name)
                return i;
        m_t.names.emplace_back(name);
        return static_cast<std::uint32_t>(m_t.names.size() - 1);
    }
    std::optional<std::uint32_t> binder(std::string_view name) { return push(SnapKind::Abstraction, nameIndex(name)); }
    bool variable(std::uint32_t binder) {
        // The name is copied from the binder for display, while the binder's index does the
        // binding. Nested values may therefore reuse a name like f without their variables being
        // confused.
        return push(SnapKind::Variable, m_t.nodes[binder].name, static_cast<std::int32_t>(binder)).has_value();
    }
    // Every node in `open` ends where the term built so far ends.
    void close(const std::vector<std::uint32_t>& open) {
        for (std::uint32_t i : open)
            m_t.nodes[i].end = static_cast<std::uint32_t>(m_t.nodes.size());
    }

    bool number(std::uint64_t count) {
        // A number takes 2 * count + 3 nodes: 2 needs 7, so with a limit of 6 the push of the
        // final x fails. Each application stays open until the end, as its right part runs to the
        // last node.
        const auto f = binder("f");
        const auto x = f ? binder("x") : std::nullopt;
        if (!x)
            return false;
        std::vector<std::uint32_t> open{*f, *x};
        for (std::uint64_t k = 0; k < count; ++k) {
            const auto app = push(SnapKind::Application);
            if (!app || !variable(*f))
                return false;
            open.push_back(*app);
        }
        if (!variable(*x))
            return false;
        close(open);
        return true;
    }
    bool boolean(bool truth) {
        const auto t = binder("t");
        const auto f = t ? binder("f") : std::nullopt;
        if (!f || !variable(truth ? *t : *f))
            return false;
        close({*t, *f});
        return true;
    }
    // (head part) as the left side of an application whose right side
    // follows: the inner application ends after `part`.
    bool appliedTo(std::uint32_t head, const vrk::CheckValue& part, std::vector<std::uint32_t>& open) {
        // For the pair of 0 and true: 0 s, 1 outer, 2 inner, 3 s, 4 to 6 the first part. The inner
        // application is closed with end 7, where the second part begins; the outer one goes to
        // `open`, since only the caller knows when its right part is complete.
        const auto outer = push(SnapKind::Application);
        const auto inner = outer ? push(SnapKind::Application) : std::nullopt;
        if (!inner || !variable(head) || !value(part))
            return false;
        close({*inner});
        open.push_back(*outer);
        return true;
    }
    bool list(const std::vector<vrk::CheckValue>& items) {
        const auto c = binder("c");
        const auto n = c ? binder("n") : std::nullopt;
        if (!n)
            return false;
        std::vector<std::uint32_t> open{*c, *n};
        for (const vrk::CheckValue& item : items)
            if (!appliedTo(*c, item, open))
                return false;
        if (!variable(*n))
            return false;
        close(open);
        return true;
    }
    bool pair(const std::vector<vrk::CheckValue>& parts) {
        const auto s = binder("s");
        std::vector<std::uint32_t> open;
        // The second part is written directly after the inner application, which makes it the
        // right side of the outer one. Only then may the outer application and the binder be
        // closed.
        if (!s || parts.size() != 2 || !appliedTo(*s, parts[0], open) || !value(parts[1]))
            return false;
        open.push_back(*s);
        close(open);
        return true;
    }

    std::size_t m_max;
    TermSnapshot m_t;
};

}  // namespace

bool hasRedex(const TermSnapshot& term) {
    // A flat scan reaches every subterm, since all nodes lie in one array; an empty snapshot gives
    // false.
    for (std::uint32_t i = 0; i < term.nodes.size(); ++i) {
        const SnapKind kind = term.nodes[i].kind;
        if (kind == SnapKind::Elided ||
            (kind == SnapKind::Application && term.nodes[term.left(i)].kind == SnapKind::Abstraction))
            return true;
    }
    return false;
}

std::optional<std::uint32_t> firstDifference(const TermSnapshot& a, const TermSnapshot& b) {
    // In two prefix orders of the same shape so far, nodes in the same place
    // have the same index, and so have binders.
    const std::size_t common = std::min(a.nodes.size(), b.nodes.size());
    for (std::uint32_t i = 0; i < common; ++i) {
        const engine::SnapNode& x = a.nodes[i];
        const engine::SnapNode& y = b.nodes[i];
        if (x.kind != y.kind || x.kind == SnapKind::Elided)
            return i;
        // Names are compared as text, because a name index has meaning only within its own
        // snapshot. Names of abstractions are never compared.
        const bool named = x.kind == SnapKind::Free || (x.kind == SnapKind::Variable && x.extra < 0);
        // ~x y. x and ~a b. b agree at nodes 0 and 1 and part at node 2, where the binders are 0
        // and 1, so the result is 2.
        if (x.kind == SnapKind::Variable && x.extra != y.extra)
            return i;
        if (named && a.nameOf(x.name) != b.nameOf(y.name))
            return i;
    }
    // Whole terms of equal kinds node by node have the same size; only an
    // empty snapshot is shorter.
    if (a.nodes.size() != b.nodes.size())
        return static_cast<std::uint32_t>(common);
    return std::nullopt;
}

bool sameUpToBoundNames(const TermSnapshot& a, const TermSnapshot& b) {
    return !a.elided() && !b.elided() && !firstDifference(a, b);
}

bool standsFor(const TermSnapshot& term, const vrk::CheckValue& value) {
    // The root is node 0; on an empty snapshot the matcher's range test gives false.
    return !term.elided() && ValueMatcher(term).matches(0, value);
}

std::optional<TermSnapshot> valueTerm(const vrk::CheckValue& value, std::size_t maxNodes) {
    ValueTermBuilder builder(maxNodes);
    if (!builder.value(value))
        return std::nullopt;
    return builder.take();
}

}  // namespace qel

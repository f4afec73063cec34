// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/cli/term_match.h"

namespace qel {
namespace {

using engine::SnapKind;
using engine::TermSnapshot;

// Compares stored terms node by node, without reducing them: with each other, or with the lambda
// encoding of an expected number, boolean, list or pair. Nodes lie in prefix order and a bound
// variable carries its binder's index, so binders are told apart by index and not by name. The
// matcher starts at the root, node 0, and calls itself for list items and pair parts. A term with
// elided parts neither equals another nor matches a value.
class ValueMatcher {
public:
    explicit ValueMatcher(const TermSnapshot& term) : m_t(term) {}

    bool matches(std::uint32_t i, const vrk::CheckValue& value) const {
        using Kind = vrk::CheckValue::Kind;
        if (!isAbstraction(i))
            return false;
        switch (value.kind) {
        case Kind::Number: return isAbstraction(i + 1) && numeral(i, i + 1, value.number);
        // True is the outer binder's variable, false the inner one's. False, 0 and the empty list
        // are the same term, so the expected kind decides how it is read.
        case Kind::Boolean: return isAbstraction(i + 1) && boundTo(m_t.body(i + 1), value.boolean ? i : i + 1);
        case Kind::List: return isAbstraction(i + 1) && list(i, i + 1, value.items);
        case Kind::Pair: return pair(i, value.items);
        }
        return false;
    }

private:
    // An index past the end has no kind, so callers may ask about i + 1 freely. They check the
    // kind before they take body, left or right.
    bool isKind(std::uint32_t i, SnapKind kind) const { return i < m_t.nodes.size() && m_t.nodes[i].kind == kind; }
    bool isAbstraction(std::uint32_t i) const { return isKind(i, SnapKind::Abstraction); }
    bool isApplication(std::uint32_t i) const { return isKind(i, SnapKind::Application); }
    bool boundTo(std::uint32_t i, std::uint32_t binder) const {
        return isKind(i, SnapKind::Variable) && m_t.nodes[i].extra == static_cast<std::int32_t>(binder);
    }
    // `head` applied to a first argument: the application's left part is
    // (head first), and `first` is where that argument begins.
    bool appliesBinder(std::uint32_t i, std::uint32_t binder, std::uint32_t& first) const {
        if (!isApplication(i) || !isApplication(m_t.left(i)) || !boundTo(m_t.left(m_t.left(i)), binder))
            return false;
        first = m_t.right(m_t.left(i));
        return true;
    }

    // For 2 the nodes are 0 and 1 the binders, 2 application, 3 f, 4 application, 5 f, 6 x: i goes
    // 2, 4, 6 and must end on the variable bound at 1.
    bool numeral(std::uint32_t f, std::uint32_t x, std::uint64_t count) const {
        std::uint32_t i = m_t.body(x);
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
        return boundTo(i, n);
    }

    bool pair(std::uint32_t s, const std::vector<vrk::CheckValue>& parts) const {
        const std::uint32_t body = m_t.body(s);
        std::uint32_t first = 0;
        return parts.size() == 2 && appliesBinder(body, s, first) && matches(first, parts[0]) &&
               matches(m_t.right(body), parts[1]);
    }

    const TermSnapshot& m_t;
};

}  // namespace

bool hasRedex(const TermSnapshot& term) {
    for (std::uint32_t i = 0; i < term.nodes.size(); ++i) {
        const SnapKind kind = term.nodes[i].kind;
        // What an elided node leaves out is unknown, so it counts as a redex.
        if (kind == SnapKind::Elided ||
            (kind == SnapKind::Application && term.nodes[term.left(i)].kind == SnapKind::Abstraction))
            return true;
    }
    return false;
}

bool sameUpToBoundNames(const TermSnapshot& a, const TermSnapshot& b) {
    if (a.nodes.size() != b.nodes.size() || a.elided() || b.elided())
        return false;
    // In two prefix orders of the same shape, binders in the same place have
    // the same index.
    for (std::size_t i = 0; i < a.nodes.size(); ++i) {
        const engine::SnapNode& x = a.nodes[i];
        const engine::SnapNode& y = b.nodes[i];
        if (x.kind != y.kind || x.end != y.end || x.kind == SnapKind::Elided)
            return false;
        // Only names that no binder in the term explains are compared; a bound variable is settled
        // by its binder's index, so λx.x equals λy.y.
        const bool named = x.kind == SnapKind::Free || (x.kind == SnapKind::Variable && x.extra < 0);
        if (x.kind == SnapKind::Variable && x.extra != y.extra)
            return false;
        if (named && a.nameOf(x.name) != b.nameOf(y.name))
            return false;
    }
    return true;
}

bool standsFor(const TermSnapshot& term, const vrk::CheckValue& value) {
    return !term.elided() && ValueMatcher(term).matches(0, value);
}

}  // namespace qel

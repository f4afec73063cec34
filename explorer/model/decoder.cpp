// SPDX-License-Identifier: GPL-3.0-or-later
#include "explorer/model/decoder.h"

namespace qel::explorer {

namespace {

using engine::SnapKind;
using engine::TermSnapshot;

// Reads a term snapshot as a value by matching shapes directly on its node array. decode() first
// turns away a root outside the array and a subterm that is not closed; Decoder::value() then
// tries numeral, boolean, list and pair in that order, and list and pair call it again for their
// parts. A part that fails makes the whole value fail, so no half-read text comes out.
// decodeResult() checks the reasons that rule a value out before it decodes, and valueLine() words
// the outcome. A Decoder holds only a reference, so the snapshot must outlive it.
class Decoder {
public:
    explicit Decoder(const TermSnapshot& term) : m_t(term) {}

    // The order matters for ~a b. b: numeral() takes it as 0 unless the names are t f or c n, and
    // only then do boolean() and list() get to see it. Depth counts values nested in values, not
    // length: a list of 500 numerals reaches depth 1.
    std::optional<std::string> value(std::uint32_t i, int depth = 0) {
        if (depth > kMaxDepth || !isAbstraction(i))
            return std::nullopt;
        const std::uint32_t inner = m_t.body(i);
        if (isAbstraction(inner)) {
            if (auto n = numeral(i, inner))
                return std::to_string(*n);
            if (auto b = boolean(i, inner))
                return b;
            if (auto l = list(i, inner, depth))
                return l;
        }
        return pair(i, depth);
    }

private:
    static constexpr int kMaxDepth = 200;

    bool isAbstraction(std::uint32_t i) const {
        return i < m_t.nodes.size() && m_t.nodes[i].kind == SnapKind::Abstraction;
    }
    bool isApplication(std::uint32_t i) const { return m_t.nodes[i].kind == SnapKind::Application; }
    // A variable's extra is the node index of its binder, so two binders of the same name are
    // never confused.
    bool isBoundTo(std::uint32_t i, std::uint32_t binder) const {
        return m_t.nodes[i].kind == SnapKind::Variable && m_t.nodes[i].extra == static_cast<std::int32_t>(binder);
    }
    std::string_view nameOf(std::uint32_t i) const { return shortName(m_t.nameOf(m_t.nodes[i].name)); }
    static std::string_view shortName(std::string_view name) {
        // Cuts a name at its first underscore, so t_3 compares equal to t; a name that begins with
        // an underscore is kept whole.
        const std::size_t cut = name.find('_');
        return cut == std::string_view::npos || cut == 0 ? name : name.substr(0, cut);
    }

    // ~f x. f (f ... x)
    std::optional<long long> numeral(std::uint32_t f, std::uint32_t x) const {
        // Walks down the right-hand side and counts the applications of f. For ~f x. f (f x) it
        // passes two applications, ends on x and returns 2; ending on anything but x is no
        // numeral.
        long long count = 0;
        std::uint32_t i = m_t.body(x);
        while (isApplication(i)) {
            if (!isBoundTo(m_t.left(i), f))
                return std::nullopt;
            ++count;
            i = m_t.right(i);
        }
        if (!isBoundTo(i, x))
            return std::nullopt;
        if (count == 0 && emptyReadsAsOther(f, x))
            return std::nullopt;
        return count;
    }

    // ~a b. b reads as 0 unless its names say false or the empty list.
    bool emptyReadsAsOther(std::uint32_t a, std::uint32_t b) const {
        return (nameOf(a) == "t" && nameOf(b) == "f") || (nameOf(a) == "c" && nameOf(b) == "n");
    }

    std::optional<std::string> boolean(std::uint32_t a, std::uint32_t b) const {
        const std::uint32_t body = m_t.body(b);
        if (isBoundTo(body, a))
            return "true";
        if (isBoundTo(body, b) && nameOf(a) == "t" && nameOf(b) == "f")
            return "false";
        return std::nullopt;
    }

    // ~c n. c e1 (c e2 ... n)
    std::optional<std::string> list(std::uint32_t c, std::uint32_t n, int depth) {
        // Each round expects (c e) applied to the rest: the element is the right part of the head,
        // and the rest becomes the next node. The body c 1 (c 2 n) gives "[1, 2" and the closing
        // bracket is added once the walk has ended on n.
        std::string out = "[";
        std::uint32_t i = m_t.body(n);
        bool first = true;
        while (isApplication(i)) {
            const std::uint32_t head = m_t.left(i);
            if (!isApplication(head) || !isBoundTo(m_t.left(head), c))
                return std::nullopt;
            auto element = value(m_t.right(head), depth + 1);
            if (!element)
                return std::nullopt;
            out += first ? "" : ", ";
            out += *element;
            first = false;
            i = m_t.right(i);
        }
        if (!isBoundTo(i, n))
            return std::nullopt;
        // Without a single element only the binder names tell the empty list from zero and false.
        if (first && !(nameOf(c) == "c" && nameOf(n) == "n"))
            return std::nullopt;
        return out + "]";
    }

    // ~s. s a b
    std::optional<std::string> pair(std::uint32_t s, int depth) {
        // The body must be (s a) b. A part that mentions s is refused further down, because
        // value() accepts only variables bound inside the part itself.
        const std::uint32_t body = m_t.body(s);
        if (!isApplication(body))
            return std::nullopt;
        const std::uint32_t head = m_t.left(body);
        if (!isApplication(head) || !isBoundTo(m_t.left(head), s))
            return std::nullopt;
        auto first = value(m_t.right(head), depth + 1);
        if (!first)
            return std::nullopt;
        auto second = value(m_t.right(body), depth + 1);
        if (!second)
            return std::nullopt;
        return "(" + *first + ", " + *second + ")";
    }

    const TermSnapshot& m_t;
};

// A part that refers to a binder outside itself is no value of its own;
// the shapes above check their own binders, this checks the rest.
bool closedBelow(const TermSnapshot& term, std::uint32_t root) {
    // Nodes stand in prefix order, so the subterm is the range from root to its end, and a binder
    // around it has a smaller index than root. With root 5, a variable whose extra is 2 points
    // outside, one whose extra is 6 does not.
    const std::uint32_t end = term.nodes[root].end;
    for (std::uint32_t i = root; i < end; ++i) {
        const engine::SnapNode& n = term.nodes[i];
        if (n.kind == SnapKind::Elided || n.kind == SnapKind::Free)
            return false;
        if (n.kind == SnapKind::Variable && (n.extra < static_cast<std::int32_t>(root)))
            return false;
    }
    return true;
}

}  // namespace

std::optional<std::string> decode(const engine::TermSnapshot& term, std::uint32_t root) {
    // The range check must come first, as closedBelow() indexes the node array with root.
    if (root >= term.nodes.size() || !closedBelow(term, root))
        return std::nullopt;
    return Decoder(term).value(root);
}

ResultValue decodeResult(const engine::TermSnapshot& term, bool brokenOff) {
    using Missing = ResultValue::Missing;
    // A broken-off run outranks the other reasons, even if its term would decode. Elided parts are
    // checked before decoding, which would otherwise fail on them and report a mere mismatch of
    // shape.
    if (brokenOff)
        return {std::nullopt, Missing::BrokenOff};
    if (term.elided())
        return {std::nullopt, Missing::TooLarge};
    std::optional<std::string> value = decode(term);
    return {value, value ? Missing::No : Missing::Shape};
}

std::string ResultValue::reason() const {
    switch (missing) {
    case Missing::BrokenOff: return "the run was broken off";
    case Missing::TooLarge: return "the term is too large to decode";
    // A missing shape gives no reason, so valueLine() prints a plain "Value: none" for it.
    case Missing::No:
    case Missing::Shape: break;
    }
    return {};
}

std::string valueLine(const ResultValue& result) {
    if (result.value)
        return "Value: " + *result.value + "\n";
    const std::string why = result.reason();
    return why.empty() ? "Value: none\n" : "Value: none (" + why + ")\n";
}

}  // namespace qel::explorer

// SPDX-License-Identifier: GPL-3.0-or-later
#include "compiler/writer.h"

#include <algorithm>
#include <charconv>
#include <deque>

namespace vrk {
namespace {

// Turns a resolved unit's term trees into the numbered text records of a compiled program, in two
// passes that must agree. planNodes counts the nodes first; writeProgram derives every
// declaration's root number from those counts before any record exists, and TextWriter then
// numbers the nodes as it writes them. Both calls therefore need the same unit and the same
// optimize flag, or pointers would name the wrong nodes. The walks keep their own stacks instead
// of recursing, so that a deep term does not use up the call stack. Text gathers in one shared
// string and leaves through the sink in pieces.
constexpr std::size_t kPieceBytes = std::size_t(1) << 20;
// Deeper records are indented as deep as this, so that a record's line is
// never longer than a fixed width and a file grows as its program grows.
constexpr int kMaxIndent = 32;

// Sums stop at kMaxNodes + 1, which marks a program as too large and stays far from 64-bit
// overflow: 15,000,000 + 15,000,000 gives 20,000,001.
std::int64_t saturatedAdd(std::int64_t a, std::int64_t b) { return std::min(a + b, kMaxNodes + 1); }

// Nodes of one term, a use of a definition counting as `useSize(definition)`.
template <class UseSize>
std::int64_t countNodes(const TermArena& arena, std::int32_t root, UseSize useSize) {
    // The order of the visits does not matter, as only the sum is kept. A definition applied to
    // itself counts 1 + 5 + 5 = 11 when its useSize is 5, and 3 when each use is a pointer.
    std::int64_t count = 0;
    std::vector<std::int32_t> stack{root};
    while (!stack.empty()) {
        const TermNode& node = arena[stack.back()];
        stack.pop_back();
        switch (node.kind) {
        case TermKind::Abstraction:
            count = saturatedAdd(count, 1);
            stack.push_back(node.left);
            break;
        case TermKind::Application:
            count = saturatedAdd(count, 1);
            stack.push_back(node.left);
            stack.push_back(node.right);
            break;
        case TermKind::Reference: count = saturatedAdd(count, useSize(node.definition)); break;
        default: count = saturatedAdd(count, 1); break;
        }
    }
    return count;
}

// Definitions that `root` uses, each once.
std::vector<int> usedDefinitions(const TermArena& arena, std::int32_t root) {
    std::vector<int> used;
    std::vector<std::int32_t> stack{root};
    while (!stack.empty()) {
        const TermNode& node = arena[stack.back()];
        stack.pop_back();
        if (node.kind == TermKind::Abstraction)
            stack.push_back(node.left);
        if (node.kind == TermKind::Application) {
            stack.push_back(node.left);
            stack.push_back(node.right);
        }
        if (node.kind == TermKind::Reference)
            used.push_back(node.definition);
    }
    std::sort(used.begin(), used.end());
    used.erase(std::unique(used.begin(), used.end()), used.end());
    return used;
}

// Expanded sizes, computed after the sizes of the definitions each one uses
// (the resolver has ruled out cycles).
std::vector<std::int64_t> expandedSizes(const CompileUnit& unit) {
    const std::size_t count = unit.definitions.size();
    std::vector<std::int64_t> size(count, -1);
    std::vector<std::vector<int>> uses(count);
    for (std::size_t i = 0; i < count; ++i)
        uses[i] = usedDefinitions(unit.arena, unit.definitions[i].root);
    auto sizeOf = [&](int definition) { return size[definition]; };
    for (std::size_t start = 0; start < count; ++start) {
        std::vector<std::pair<int, std::size_t>> stack{{static_cast<int>(start), 0}};
        while (!stack.empty()) {
            auto& [definition, next] = stack.back();
            // An earlier start may have sized this one already. If definition 0 uses 1, start 0
            // sizes 1 and then 0, and start 1 is dropped here.
            if (size[definition] >= 0) {
                stack.pop_back();
                continue;
            }
            if (next < uses[definition].size()) {
                // next moves on before the push, because push_back may reallocate the stack and
                // leave definition and next dangling; the loop fetches them afresh.
                int used = uses[definition][next++];
                if (size[used] < 0)
                    stack.push_back({used, 0});
                continue;
            }
            size[definition] = countNodes(unit.arena, unit.definitions[definition].root, sizeOf);
            stack.pop_back();
        }
    }
    return size;
}

class TextWriter {
public:
    TextWriter(const CompileUnit& unit, bool optimize, std::string& out, const TextSink& sink)
        : m_unit(unit), m_optimize(optimize), m_out(out), m_sink(sink) {}

    // Hands the text gathered so far to the sink.
    bool flush() {
        // With nothing gathered the sink is not called and the flush counts as accepted. The
        // buffer is emptied even when the sink refuses, so the writing must stop after false.
        bool accepted = m_out.empty() || m_sink(m_out);
        m_out.clear();
        return accepted;
    }

    void setDeclarationRoots(std::vector<std::int64_t> roots) { m_roots = std::move(roots); }

    // Returns false as soon as the sink refuses a piece; a shorter rest stays in m_out for the
    // next call or the last flush. Applying f to x, both free, opens combination 1, writes f as 2,
    // then through Rest x as 3, and Close ends it with ") 1".
    bool term(std::int32_t root) {
        // A combination leaves one frame for the rest of its record while its
        // function part is written; the argument and the closing item are
        // taken out of it only then, so a long chain of applications keeps
        // one small frame per level.
        enum class Step : std::uint8_t { Open, Rest, Close };
        struct Frame {
            std::int32_t node;
            std::int32_t number;  // Rest, Close: the combination's or abstraction's number
            std::int16_t depth;   // indentation depth, which stops growing at kMaxIndent
            Step step;
        };
        auto deeper = [](std::int16_t depth) { return static_cast<std::int16_t>(std::min(depth + 1, kMaxIndent)); };
        // In blocks: a deep term's stack grows without ever being copied.
        std::deque<Frame> stack{{root, 0, 0, Step::Open}};
        while (!stack.empty()) {
            if (m_out.size() >= kPieceBytes && !flush())
                return false;
            Frame frame = stack.back();
            stack.pop_back();
            if (frame.step == Step::Close) {
                indent(frame.depth);
                m_out += ") ";
                number(frame.number);
                m_out += '\n';
                continue;
            }
            const TermNode& node = m_unit.arena[frame.node];
            if (frame.step == Step::Rest) {
                stack.push_back({frame.node, frame.number, frame.depth, Step::Close});
                stack.push_back({node.right, 0, deeper(frame.depth), Step::Open});
                continue;
            }
            if (node.kind == TermKind::Reference && !m_optimize) {
                // The copy takes the place of the use: the use itself spends no number and the
                // depth stays the same. Each copy's nodes get new numbers, as planNodes counted
                // them.
                stack.push_back({m_unit.definitions[node.definition].root, 0, frame.depth, Step::Open});
                continue;
            }
            // Numbers start at 1 and go on across calls, so the order of the term() calls fixes
            // them. They fit 32 bits while the plan's total is within kMaxNodes.
            const auto self = static_cast<std::int32_t>(++m_next);
            indent(frame.depth);
            number(self);
            switch (node.kind) {
            case TermKind::Abstraction:
                m_out += ":@ABS ";
                m_out += m_unit.arena.nameOf(node);
                m_out += '\n';
                indent(deeper(frame.depth));
                m_out += ".\n";
                stack.push_back({frame.node, self, frame.depth, Step::Close});
                stack.push_back({node.left, 0, deeper(frame.depth), Step::Open});
                break;
            case TermKind::Application:
                m_out += ":@COM apply\n";
                stack.push_back({frame.node, self, frame.depth, Step::Rest});
                stack.push_back({node.left, 0, deeper(frame.depth), Step::Open});
                break;
            case TermKind::Bound:
                m_out += ":@VAR ";
                m_out += m_unit.arena.nameOf(node);
                m_out += '\n';
                break;
            case TermKind::Free:
                m_out += ":@FRE ";
                m_out += m_unit.arena.nameOf(node);
                m_out += '\n';
                break;
            case TermKind::Reference:
                m_out += ":@PTR ";
                // The root number comes from the plan, so a definition can be pointed to before
                // its own declaration is written.
                number(m_roots[node.definition]);
                m_out += '\n';
                break;
            case TermKind::Name: break;  // resolved before writing
            }
        }
        return true;
    }

    void number(std::int64_t value) {
        // 24 bytes hold every 64-bit value, at most 19 digits and a sign. to_chars adds no
        // terminator, hence the append up to result.ptr.
        char buffer[24];
        auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
        m_out.append(buffer, result.ptr);
    }

private:
    void indent(int depth) { m_out.append(static_cast<std::size_t>(std::min(depth, kMaxIndent)), ' '); }

    const CompileUnit& m_unit;
    bool m_optimize;
    std::string& m_out;
    const TextSink& m_sink;
    std::vector<std::int64_t> m_roots;
    std::int64_t m_next = 0;
};

}  // namespace

NodePlan planNodes(const CompileUnit& unit, bool optimize) {
    NodePlan plan;
    std::vector<std::int64_t> expanded;
    if (optimize) {
        auto pointer = [](int) { return std::int64_t{1}; };
        for (const Definition& definition : unit.definitions)
            plan.definitionNodes.push_back(countNodes(unit.arena, definition.root, pointer));
        plan.programNodes = countNodes(unit.arena, unit.programs.at(0).root, pointer);
    } else {
        plan.definitionNodes = expandedSizes(unit);
        auto copy = [&](int definition) { return plan.definitionNodes[definition]; };
        plan.programNodes = countNodes(unit.arena, unit.programs.at(0).root, copy);
    }
    for (std::int64_t nodes : plan.definitionNodes)
        plan.totalNodes = saturatedAdd(plan.totalNodes, nodes);
    plan.totalNodes = saturatedAdd(plan.totalNodes, plan.programNodes);
    return plan;
}

bool writeProgram(const CompileUnit& unit, const NodePlan& plan, bool optimize,
                  const std::function<void(std::size_t)>& declarationWritten, const TextSink& sink) {
    std::string out;
    out.reserve(kPieceBytes + 4096);
    TextWriter writer(unit, optimize, out, sink);

    std::vector<std::int64_t> roots;
    // Declarations come first and in order, so each root is 1 plus the nodes before it: counts 5
    // and 3 give roots 1 and 6, and the program starts at 9. This holds only for a plan that did
    // not saturate.
    std::int64_t next = 1;
    for (std::int64_t nodes : plan.definitionNodes) {
        roots.push_back(next);
        next += nodes;
    }
    writer.setDeclarationRoots(std::move(roots));

    out += "@ADR ";
    writer.number(plan.totalNodes);
    out += " nodes\n@DCL ";
    writer.number(static_cast<std::int64_t>(unit.definitions.size()));
    out += " declarations\n";
    for (std::size_t i = 0; i < unit.definitions.size(); ++i) {
        out += "@DEC ";
        out += unit.definitions[i].name;
        out += '\n';
        if (!writer.term(unit.definitions[i].root))
            return false;
        // At this point the end of the block may still sit in out and not have reached the sink.
        if (declarationWritten)
            declarationWritten(i);
    }
    out += "@PRG\n";
    // The flush hands over the last, partly filled piece, which term() leaves behind.
    return writer.term(unit.programs.at(0).root) && writer.flush();
}

}  // namespace vrk

#include "compiler/writer.h"

#include <algorithm>
#include <charconv>

namespace vrk {
namespace {

std::int64_t saturatedAdd(std::int64_t a, std::int64_t b) { return std::min(a + b, kMaxNodes + 1); }

// Nodes of one term, a use of a definition counting as `useSize(definition)`.
template <class UseSize>
std::int64_t countNodes(const TermArena& arena, std::int32_t root, UseSize useSize) {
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
        if (node.kind == TermKind::Abstraction) stack.push_back(node.left);
        if (node.kind == TermKind::Application) {
            stack.push_back(node.left);
            stack.push_back(node.right);
        }
        if (node.kind == TermKind::Reference) used.push_back(node.definition);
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
    for (std::size_t i = 0; i < count; ++i) uses[i] = usedDefinitions(unit.arena, unit.definitions[i].root);
    auto sizeOf = [&](int definition) { return size[definition]; };
    for (std::size_t start = 0; start < count; ++start) {
        std::vector<std::pair<int, std::size_t>> stack{{static_cast<int>(start), 0}};
        while (!stack.empty()) {
            auto& [definition, next] = stack.back();
            if (size[definition] >= 0) {
                stack.pop_back();
                continue;
            }
            if (next < uses[definition].size()) {
                int used = uses[definition][next++];
                if (size[used] < 0) stack.push_back({used, 0});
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
    TextWriter(const CompileUnit& unit, bool optimize, std::string& out)
        : m_unit(unit), m_optimize(optimize), m_out(out) {}

    void setDeclarationRoots(std::vector<std::int64_t> roots) { m_roots = std::move(roots); }

    void term(std::int32_t root) {
        struct Frame {
            std::int32_t node;
            int depth;
            std::int64_t closes;  // > 0: write the closing item of this node number
        };
        std::vector<Frame> stack{{root, 0, 0}};
        while (!stack.empty()) {
            Frame frame = stack.back();
            stack.pop_back();
            if (frame.closes > 0) {
                indent(frame.depth);
                m_out += ") ";
                number(frame.closes);
                m_out += '\n';
                continue;
            }
            const TermNode& node = m_unit.arena[frame.node];
            if (node.kind == TermKind::Reference && !m_optimize) {
                stack.push_back({m_unit.definitions[node.definition].root, frame.depth, 0});
                continue;
            }
            const std::int64_t self = ++m_next;
            indent(frame.depth);
            number(self);
            switch (node.kind) {
            case TermKind::Abstraction:
                m_out += ":@ABS ";
                m_out += node.name;
                m_out += '\n';
                indent(frame.depth + 1);
                m_out += ".\n";
                stack.push_back({frame.node, frame.depth, self});
                stack.push_back({node.left, frame.depth + 1, 0});
                break;
            case TermKind::Application:
                m_out += ":@COM apply\n";
                stack.push_back({frame.node, frame.depth, self});
                stack.push_back({node.right, frame.depth + 1, 0});
                stack.push_back({node.left, frame.depth + 1, 0});
                break;
            case TermKind::Bound:
                m_out += ":@VAR ";
                m_out += node.name;
                m_out += '\n';
                break;
            case TermKind::Free:
                m_out += ":@FRE ";
                m_out += node.name;
                m_out += '\n';
                break;
            case TermKind::Reference:
                m_out += ":@PTR ";
                number(m_roots[node.definition]);
                m_out += '\n';
                break;
            case TermKind::Name: break;  // resolved before writing
            }
        }
    }

    void number(std::int64_t value) {
        char buffer[24];
        auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
        m_out.append(buffer, result.ptr);
    }

private:
    void indent(int depth) { m_out.append(static_cast<std::size_t>(std::min(depth, 60)), ' '); }

    const CompileUnit& m_unit;
    bool m_optimize;
    std::string& m_out;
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
    for (std::int64_t nodes : plan.definitionNodes) plan.totalNodes = saturatedAdd(plan.totalNodes, nodes);
    plan.totalNodes = saturatedAdd(plan.totalNodes, plan.programNodes);
    return plan;
}

std::string writeProgram(const CompileUnit& unit, const NodePlan& plan, bool optimize,
                         const std::function<void(std::size_t)>& declarationWritten) {
    std::string out;
    out.reserve(static_cast<std::size_t>(plan.totalNodes) * 24 + 256);
    TextWriter writer(unit, optimize, out);

    std::vector<std::int64_t> roots;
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
        writer.term(unit.definitions[i].root);
        if (declarationWritten) declarationWritten(i);
    }
    out += "@PRG\n";
    writer.term(unit.programs.at(0).root);
    return out;
}

}  // namespace vrk

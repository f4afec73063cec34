// SPDX-License-Identifier: GPL-3.0-or-later
#include "compiler/resolver.h"

#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace vrk {
namespace {

// Turns the raw names in the terms of a CompileUnit into bound variables, free variables and
// references to definitions, editing the arena in place. Definitions are first indexed by name and
// the programs counted; then every term is classified, which also collects the uses between
// definitions and the set of free names. The uses feed the cycle search, and the free names decide
// which binders are renamed, so both later steps need classification to have finished for all
// terms. The tree walks and the cycle search keep their own stacks instead of recursing, so depth
// costs heap and not call stack.
struct Use {
    int target;  // definition index
    SourcePos pos;
};

class Resolver {
public:
    Resolver(CompileUnit& unit, Diagnostics& diagnostics, LibrarySearch* libraries)
        : m_unit(unit), m_diag(diagnostics), m_libraries(libraries) {}

    void run() {
        indexDefinitions();
        checkPrograms();
        // One list per definition, needed before classifyNames() writes to it by index;
        // findCycles() also reads the lists that stay empty.
        m_uses.resize(m_unit.definitions.size());
        for (std::size_t i = 0; i < m_unit.definitions.size(); ++i)
            classifyNames(m_unit.definitions[i].root, m_unit.definitions[i].file, static_cast<int>(i));
        // Nothing can refer to a program, so it cannot be part of a cycle; owner -1 keeps its uses
        // from being recorded.
        for (const ProgramItem& program : m_unit.programs)
            classifyNames(program.root, program.file, -1);
        findCycles();
        // Waits until the programs are classified too: with "define _k ~y.y" and "program y", the
        // free y found last still forces the binder in _k to be renamed.
        for (const Definition& definition : m_unit.definitions)
            renameBinders(definition.root);
        for (const ProgramItem& program : m_unit.programs)
            renameBinders(program.root);
    }

private:
    const std::string& fileName(int file) const { return m_unit.files[file].displayName; }

    static std::string where(const std::string& file, SourcePos pos) {
        return file + ", line " + std::to_string(pos.line) + ", column " + std::to_string(pos.column);
    }

    void indexDefinitions() {
        m_byName.reserve(m_unit.definitions.size() * 2);
        for (std::size_t i = 0; i < m_unit.definitions.size(); ++i) {
            const Definition& definition = m_unit.definitions[i];
            // emplace() keeps the first entry, so uses go to the first definition of a name. A
            // duplicate is still classified and searched for cycles, but no use refers to it.
            auto [it, inserted] = m_byName.emplace(definition.name, static_cast<int>(i));
            if (!inserted) {
                const Definition& first = m_unit.definitions[it->second];
                m_diag.error(fileName(definition.file), definition.pos,
                             "duplicate definition of " + definition.name + " (the first one is in " +
                                 where(fileName(first.file), first.pos) + ")");
            }
        }
    }

    void checkPrograms() {
        // The first file alone decides: when it is a library, neither a missing nor an extra
        // program is reported.
        if (m_unit.files.empty() || m_unit.files[0].isLibrary)
            return;
        if (m_unit.programs.empty()) {
            m_diag.error(fileName(0), {1, 1}, "no program: a .lcp file needs one 'program' with the term to evaluate");
            return;
        }
        const ProgramItem& first = m_unit.programs[0];
        for (std::size_t i = 1; i < m_unit.programs.size(); ++i)
            m_diag.error(fileName(m_unit.programs[i].file), m_unit.programs[i].pos,
                         "a second program; a .lcp file has exactly one (the first is at line " +
                             std::to_string(first.pos.line) + ", column " + std::to_string(first.pos.column) + ")");
    }

    // Decides for every Name node whether it is bound, free or a definition use,
    // in reading order, which is the order of the messages and of the uses.  An
    // argument whose deciding shows nothing (a bound name, or a free name
    // already reported) is decided at once instead of waiting on the stack, so
    // a long chain of applications keeps the stack short.
    void classifyNames(std::int32_t root, int file, int owner) {
        // Items that failed to parse have no term to walk.
        if (root == kNoTerm)
            return;
        // How many enclosing lambdas bind each name at this point of the walk. A count is needed
        // because a name can be bound twice: in ~x.((~x.x) x), leaving the inner lambda drops it
        // from 2 to 1, so the last x is still bound.
        std::unordered_map<NameId, int> bound;
        struct Frame {
            std::int32_t node;
            bool leaving;
        };
        std::vector<Frame> stack{{root, false}};
        while (!stack.empty()) {
            Frame frame = stack.back();
            stack.pop_back();
            TermNode& node = m_unit.arena[frame.node];
            switch (node.kind) {
            case TermKind::Abstraction:
                if (frame.leaving) {
                    --bound[node.name];
                } else {
                    ++bound[node.name];
                    // Pushed below the body, so it is popped, and the count lowered, only after
                    // the whole body is done.
                    stack.push_back({frame.node, true});
                    stack.push_back({node.left, false});
                }
                break;
            case TermKind::Application:
                // Deciding the argument ahead of the left side is sound because the left side
                // restores every count it changes. For "f a b c" with bound arguments, the stack
                // never holds more than one frame for the chain.
                if (TermNode& argument = m_unit.arena[node.right]; decidesQuietly(argument, bound))
                    classifyName(argument, bound, file, owner);
                else
                    stack.push_back({node.right, false});
                // Pushed last and so popped first, which keeps the walk in reading order.
                stack.push_back({node.left, false});
                break;
            case TermKind::Name: classifyName(node, bound, file, owner); break;
            default: break;
            }
        }
    }

    // " (_succ is defined in std.lcl: add include "std.lcl")", or nothing.
    std::string whereDefined(const std::string& name) const {
        const std::optional<std::string> library = m_libraries ? m_libraries->includeFor(name) : std::nullopt;
        if (!library)
            return {};
        return " (" + name + " is defined in " + *library + ": add include \"" + *library + "\")";
    }

    bool decidesQuietly(const TermNode& node, const std::unordered_map<NameId, int>& bound) const {
        // A name with '_' is never quiet: it may raise an error or record a use, and both must
        // keep their order.
        if (node.kind != TermKind::Name || m_unit.arena.nameOf(node)[0] == '_')
            return false;
        // A name whose lambdas have all been left keeps an entry with count 0, so finding it is
        // not enough.
        auto it = bound.find(node.name);
        return (it != bound.end() && it->second > 0) || m_freeNames.count(node.name);
    }

    void classifyName(TermNode& node, const std::unordered_map<NameId, int>& bound, int file, int owner) {
        const std::string name = m_unit.arena.nameOf(node);
        if (name[0] == '_') {
            auto it = m_byName.find(name);
            if (it == m_byName.end()) {
                m_diag.error(fileName(file), node.pos, "unknown definition " + name + whereDefined(name));
                // The node stays a plain Name, which renameBinders() passes over.
                return;
            }
            node.kind = TermKind::Reference;
            node.definition = it->second;
            if (owner >= 0)
                m_uses[owner].push_back({it->second, node.pos});
            return;
        }
        auto it = bound.find(node.name);
        if (it != bound.end() && it->second > 0) {
            node.kind = TermKind::Bound;
            return;
        }
        node.kind = TermKind::Free;
        // insert() succeeds only the first time, so a free name is warned about once per compile,
        // at its first place.
        if (m_freeNames.insert(node.name).second)
            m_diag.warning(fileName(file), node.pos, "free variable " + name + " (bound by no lambda)");
    }

    // Depth-first search over the uses between definitions; a use of a
    // definition whose search is still open closes a cycle.
    void findCycles() {
        // Open definitions are exactly those on the stack. Done ones are not entered again, so two
        // definitions that share a third cause neither a repeated search nor a false cycle.
        enum class State : std::uint8_t { Unvisited, Open, Done };
        std::vector<State> state(m_unit.definitions.size(), State::Unvisited);
        struct Frame {
            int definition;
            std::size_t nextUse;
        };
        std::vector<Frame> stack;
        for (std::size_t start = 0; start < m_unit.definitions.size(); ++start) {
            if (state[start] != State::Unvisited)
                continue;
            stack.push_back({static_cast<int>(start), 0});
            state[start] = State::Open;
            while (!stack.empty()) {
                Frame& frame = stack.back();
                if (frame.nextUse == m_uses[frame.definition].size()) {
                    state[frame.definition] = State::Done;
                    stack.pop_back();
                    continue;
                }
                // nextUse moves on before the push below, which may relocate the frames and leave
                // `frame` dangling.
                const Use use = m_uses[frame.definition][frame.nextUse++];
                if (state[use.target] == State::Open) {
                    // Each closing use gets its own message, so a definition that names itself
                    // twice is reported twice.
                    reportCycle(stack, use);
                } else if (state[use.target] == State::Unvisited) {
                    state[use.target] = State::Open;
                    stack.push_back({use.target, 0});
                }
            }
        }
    }

    template <class Stack>
    void reportCycle(const Stack& stack, const Use& closing) {
        // Frames below the target lead to the cycle but are not in it. With _m, _a, _b on the
        // stack and _b using _a, `first` is 1 and the chain reads "_a -> _b -> _a". The loop ends
        // because an Open target is on the stack.
        std::size_t first = 0;
        while (stack[first].definition != closing.target)
            ++first;
        std::string chain;
        for (std::size_t i = first; i < stack.size(); ++i)
            chain += m_unit.definitions[stack[i].definition].name + " -> ";
        chain += m_unit.definitions[closing.target].name;
        const Definition& user = m_unit.definitions[stack.back().definition];
        m_diag.error(fileName(user.file), closing.pos,
                     "definition cycle " + chain +
                         ": a definition may not use itself, directly or through others; write recursion with a "
                         "fixed-point combinator such as _Y of the standard library");
    }

    // The counter runs on across all terms, so two renamed binders of one name get different
    // numbers, starting at 1.
    NameId freshName(NameId name) {
        return m_unit.arena.names.renamed(name, static_cast<std::uint32_t>(++m_renamed[name]));
    }

    void renameBinders(std::int32_t root) {
        if (root == kNoTerm)
            return;
        // Maps each written name to the current names of its enclosing binders, innermost last.
        std::unordered_map<NameId, std::vector<NameId>> scope;
        struct Frame {
            std::int32_t node;
            bool leaving;
            NameId written;  // leaving an abstraction: the name the user wrote
        };
        // Needs a name as written, so each Bound node may pass here only once. Its list is not
        // empty, since classifyNames() marks a name Bound only under a lambda that binds it.
        auto renameUse = [&](TermNode& node) { node.name = scope[node.name].back(); };
        std::vector<Frame> stack;
        stack.push_back({root, false, 0});
        while (!stack.empty()) {
            Frame frame = stack.back();
            stack.pop_back();
            if (frame.leaving) {
                // Looked up by the written name, because the node may carry its new name by now.
                scope[frame.written].pop_back();
                continue;
            }
            TermNode& node = m_unit.arena[frame.node];
            switch (node.kind) {
            case TermKind::Abstraction: {
                const NameId written = node.name;
                auto& names = scope[written];
                // Only nesting counts as shadowing: in (~x.x) (~x.x) the list is empty again at
                // the second lambda, and both keep x unless x is also free somewhere in the
                // compile.
                if (!names.empty() || m_freeNames.count(written))
                    node.name = freshName(written);
                names.push_back(node.name);
                stack.push_back({frame.node, true, written});
                stack.push_back({node.left, false, 0});
                break;
            }
            case TermKind::Application:
                // An argument that is a variable is renamed at once (see classifyNames).
                if (TermNode& argument = m_unit.arena[node.right]; argument.kind == TermKind::Bound)
                    renameUse(argument);
                else if (argument.kind == TermKind::Abstraction || argument.kind == TermKind::Application)
                    stack.push_back({node.right, false, 0});
                stack.push_back({node.left, false, 0});
                break;
            case TermKind::Bound: renameUse(node); break;
            // References, free variables and unknown definitions keep their names.
            default: break;
            }
        }
    }

    CompileUnit& m_unit;
    Diagnostics& m_diag;
    // May be null; unknown definitions are then reported without a hint.
    LibrarySearch* m_libraries;
    std::unordered_map<std::string, int> m_byName;
    std::vector<std::vector<Use>> m_uses;
    std::unordered_set<NameId> m_freeNames;
    std::unordered_map<NameId, int> m_renamed;
};

}  // namespace

// Expects terms as the parser leaves them, with every variable still a Name node.
void resolve(CompileUnit& unit, Diagnostics& diagnostics, LibrarySearch* libraries) {
    Resolver(unit, diagnostics, libraries).run();
}

}  // namespace vrk

// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/leftmost_naming.h"

#include <algorithm>
#include <string>

namespace qel::engine::leftmost {

namespace {

bool contains(const std::vector<NameId>& names, NameId name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

void append(std::vector<NameId>& into, const std::vector<NameId>& from) {
    into.insert(into.end(), from.begin(), from.end());
}

}  // namespace

Naming& Namer::naming(Env* entry) {
    if (!entry->naming)
        entry->naming = new Naming;
    return *entry->naming;
}

NameId Namer::nameOf(Env* entry) {
    if (entry->naming && entry->naming->named)
        return entry->naming->name;
    // Each entry replays what its parent lets through, so the outermost
    // entry still without a name comes first.
    std::vector<Env*> chain;
    for (Env* e = entry; e && !(e->naming && e->naming->named); e = e->parent)
        chain.push_back(e);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        replay(*it);
    return entry->naming->name;
}

// Which substitutions of the parent's list reach this abstraction, which of
// them rename it and to what, and so what reaches its body.
void Namer::replay(Env* entry) {
    static const std::vector<Substitution> kNone;
    const std::vector<Substitution>& reaching = entry->parent ? entry->parent->naming->below : kNone;
    const Instruction& lam = m_code[entry->binder];
    const FreeRefs& refs = m_code.freeRefs(lam.a);

    // The binders the body uses, each with its name as the body would show
    // it now, or replaced by its argument once its beta step has passed.
    struct Use {
        Env* binder;
        NameId name;
        bool replaced;
    };
    std::vector<Use> uses;
    std::vector<NameId> globals;  // Variables that nothing binds
    auto use = [&](Env* binder) {
        for (const Use& u : uses)
            if (u.binder == binder)
                return;
        uses.push_back({binder, m_code.binderName(binder->binder), false});
    };
    for (std::uint32_t distance : refs.distances)
        if (Env* binder = entryAt(entry, distance))
            use(binder);
    for (NameId name : refs.named) {
        if (Env* binder = byName(entry, name))
            use(binder);
        else
            globals.push_back(name);
    }

    NameId current = lam.node->name;
    std::vector<Substitution> below;
    for (const Substitution& s : reaching) {
        auto u = std::find_if(uses.begin(), uses.end(), [&](const Use& x) { return x.binder == s.binder; });
        if (u == uses.end() || u->replaced)
            continue;  // the body no longer uses the binder: nothing below changes
        const bool renames =
            s.renamedTo ? s.renamedTo == current : contains(argumentNames(s.binder).argumentVariables, current);
        if (renames) {
            std::vector<NameId> avoid;
            if (s.renamedTo) {
                avoid.push_back(s.renamedTo);
            } else {
                append(avoid, argumentNames(s.binder).argumentVariables);
                append(avoid, argumentNames(s.binder).argumentFrees);
            }
            for (const Use& v : uses) {
                if (v.replaced) {
                    append(avoid, argumentNames(v.binder).argumentVariables);
                    append(avoid, argumentNames(v.binder).argumentFrees);
                } else {
                    avoid.push_back(v.binder == entry ? current : v.name);
                }
            }
            append(avoid, globals);
            append(avoid, refs.frees);
            current = freshName(current, avoid);
            below.push_back({entry, current});
        }
        below.push_back(s);
        if (s.renamedTo)
            u->name = s.renamedTo;
        else
            u->replaced = true;
    }
    if (entry->kind == Env::Kind::Argument)
        below.push_back({entry, 0});
    Naming& n = naming(entry);
    n.name = current;
    n.below = std::move(below);
    n.named = true;
}

// The first of b1, b2, ... not in `avoid`, b being the name up to its first
// "_" ("v" when that is empty).
NameId Namer::freshName(NameId current, const std::vector<NameId>& avoid) {
    std::string base(m_graph.names.shortText(current));
    if (base.empty())
        base = "v";
    for (std::uint64_t i = 1;; ++i) {
        const NameId candidate = m_graph.names.intern(base + std::to_string(i));
        if (!contains(avoid, candidate))
            return candidate;
    }
}

const Naming& Namer::argumentNames(Env* entry) {
    if (!(entry->naming && entry->naming->argumentKnown))
        collectArgumentNames(entry);
    return *entry->naming;
}

// An argument leaves free the names of the result's abstractions it uses,
// what the arguments it uses leave free, its unbound Variables and its Free
// nodes.  Arguments it uses are worked out first, without recursion: chains
// of arguments can be as long as the run.
void Namer::collectArgumentNames(Env* entry) {
    std::vector<Env*> stack{entry};
    auto resolve = [&](Env* argument, auto&& visit) {
        const FreeRefs& refs = m_code.freeRefs(argument->code);
        const std::uint32_t skipped = m_code[argument->code].skip;
        for (std::uint32_t distance : refs.distances)
            visit(entryAt(argument->env, distance, skipped), NameId{0});
        for (NameId name : refs.named)
            visit(byName(argument->env, name), name);
    };
    while (!stack.empty()) {
        Env* argument = stack.back();
        if (argument->naming && argument->naming->argumentKnown) {
            stack.pop_back();
            continue;
        }
        bool waiting = false;
        resolve(argument, [&](Env* binder, NameId) {
            if (binder && binder->kind == Env::Kind::Argument && !(binder->naming && binder->naming->argumentKnown)) {
                stack.push_back(binder);
                waiting = true;
            }
        });
        if (waiting)
            continue;
        std::vector<NameId> variables, frees = m_code.freeRefs(argument->code).frees;
        resolve(argument, [&](Env* binder, NameId name) {
            if (!binder) {
                variables.push_back(name);
            } else if (binder->kind == Env::Kind::Argument) {
                append(variables, binder->naming->argumentVariables);
                append(frees, binder->naming->argumentFrees);
            } else {
                variables.push_back(nameOf(binder));
            }
        });
        std::sort(variables.begin(), variables.end());
        variables.erase(std::unique(variables.begin(), variables.end()), variables.end());
        std::sort(frees.begin(), frees.end());
        frees.erase(std::unique(frees.begin(), frees.end()), frees.end());
        Naming& n = naming(argument);
        n.argumentVariables = std::move(variables);
        n.argumentFrees = std::move(frees);
        n.argumentKnown = true;
        stack.pop_back();
    }
}

}  // namespace qel::engine::leftmost

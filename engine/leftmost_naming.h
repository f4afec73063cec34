// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The names the machine's terms show.  The machine never renames anything
// while it runs: a beta step only adds an environment entry.  The names are
// those that step-by-step substitution would have given (a binder that would
// capture a variable of an argument is renamed to the first free one of b1,
// b2, ... of its name's base, and a renaming is itself a substitution), and
// they are worked out when an abstraction is written out: for the result,
// as the machine goes under it; for the read-back, when it is shown.
//
// Every substitution that ever passed over an abstraction of a piece of code
// came from an abstraction around it, so the entries of its environment tell
// them all, in the order they happened (outer ones first): each entry's beta
// step, and the renamings these caused on the way down.  `below` of an entry
// is that list for the places inside its abstraction's body; an abstraction
// replays the list of its parent to see which substitutions reached it and
// which of them renamed it.  A substitution reaches an abstraction exactly
// when the abstraction's body still uses the binder it replaces: which
// binders a body uses is known from the code, and an argument's copy uses
// only abstractions of the result, whose names no later step changes.

#include "engine/leftmost_env.h"

#include <vector>

namespace qel::engine::leftmost {

// One substitution: `binder`'s beta step (its argument is the entry's), or,
// when `renamedTo` is set, the renaming of `binder` to that name.
struct Substitution {
    Env* binder;
    NameId renamedTo;
};

struct Naming {
    NameId name = 0;  // after every renaming that reached the abstraction
    bool named = false;
    std::vector<Substitution> below;
    // Argument entries: what the argument leaves free, as the copies show it.
    std::vector<NameId> argumentVariables, argumentFrees;
    bool argumentKnown = false;
};

class Namer {
public:
    Namer(TermGraph& graph, Code& code) : m_graph(graph), m_code(code) {}

    NameId nameOf(Env* entry);
    // The entry of the binder of a Variable found by `name`; nullptr when
    // nothing binds it.
    Env* byName(Env* env, NameId name) const {
        for (; env; env = env->parent)
            if (m_code.binderName(env->binder) == name)
                return env;
        return nullptr;
    }

private:
    static Naming& naming(Env* entry);
    void replay(Env* entry);
    const Naming& argumentNames(Env* entry);
    void collectArgumentNames(Env* entry);
    NameId freshName(NameId current, const std::vector<NameId>& avoid);

    TermGraph& m_graph;
    Code& m_code;
};

}  // namespace qel::engine::leftmost

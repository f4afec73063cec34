// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Environments of the leftmost-outermost machine: shared, reference-counted
// entries, one for each abstraction the machine has passed on the way to a
// piece of code.  A beta step binds the abstraction to its argument (a
// closure: code and the environment it runs in); going under an abstraction
// in the result binds it to itself; the read-back binds the abstractions of
// a closure it writes out the same way.  An entry is freed as soon as
// nothing refers to it, so the machine holds what its live term needs.

#include "engine/leftmost_code.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace qel::engine::leftmost {

struct Naming;

struct Env {
    enum class Kind : std::uint8_t {
        Argument,  // bound by a beta step to `code` in `env`
        Result,    // an abstraction of the result: the machine went under it
        Shown,     // an abstraction written out by the read-back
    };
    std::uint32_t refs;
    Kind kind;
    CodeIndex binder;   // the abstraction
    Env* parent;        // the environment the abstraction stood in ...
    std::uint32_t gap;  // ... without this many of its innermost entries, which nothing below uses
    CodeIndex code;     // Argument: the argument's code
    Env* env;           // Argument: the argument's environment
    Naming* naming;     // the names, once worked out (see leftmost_naming.h)
};

// A closure: code and the environment it runs in (none for closed code),
// without the `skip` innermost entries of that environment that the code
// never uses (Instruction::skip).
struct Closure {
    CodeIndex code;
    Env* env;
};

// The entry `distance` binders out from `env`, whose own distance is
// `skipped` (entries the environment leaves out count too); nullptr for one
// left out or beyond the outermost.
inline Env* entryAt(Env* env, std::uint32_t distance, std::uint32_t skipped = 0) {
    if (distance < skipped)
        return nullptr;
    distance -= skipped;
    while (distance > 0 && env) {
        const std::uint32_t hop = 1 + env->gap;
        if (distance < hop)
            return nullptr;
        distance -= hop;
        env = env->parent;
    }
    return env;
}

class EnvPool {
public:
    EnvPool() = default;
    EnvPool(const EnvPool&) = delete;
    EnvPool& operator=(const EnvPool&) = delete;
    ~EnvPool();

    Env* make(Env::Kind kind, CodeIndex binder, Env* parent, std::uint32_t gap, Closure value) {
        Env* e = m_free;
        if (e)
            m_free = e->parent;
        else
            e = grow();
        *e = {1, kind, binder, parent, gap, value.code, value.env, nullptr};
        ++m_live;
        return e;
    }
    static void hold(Env* e) {
        if (e)
            ++e->refs;
    }
    // Drops one reference; frees what nothing refers to any more.
    void drop(Env* e) {
        if (e && --e->refs == 0)
            freeChain(e);
    }
    std::int64_t live() const { return m_live; }

private:
    Env* grow();
    void freeChain(Env* e);
    void destroyNaming(Env* e);

    static constexpr std::size_t kChunk = 8192;
    std::vector<std::unique_ptr<Env[]>> m_chunks;
    Env* m_next = nullptr;
    Env* m_end = nullptr;
    Env* m_free = nullptr;
    std::int64_t m_live = 0;
    std::vector<Env*> m_dying;
};

}  // namespace qel::engine::leftmost

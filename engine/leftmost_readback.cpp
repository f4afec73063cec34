// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/leftmost_readback.h"

namespace qel::engine::leftmost {

// Writes closures out as plain term nodes, driven by a stack of work items instead of recursion,
// so a deep term needs no deep call stack. Each item pairs a code position and its environment
// with the slot to fill. Slots may point into nodes already made, which works because full chunks
// stay where they are when another is added. Arguments already written are looked up and shared
// until `clear`, after which nodes built here are handed out again, so no pointer to them may be
// kept past it.
Node* ReadBack::make(NodeKind kind, NameId name, std::int32_t number) {
    const std::size_t chunk = m_used / kChunk;
    // Chunks kept by `clear` are filled again before a new one is made; with 4096 nodes used, the
    // next is slot 0 of chunk 1.
    if (chunk == m_chunks.size())
        m_chunks.push_back(std::make_unique<Node[]>(kChunk));
    Node* n = &m_chunks[chunk][m_used % kChunk];
    ++m_used;
    *n = Node{};
    n->kind = kind;
    n->number = number;
    n->name = name;
    return n;
}

Node* ReadBack::combination(const Node* from, Node* left, Node* right) {
    Node* n = make(NodeKind::Combination, from->name, from->number);
    n->left = left;
    n->right = right;
    return n;
}

void ReadBack::closure(Closure c, Node** slot, std::optional<std::uint32_t> skipped) {
    struct Item {
        CodeIndex code;
        Env* env;
        std::uint32_t skipped;  // the innermost entries `env` leaves out
        Node** slot;
        Env* remember;  // set: the item only notes that `*slot` is this argument's term
    };
    std::vector<Item> work{{c.code, c.env, skipped.value_or(m_code[c.code].skip), slot, nullptr}};
    while (!work.empty()) {
        const Item item = work.back();
        work.pop_back();
        if (item.remember) {
            m_written.emplace(item.remember, *item.slot);
            continue;
        }
        const Instruction& in = m_code[item.code];
        // Code that leaves no Variable free shows as loaded: nothing around
        // it can rename or replace anything in it.
        if (in.closed) {
            *item.slot = const_cast<Node*>(in.node);
            continue;
        }
        switch (in.op) {
        case Op::App: {
            Node* n = combination(in.node, nullptr, nullptr);
            *item.slot = n;
            work.push_back({in.b, item.env, item.skipped, &n->right, nullptr});
            work.push_back({in.a, item.env, item.skipped, &n->left, nullptr});
            break;
        }
        case Op::Lam: {
            // The entry made over `item.env` outlives this loop, since names are worked out from
            // it until `clear` drops it, so the environment is held for it first.
            EnvPool::hold(item.env);
            Env* shown = m_pool.make(Env::Kind::Shown, item.code, item.env, item.skipped, {0, nullptr});
            m_shown.push_back(shown);
            Node* n = make(NodeKind::Abstraction, m_namer.nameOf(shown), in.node->number);
            *item.slot = n;
            // The body's environment starts with the entry just made, so nothing is left out of
            // it; the count for the outer environment went into that entry.
            work.push_back({in.a, shown, 0, &n->left, nullptr});
            break;
        }
        case Op::Var:
        case Op::NamedVar: {
            Env* binder =
                in.op == Op::Var ? entryAt(item.env, in.a, item.skipped) : m_namer.byName(item.env, in.node->name);
            if (!binder) {
                *item.slot = const_cast<Node*>(in.node);
            } else if (binder->kind != Env::Kind::Argument) {
                *item.slot = make(NodeKind::Variable, m_namer.nameOf(binder), in.node->number);
            } else if (auto written = m_written.find(binder); written != m_written.end()) {
                *item.slot = written->second;
            } else {
                // Pushed below the argument's own item, so it is popped only when the argument is
                // completely written and the slot holds its term, even if the argument was itself
                // a variable standing for another one.
                work.push_back({0, nullptr, 0, item.slot, binder});
                work.push_back({binder->code, binder->env, m_code[binder->code].skip, item.slot, nullptr});
            }
            break;
        }
        case Op::OpenJump: work.push_back({in.a, item.env, item.skipped, item.slot, nullptr}); break;
        case Op::Jump:
        case Op::Leaf: *item.slot = const_cast<Node*>(in.node); break;
        }
    }
}

void ReadBack::clear() {
    for (Env* e : m_shown)
        m_pool.drop(e);
    m_shown.clear();
    m_written.clear();
    m_used = 0;
    // Up to 16 chunks, 65536 nodes, stay allocated for the next use.
    if (m_chunks.size() > 16)
        m_chunks.resize(16);
}

}  // namespace qel::engine::leftmost

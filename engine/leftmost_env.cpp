// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/leftmost_env.h"

#include "engine/leftmost_naming.h"

namespace qel::engine::leftmost {

EnvPool::~EnvPool() {
    // Entries still held when the run ends (or fails) are given up whole;
    // only their names are freed one by one.
    for (const auto& chunk : m_chunks)
        for (std::size_t i = 0; i < kChunk; ++i)
            if (chunk[i].refs != 0)
                destroyNaming(&chunk[i]);
}

Env* EnvPool::grow() {
    if (m_next == m_end) {
        m_chunks.push_back(std::make_unique<Env[]>(kChunk));  // zeroed: refs 0 marks a free slot
        m_next = m_chunks.back().get();
        m_end = m_next + kChunk;
    }
    return m_next++;
}

void EnvPool::destroyNaming(Env* e) {
    delete e->naming;
    e->naming = nullptr;
}

// Without recursion: a chain of entries can be as long as the run.
void EnvPool::freeChain(Env* e) {
    m_dying.push_back(e);
    while (!m_dying.empty()) {
        Env* d = m_dying.back();
        m_dying.pop_back();
        for (Env* next : {d->parent, d->env})
            if (next && --next->refs == 0)
                m_dying.push_back(next);
        destroyNaming(d);
        d->refs = 0;
        d->parent = m_free;
        m_free = d;
        --m_live;
    }
}

}  // namespace qel::engine::leftmost

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Writes out the terms the machine holds as closures: for a trace line, and
// for a run that broke off before its normal form.  The nodes it builds are
// its own and count as no objects (a trace line must not change a run), and
// an argument is written out once however often it is used, the places that
// use it sharing its nodes: what is built stays within what the machine
// holds.  Abstractions get the names of the sound-result rules (see
// leftmost_naming.h).  `clear` frees everything built.

#include "engine/leftmost_naming.h"

#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace qel::engine::leftmost {

class ReadBack {
public:
    ReadBack(Code& code, EnvPool& pool, Namer& namer) : m_code(code), m_pool(pool), m_namer(namer) {}
    ReadBack(const ReadBack&) = delete;
    ReadBack& operator=(const ReadBack&) = delete;
    ~ReadBack() { clear(); }

    // The term of closure `c`, into `*slot`; `skipped`: the innermost entries
    // its environment leaves out, when they are not the code's own skip.
    void closure(Closure c, Node** slot, std::optional<std::uint32_t> skipped = std::nullopt);
    // A combination of the read-back, numbered as the loaded node `from`.
    Node* combination(const Node* from, Node* left, Node* right);
    void clear();

private:
    Node* make(NodeKind kind, NameId name, std::int32_t number);

    Code& m_code;
    EnvPool& m_pool;
    Namer& m_namer;
    static constexpr std::size_t kChunk = 4096;
    std::vector<std::unique_ptr<Node[]>> m_chunks;
    std::size_t m_used = 0;                     // nodes handed out
    std::unordered_map<Env*, Node*> m_written;  // arguments already written out
    std::vector<Env*> m_shown;                  // entries of the abstractions written out
};

}  // namespace qel::engine::leftmost

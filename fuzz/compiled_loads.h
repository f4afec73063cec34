// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What every compile a fuzzer makes must give: a compiled program that the
// interpreter's loader takes.
#include "engine/loader.h"

#include <atomic>
#include <cstdint>
#include <string_view>

namespace qel::fuzz {

inline bool compiledProgramLoads(std::string_view compiled) {
    std::atomic<std::uint64_t> maxSteps{0};
    std::atomic<std::int32_t> stop{0};
    engine::RunControl control{maxSteps, stop};
    control.maxObjects = -1;
    engine::TermGraph graph{control};
    const bool loaded = engine::loadProgramText(compiled, graph).loaded;
    graph.clear();
    return loaded;
}

}  // namespace qel::fuzz

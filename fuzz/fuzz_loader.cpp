// SPDX-License-Identifier: GPL-3.0-or-later
// The compiled-program loader on any bytes: a file either loads or is refused
// with one of the loader's messages, and whatever loads is reduced under a
// small step limit and object budget, printed and retranslated without harm.
#include "engine/loader.h"
#include "engine/printing.h"
#include "engine/reduction.h"
#include "engine/retranslation.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

namespace engine = qel::engine;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::set<std::string> messages = {"", "Wrong fileformat", "Wrong fileformat.", "Can't load file."};
    const std::string_view contents(reinterpret_cast<const char*>(data), size);
    std::atomic<std::uint64_t> maxSteps{500};
    std::atomic<std::int32_t> stop{0};
    engine::RunControl control{maxSteps, stop};
    control.maxObjects = 20000;
    engine::TermGraph graph{control};
    engine::LoadResult result = engine::loadProgramText(contents, graph);
    if (!result.loaded) {
        if (!messages.count(result.message))
            std::abort();
        return 0;
    }
    engine::NullSink sink;
    engine::Reducer reducer{graph, control, sink};
    reducer.limitDepth(2000);  // within the fuzzer's stack, even with the sanitizers' large frames
    const bool normalOrder = size % 2 == 0;
    engine::Node* r = reducer.reduce(graph.programTerm, normalOrder);
    engine::text(graph, r, size % 3 == 0);
    if (graph.declarationCount > 0 && stop == 0)
        engine::retranslate(graph, reducer, r,
                            size % 5 == 0 ? engine::RetranslationMode::Deep : engine::RetranslationMode::Low, false,
                            sink);
    graph.releaseTerm(r);
    graph.clear();
    return 0;
}

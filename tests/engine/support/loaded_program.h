// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A program loaded into a term graph of its own, with a reducer over it: the
// fixture of the engine's unit tests.  No object budget, a step limit of 10,000.

#include "engine/loader.h"
#include "engine/printing.h"
#include "engine/reduction.h"
#include "engine/term_graph.h"
#include "support/vrk_builder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>

namespace qel::testing {

struct LoadedProgram {
    std::atomic<std::uint64_t> maxSteps{10000};
    std::atomic<std::int32_t> stop{0};
    engine::RunControl control{maxSteps, stop};
    engine::TermGraph graph{control};
    engine::NullSink sink;
    engine::Reducer reducer{graph, control, sink};

    explicit LoadedProgram(const std::string& contents) {
        control.maxObjects = -1;
        engine::LoadResult r = engine::loadProgramText(contents, graph);
        EXPECT_TRUE(r.loaded) << r.message;
    }
    explicit LoadedProgram(const VrkBuilder& program) : LoadedProgram(program.text()) {}

    engine::Node* program() { return graph.programTerm; }
    engine::Node* declaration(int i) { return graph.declarations.at(i).term; }
    std::string text(const engine::Node* n) { return engine::text(graph, n, true); }
};

}  // namespace qel::testing

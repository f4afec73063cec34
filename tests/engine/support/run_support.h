// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Runs a program through CInterpreter with a fake host on a thread with the
// interpreter's stack size, and hands back what the run showed.

#include "core/thread_stack.h"
#include "engine/interpreter.h"
#include "support/fake_host.h"
// Relative: the benchmarks that use this header link no test library.
#include "../../support/scratch_folder.h"

#include <pthread.h>

#include <cstdint>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>

namespace qel::testing {

// Calls `work` on a new thread whose stack is `bytes` long (reserved, as the
// environment reserves its interpreter threads' stacks) and waits for it.
inline void runOnStack(std::size_t bytes, const std::function<void()>& work) {
    ReservedStack stack(bytes);
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_t thread;
    auto entry = [](void* argument) -> void* {
        (*static_cast<const std::function<void()>*>(argument))();
        return nullptr;
    };
    const bool started = stack.use(attributes) &&
                         pthread_create(&thread, &attributes, entry, const_cast<std::function<void()>*>(&work)) == 0;
    pthread_attr_destroy(&attributes);
    if (!started)
        throw std::runtime_error("no thread with a stack of " + std::to_string(bytes) + " bytes");
    pthread_join(thread, nullptr);
}

struct RunReport {
    std::string shown;       // the whole console text, banner included
    std::string outputText;  // the output file's text
    CInterpreter::Outcome outcome = CInterpreter::Outcome::NotRun;
    std::uint64_t steps = 0, reductions = 0;
    FakeHost* host = nullptr;
};

// Everything the console showed after the banner's two lines.
inline std::string afterBanner(const std::string& shown) {
    std::size_t cut = 0;
    for (int line = 0; line < 2 && cut != std::string::npos; ++line) {
        cut = shown.find('\n', cut);
        if (cut != std::string::npos)
            ++cut;
    }
    return cut == std::string::npos ? std::string() : shown.substr(cut);
}

// Drives one whole run as the environment does; `prepare` may adjust the
// interpreter before it starts.
inline RunReport runPath(FakeHost& host, const std::string& path,
                         const std::function<void(CInterpreter&)>& prepare = {}) {
    RunReport report;
    report.host = &host;
    runOnStack(CInterpreter::kDefaultStackBytes, [&] {
        CInterpreter run(path, host.runOptions(), host);
        if (prepare)
            prepare(run);
        if (run.InitInstance())
            run.Run();
        else
            run.ExitInstance();
        report.outcome = run.outcome();
        report.steps = run.stepCount();
        report.reductions = run.reductionCount();
    });
    report.shown = host.consoleView.shown;
    report.outputText = host.consoleView.outputText;
    return report;
}

inline RunReport runText(FakeHost& host, const std::string& vrk, const std::string& name = "prog.vrk",
                         const std::function<void(CInterpreter&)>& prepare = {}) {
    ScratchFolder folder;
    return runPath(host, folder.write(name, vrk), prepare);
}

}  // namespace qel::testing

// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/cli/run_settings.h"

#include "platform/free_memory.h"
#include "platform/settings_reader.h"
#include "runs/memory_compile.h"

#include <algorithm>
#include <cstdint>

namespace qel {

RunOptions runOptionsFor(const CliOptions& options) {
    return runOptionsFromSettings(
        [&options](const settings::Key& key) {
            if (std::string_view(key.section) == settings::kInterpreter) {
                auto it = options.overrides.find(key.name);
                if (it != options.overrides.end())
                    return it->second;
            }
            return settings::read(key);
        },
        [&options](const settings::Key& key) {
            if (std::string_view(key.name) == settings::MaxSteps.name && options.maxSteps)
                return *options.maxSteps;
            return settings::readUnsigned64(key);
        });
}

CompilerSettings compilerSettingsFor(const CliOptions& options) {
    CompilerSettings settings = readCompilerSettings();
    if (options.noOptimize)
        settings.noOptimizing = true;
    if (options.libraryPath)
        settings.libraryPath = *options.libraryPath;
    return settings;
}

vrk::Options compileOptionsFor(const std::string& source, const CliOptions& options) {
    vrk::Options compile = compilerOptionsFrom(source, compilerSettingsFor(options));
    compile.messageForm = options.gnuMessages ? vrk::MessageForm::Gnu : vrk::MessageForm::Standard;
    return compile;
}

// Three quarters of the memory still available, and at least 1 GB: what
// the checks that run at once may take together, so that a run that grows
// to its object budget never takes the system's last memory.
std::uint64_t memoryForChecks() {
    constexpr std::uint64_t kLeast = std::uint64_t{1} << 30;
    return std::max(availableMemoryBytes().value_or(0) / 4 * 3, kLeast);
}

CheckSettings checkSettingsFor(const CliOptions& options) {
    CheckSettings settings;
    settings.run = runOptionsFor(options);
    settings.memoryBytes = memoryForChecks();
    if (options.timeLimit)
        settings.timeLimit = std::chrono::seconds(*options.timeLimit);
    return settings;
}

}  // namespace qel

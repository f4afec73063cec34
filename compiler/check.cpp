// SPDX-License-Identifier: GPL-3.0-or-later
#include "compiler/check.h"

#include <system_error>

namespace vrk {
namespace fs = std::filesystem;

namespace {
// Builds the list of roots for a compile held in memory and passes it to compileInMemory: source
// text as a single program root, or a typed term followed by its definitions, with the library
// searched for on disk when none are given.
constexpr const char* kStandardLibrary = "std.lcl";
}  // namespace

MemoryCompile checkSource(const std::string& path, const std::string& text, const Options& options,
                          const std::vector<fs::path>& standardDirs) {
    return compileInMemory({RootSource{path, text, RootSource::Role::Program}}, options, standardDirs);
}

fs::path findStandardLibrary(const Options& options, const std::vector<fs::path>& standardDirs) {
    // With an error code, a folder that cannot be examined counts as no match instead of throwing.
    std::error_code ec;
    for (const auto* dirs : {&options.libraryDirs, &standardDirs})
        for (const fs::path& dir : *dirs)
            if (fs::is_regular_file(dir / kStandardLibrary, ec))
                return dir / kStandardLibrary;
    return {};
}

MemoryCompile compileTerm(const std::string& term, const std::vector<RootSource>& definitions, const Options& options,
                          const std::vector<fs::path>& standardDirs) {
    std::vector<RootSource> roots{RootSource{kTermName, term, RootSource::Role::Term}};
    if (definitions.empty()) {
        const fs::path library = findStandardLibrary(options, standardDirs);
        // When the search finds nothing, the bare name still goes in, so a failed read is reported
        // like that of another root.
        roots.push_back({library.empty() ? std::string(kStandardLibrary) : library.generic_string(), std::nullopt,
                         RootSource::Role::Definitions});
    }
    for (RootSource root : definitions) {
        root.role = RootSource::Role::Definitions;
        roots.push_back(std::move(root));
    }
    return compileInMemory(roots, options, standardDirs);
}

}  // namespace vrk

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The workload families of the engine benchmark, written as lambda programs
// over the standard library and compiled with the compiler library.

#include <filesystem>
#include <string>
#include <vector>

namespace qel::bench {

struct Workload {
    std::string family;            // e.g. "exp2"; the table measures growth within a family
    std::string name;              // family and size, e.g. "exp2^14"
    double scale = 0;              // the size that growth exponents are taken against
    std::string source;            // the lambda program (.lcp)
    bool normalOrderOnly = false;  // recursion through _Y does not end in applicative order
    // The timed run: normal order without retranslation unless a family asks otherwise.
    bool applicative = false;
    int retranslation = 0;  // 0 none, 1 low, 2 deep
    bool checked = true;    // false: timed only, too slow for the check's many cases
};

enum class SizeSet {
    Quick,  // small sizes: the check that runs with the tests
    Full,   // every size the table reports
};

std::vector<Workload> workloads(SizeSet sizes);

// Compiles `source` into `folder`/`name`.vrk; returns the compiled file's
// path, or an empty path after writing the compiler's messages to stderr.
std::filesystem::path compileWorkload(const std::filesystem::path& folder, const std::string& name,
                                      const std::string& source);

}  // namespace qel::bench

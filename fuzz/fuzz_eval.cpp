// SPDX-License-Identifier: GPL-3.0-or-later
// The compile of a term given with --eval, on any text, against the standard
// library: it ends with one of the compiler's statuses, makes a program
// exactly when it succeeds, and the program it makes always loads.
#include "compiled_loads.h"
#include "compiler/check.h"
#include "compiler/compiler.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string term(reinterpret_cast<const char*>(data), size);
    vrk::Options options;
    options.source = vrk::kTermName;
    options.optimize = size % 2 == 0;
    const vrk::MemoryCompile result = vrk::compileTerm(term, {}, options, {QEL_FUZZ_LIBRARY_DIR});
    if (result.status < vrk::kWritten || result.status > vrk::kBadInvocation)
        std::abort();
    if ((result.status == vrk::kWritten) == result.compiled.empty())
        std::abort();
    if (!result.compiled.empty() && !qel::fuzz::compiledProgramLoads(result.compiled))
        std::abort();
    return 0;
}

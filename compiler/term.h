#pragma once
// The terms of a compile, kept in one arena and linked by index, so that a
// large source costs no allocation per node beyond its name.

#include "compiler/diagnostics.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vrk {

enum class TermKind : std::uint8_t {
    Abstraction,  // name = bound variable, left = body
    Application,  // left = function, right = argument
    Name,         // a variable as written; the resolver turns it into one of the next three
    Bound,        // a variable bound by an enclosing abstraction; name = that binder's name
    Free,         // a variable bound nowhere
    Reference,    // a use of a definition; definition = its index
};

inline constexpr std::int32_t kNoTerm = -1;

struct TermNode {
    TermKind kind = TermKind::Name;
    std::int32_t left = kNoTerm;
    std::int32_t right = kNoTerm;
    std::int32_t definition = -1;
    SourcePos pos;
    std::string name;  // a definition's name (with "_") for Name nodes that use one
};

using TermArena = std::vector<TermNode>;

struct Definition {
    std::string name;
    SourcePos pos;
    int file = 0;                 // index into the compile's file list
    std::int32_t root = kNoTerm;  // kNoTerm when its term had errors
    SourcePos keywordPos;         // of its "define"
    SourcePos end;                // just after its last token
};

struct ProgramItem {
    SourcePos pos;
    int file = 0;
    std::int32_t root = kNoTerm;
};

}  // namespace vrk

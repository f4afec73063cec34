#pragma once
// Parsing of the command-line mode's options.

#include "core/settings_table.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qel {

struct CliOptions {
    enum class Action { Execute, Help, Version };
    Action action = Action::Execute;
    std::string file;  // "-": the program is read from standard input
    // --eval TERM [FILE.lcp|FILE.lcl]...: the term and the files whose
    // definitions it sees (the standard library when there are none).
    std::optional<std::string> evalTerm;
    std::vector<std::string> definitionFiles;
    // Setting overrides for this run, by value name of "Settings\\Interpreter".
    std::map<std::string, std::int32_t> overrides;
};

struct CliParse {
    std::optional<CliOptions> options;
    std::string error;  // one-line reason when options is empty
};

CliParse parseCliOptions(const std::vector<std::string>& arguments);

const char* cliUsage();

}  // namespace qel

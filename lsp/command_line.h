// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// qel-lsp's command line:
//   qel-lsp [--libpath DIRS] [--debounce MS] [--stdio]
//   qel-lsp -h | --help | --version

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace qel::lsp {

struct ServerCommandLine {
    enum class Action { Serve, Help, Version, Error } action = Action::Serve;
    std::vector<std::filesystem::path> libraryDirs;  // as given
    std::chrono::milliseconds delay{500};
    std::string error;  // for Action::Error
};

ServerCommandLine parseServerCommandLine(const std::vector<std::string>& arguments);

const char* serverUsage();

}  // namespace qel::lsp

// SPDX-License-Identifier: GPL-3.0-or-later
// qel-lsp: the language server.  All of its work is in the qel_lsp library.
#include "compiler/compiler.h"
#include "lsp/command_line.h"
#include "lsp/stdio_loop.h"

#include <unistd.h>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    using qel::lsp::ServerCommandLine;
    const ServerCommandLine line = qel::lsp::parseServerCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    switch (line.action) {
    case ServerCommandLine::Action::Help: std::fputs(qel::lsp::serverUsage(), stdout); return 0;
    case ServerCommandLine::Action::Version: std::printf("qel-lsp %s\n", QELWRIGHT_VERSION); return 0;
    case ServerCommandLine::Action::Error:
        std::fprintf(stderr, "qel-lsp: %s\n%s", line.error.c_str(), qel::lsp::serverUsage());
        return 2;
    case ServerCommandLine::Action::Serve: break;
    }
    // A client that goes away, or replies past a file size limit, show as a
    // failed write, not as a signal.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
    qel::lsp::Server::Setup setup;
    for (const std::filesystem::path& dir : line.libraryDirs)
        setup.library.commandLineDirs.push_back(std::filesystem::absolute(dir).lexically_normal());
    setup.delay = line.delay;
    setup.standardDirs = vrk::standardLibraryDirs();
    setup.version = QELWRIGHT_VERSION;
    return qel::lsp::serve(STDIN_FILENO, STDOUT_FILENO, std::move(setup));
}

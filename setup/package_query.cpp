// SPDX-License-Identifier: GPL-3.0-or-later
#include "setup/installation.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <vector>

extern char** environ;

namespace setup {
namespace {

// Runs a program found on PATH with `arguments` and returns what it wrote on
// standard output, or nothing when it could not run or failed.
std::optional<std::string> outputOf(std::vector<std::string> arguments) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    const int started = ::posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    std::string output;
    std::array<char, 4096> buffer;
    for (ssize_t got; started == 0 && (got = ::read(pipeEnds[0], buffer.data(), buffer.size())) != 0;) {
        if (got > 0)
            output.append(buffer.data(), static_cast<std::size_t>(got));
        else if (errno != EINTR)
            break;
    }
    ::close(pipeEnds[0]);
    int status = 0;
    if (started != 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return output;
}

}  // namespace

std::optional<std::string> packageOwning(const std::filesystem::path& file) {
    // One line "PACKAGE: PATH" (a file several packages share names them all).
    const std::optional<std::string> line = outputOf({"dpkg-query", "--search", "--", file.string()});
    if (!line)
        return std::nullopt;
    const std::size_t colon = line->find(": ");
    if (colon == std::string::npos || colon == 0)
        return std::nullopt;
    return line->substr(0, colon);
}

}  // namespace setup

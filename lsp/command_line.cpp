// SPDX-License-Identifier: GPL-3.0-or-later
#include "lsp/command_line.h"

#include "compiler/options.h"

#include <charconv>

namespace qel::lsp {
namespace {

// The longest delay: a minute.
constexpr long kMaxDelayMs = 60000;

}  // namespace

// Turns the server's arguments into a ServerCommandLine and supplies the usage text. Arguments are
// read from left to right, and the first help, version or faulty one ends the parse, so nothing
// after it is looked at. The caller must act on the result's action first: error has a text only
// with Action::Error, and folders read before a stop remain in the result.
ServerCommandLine parseServerCommandLine(const std::vector<std::string>& arguments) {
    ServerCommandLine line;
    const auto fail = [&](std::string text) {
        line.action = ServerCommandLine::Action::Error;
        line.error = std::move(text);
        return line;
    };
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string name = arguments[i];
        std::optional<std::string> value;
        // Only a "--" name is split, at its first "=": "--libpath=a=b" has the value "a=b".
        if (const std::size_t eq = name.find('='); name.starts_with("--") && eq != std::string::npos) {
            value = name.substr(eq + 1);
            name.resize(eq);
        }
        // Falls back to the next argument and advances i past it, so the loop does not read it as
        // an option too. It is taken whatever it looks like: after "--libpath", even "--stdio" is
        // a value.
        const auto takeValue = [&]() -> std::optional<std::string> {
            if (value)
                return value;
            if (i + 1 < arguments.size())
                return arguments[++i];
            return std::nullopt;
        };
        if (name == "-h" || name == "--help") {
            line.action = ServerCommandLine::Action::Help;
            return line;
        }
        if (name == "--version") {
            line.action = ServerCommandLine::Action::Version;
            return line;
        }
        // With a value, as in "--stdio=1", it ends as an unknown argument.
        if (name == "--stdio" && !value)
            continue;
        if (name == "--libpath") {
            const std::optional<std::string> dirs = takeValue();
            if (!dirs)
                return fail("--libpath needs a list of folders");
            // A repeated --libpath adds folders, while a repeated --debounce replaces the delay.
            for (std::filesystem::path& dir : vrk::splitLibraryPath(*dirs))
                line.libraryDirs.push_back(std::move(dir));
        } else if (name == "--debounce") {
            const std::optional<std::string> text = takeValue();
            // A missing or malformed value ends up as -1, so one range test reports each bad case:
            // "5s" leaves a rest and is reset, "70000" parses but is over the limit.
            long ms = -1;
            if (text) {
                const auto [ptr, ec] = std::from_chars(text->data(), text->data() + text->size(), ms);
                if (ec != std::errc() || ptr != text->data() + text->size())
                    ms = -1;
            }
            if (ms < 0 || ms > kMaxDelayMs)
                return fail("--debounce needs a number of milliseconds from 0 to " + std::to_string(kMaxDelayMs));
            line.delay = std::chrono::milliseconds(ms);
        } else {
            // Reports the argument as typed, since name has lost its "=" part.
            return fail("unknown argument " + arguments[i]);
        }
    }
    return line;
}

const char* serverUsage() {
    return "usage: qel-lsp [--libpath DIRS] [--debounce MS] [--stdio]\n"
           "       qel-lsp -h | --help | --version\n"
           "A language server for lambda programs (.lcp) and libraries (.lcl): editors\n"
           "start it and speak the Language Server Protocol with it over standard input\n"
           "and output.  It shows the compiler's errors and warnings while you type,\n"
           "completes _names, shows a definition on hover and goes to it, and lists a\n"
           "file's definitions and program.  It never writes a file.\n"
           "  --libpath DIRS   folders to search for included files, separated by ':' or ';'\n"
           "  --debounce MS    check the text again once it has been still for MS milliseconds (default 500)\n"
           "  --stdio          accepted; the server always speaks over standard input and output\n"
           "  -h, --help       show this text and exit\n"
           "  --version        show the version and exit\n";
}

}  // namespace qel::lsp

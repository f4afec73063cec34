// SPDX-License-Identifier: GPL-3.0-or-later
#include "compiler/options.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace vrk {
namespace {

std::string upper(std::string text) {
    // The parameter is unsigned char because toupper is undefined for negative values, which a
    // plain char above 0x7F can have.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

// Appends, so several library path options on one command line add up in the order given.
void addDirs(const std::string& list, Options& options) {
    for (std::filesystem::path& dir : splitLibraryPath(list))
        options.libraryDirs.push_back(std::move(dir));
}

// "/BOGUS" or "/nooptimise": a slash and letters only, and no such file.  A
// source path given absolutely always has a further "/" or a "." in it.
bool looksLikeSwitch(const std::string& argument) {
    if (argument.size() < 2 || argument[0] != '/')
        return false;
    for (std::size_t i = 1; i < argument.size(); ++i)
        if (!std::isalpha(static_cast<unsigned char>(argument[i])))
            return false;
    // The form that takes an error code does not throw; when the lookup fails the file counts as
    // absent and the argument as a switch.
    std::error_code ec;
    return !std::filesystem::exists(argument, ec);
}

}  // namespace

std::vector<std::filesystem::path> splitLibraryPath(const std::string& list) {
    std::vector<std::filesystem::path> dirs;
    std::size_t start = 0;
    // Runs with start equal to the size too, which happens after a trailing separator and adds
    // nothing. "a:;b" gives a from 0 to 1, an empty piece at 2 that is skipped, and b from 3 to 4;
    // an empty list gives no folders.
    while (start <= list.size()) {
        std::size_t end = list.find_first_of(":;", start);
        if (end == std::string::npos)
            end = list.size();
        if (end > start)
            dirs.emplace_back(list.substr(start, end - start));
        start = end + 1;
    }
    return dirs;
}

// Names match exactly, in lower case; anything else, an empty name included, gives nullopt, which
// parseCommandLine turns into its error.
std::optional<MessageForm> messageFormNamed(const std::string& name) {
    if (name == "gnu")
        return MessageForm::Gnu;
    if (name == "standard")
        return MessageForm::Standard;
    return std::nullopt;
}

CommandLine parseCommandLine(const std::vector<std::string>& arguments) {
    CommandLine result;
    Options& options = result.options;
    // Returns a copy of `result` with the error set, so that each failing branch can end the parse
    // in one statement. The first error found is the one reported.
    auto fail = [&](std::string text) {
        result.action = CommandLine::Action::Error;
        result.error = std::move(text);
        return result;
    };
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // Slash switches are compared in upper case and so accept any case; dash options are
        // compared with `argument` as typed. Folder and file names are cut from `argument` as
        // well, which keeps their case.
        const std::string switchName = upper(argument);
        // Ends the parse at once: later arguments are not looked at, and no source file is needed.
        if (argument == "--help" || argument == "-h" || switchName == "/?") {
            result.action = CommandLine::Action::Help;
            return result;
        }
        if (argument == "--version") {
            result.action = CommandLine::Action::Version;
            return result;
        }
        if (switchName == "/FC")
            options.fcCode = true;
        else if (switchName == "/NOOPTIMIZE" || argument == "--no-optimize")
            options.optimize = false;
        else if (switchName == "/VERBOSE" || argument == "--verbose")
            options.verbose = true;
        else if (switchName == "/NOWARNINGS" || argument == "--no-warnings")
            options.warnings = false;
        else if (switchName.rfind("/LIBPATH:", 0) == 0)
            addDirs(argument.substr(9), options);
        else if (argument.rfind("--libpath=", 0) == 0)
            addDirs(argument.substr(10), options);
        else if (argument == "-o" || argument == "--output") {
            if (i + 1 == arguments.size())
                return fail(argument + " needs a file name");
            // Steps over the value, so the loop does not take it for the source file. It is
            // accepted as it stands, even when it begins with '-'.
            options.output = arguments[++i];
        } else if (argument.rfind("--output=", 0) == 0)
            options.output = argument.substr(9);
        else if (argument == "--diagnostics" || argument.rfind("--diagnostics=", 0) == 0) {
            // "--diagnostics" has 13 characters, so a longer argument has its '=' at index 13 and
            // its value from 14: "--diagnostics=gnu" gives "gnu". With no value at all the name
            // stays empty and fails in the check below.
            std::string name;
            if (argument.size() > 13)
                name = argument.substr(14);
            else if (i + 1 < arguments.size())
                name = arguments[++i];
            const std::optional<MessageForm> form = messageFormNamed(name);
            if (!form)
                return fail("--diagnostics needs gnu or standard");
            options.messageForm = *form;
        } else if (argument == "--libpath") {
            if (i + 1 == arguments.size())
                return fail("--libpath needs a list of folders");
            addDirs(arguments[++i], options);
        } else if ((argument.size() > 1 && argument[0] == '-') || looksLikeSwitch(argument)) {
            // Comes after the tests for known options, so what is left with a leading dash is
            // unknown. A lone "-" is too short for this test and goes on to be taken as the
            // source.
            return fail("unknown option " + argument);
        } else if (!options.source.empty()) {
            return fail("more than one source file: " + options.source + " and " + argument);
        } else {
            options.source = argument;
        }
    }
    // Tested after the loop because the source may stand anywhere among the options.
    if (options.source.empty())
        return fail("no source file given");
    return result;
}

// Describes the options that parseCommandLine accepts, so a change to either needs the same change
// in the other.
const char* usageText() {
    return "usage: vrk SOURCE [/FC] [/NOOPTIMIZE] [/VERBOSE] [/NOWARNINGS] [/LIBPATH:DIRS]\n"
           "       vrk SOURCE -o OUTPUT\n"
           "Compiles a lambda program (.lcp) into a compiled program (.vrk) beside it.\n"
           "  -o FILE, --output FILE       write the compiled program to FILE instead\n"
           "  --diagnostics FORM           messages as gnu (FILE:LINE:COL: error: TEXT) or standard\n"
           "  /NOOPTIMIZE, --no-optimize   copy every use of a definition instead of sharing it\n"
           "  /VERBOSE, --verbose          tell which files are included and the size of each declaration\n"
           "  /NOWARNINGS, --no-warnings   leave out warnings\n"
           "  /LIBPATH:DIRS, --libpath DIRS  folders to search for included files, separated by ':' or ';'\n"
           "  /FC                          accepted; FC code is not available\n"
           "  -h, --help                   show this text and exit\n"
           "  --version                    show the version and exit\n"
           "Exit status: 0 written, 1 errors in the source, 2 bad command line or unreadable source.\n";
}

}  // namespace vrk

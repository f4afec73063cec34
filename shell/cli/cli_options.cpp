// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/cli/cli_options.h"

#include "compiler/options.h"
#include "core/file_kinds.h"
#include "engine/run_options.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace qel {
namespace {

namespace s = settings;
using Kind = CliOption::Kind;

template <typename Unsigned>
bool parseUnsigned(const std::string& text, Unsigned& value) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return !text.empty() && ec == std::errc() && ptr == end;
}

std::string overrideNumber(CliOptions& o, const CliOption& option, const std::string& value, const char* key) {
    std::uint32_t n = 0;
    if (!parseUnsigned(value, n))
        return std::string(option.longName) + " needs an unsigned decimal number";
    o.overrides[key] = static_cast<std::int32_t>(n);
    return {};
}

std::string setMaxSteps(CliOptions& o, const CliOption& option, const std::string& value) {
    std::uint64_t n = 0;
    if (!parseUnsigned(value, n))
        return std::string(option.longName) + " needs an unsigned decimal number";
    o.maxSteps = n;
    return {};
}

std::string setOrder(CliOptions& o, Strategy strategy) {
    setStrategy(o.overrides, strategy);
    return {};
}

std::string setRetranslation(CliOptions& o, const CliOption&, const std::string& v) {
    if (v != "none" && v != "low" && v != "deep")
        return "--retranslation needs none, low or deep";
    o.overrides[s::RetranslationNone.name] = v == "none";
    o.overrides[s::RetranslationLow.name] = v == "low";
    o.overrides[s::RetranslationDeep.name] = v == "deep";
    return {};
}

std::string passToWindow(CliOptions& o, const CliOption& option, const std::string& value) {
    o.windowArguments.push_back(option.longName);
    if (option.valueName)
        o.windowArguments.push_back(value);
    return {};
}

constexpr std::array kOptions = {
    CliOption{"--help", "-h", nullptr, Kind::General, "show this text and exit",
              [](CliOptions& o, const CliOption&, const std::string&) {
                  o.action = CliOptions::Action::Help;
                  return std::string();
              }},
    CliOption{"--version", "-V", nullptr, Kind::General, "show the version and build and exit",
              [](CliOptions& o, const CliOption&, const std::string&) {
                  o.action = CliOptions::Action::Version;
                  return std::string();
              }},
    CliOption{"--execute", nullptr, "FILE", Kind::Run,
              "run FILE (.vrk, or .lcp: compiled with vrk first) without windows",
              [](CliOptions& o, const CliOption&, const std::string& v) {
                  o.action = CliOptions::Action::Execute;
                  o.file = v;
                  return std::string();
              }},
    CliOption{"--eval", nullptr, "TERM", Kind::Run,
              "run TERM with the definitions of the .lcp/.lcl files that follow (default: the standard library)",
              [](CliOptions& o, const CliOption&, const std::string& v) {
                  if (v.find_first_not_of(" \t\r\n") == std::string::npos)
                      return std::string("--eval needs a term");
                  o.action = CliOptions::Action::Execute;
                  o.evalTerm = v;
                  return std::string();
              }},
    CliOption{"--repl", nullptr, nullptr, Kind::Run,
              "a prompt that evaluates terms, with the definitions of the .lcp/.lcl files that follow "
              "(default: the standard library)",
              [](CliOptions& o, const CliOption&, const std::string&) {
                  o.action = CliOptions::Action::Repl;
                  return std::string();
              }},
    CliOption{"--quiet", "-q", nullptr, Kind::Run, "only the result lines and the statistics line on standard output",
              [](CliOptions& o, const CliOption&, const std::string&) {
                  o.quiet = true;
                  return std::string();
              }},
    CliOption{"--max-steps", nullptr, "N", Kind::Run, "step limit", setMaxSteps},
    CliOption{"--max-objects", nullptr, "N", Kind::Run, "object budget",
              [](CliOptions& o, const CliOption& option, const std::string& v) {
                  return overrideNumber(o, option, v, s::MaxObjects.name);
              }},
    CliOption{"--normal", nullptr, nullptr, Kind::Run, "normal order reduction",
              [](CliOptions& o, const CliOption&, const std::string&) { return setOrder(o, Strategy::NormalOrder); }},
    CliOption{"--applicative", nullptr, nullptr, Kind::Run, "applicative order reduction",
              [](CliOptions& o, const CliOption&, const std::string&) {
                  return setOrder(o, Strategy::ApplicativeOrder);
              }},
    CliOption{"--leftmost", nullptr, nullptr, Kind::Run,
              "leftmost-outermost reduction, one beta step at a time (the last of the three given counts)",
              [](CliOptions& o, const CliOption&, const std::string&) {
                  return setOrder(o, Strategy::LeftmostOutermost);
              }},
    CliOption{"--debug", nullptr, nullptr, Kind::Run, "write the debug trace",
              [](CliOptions& o, const CliOption&, const std::string&) {
                  o.overrides[s::DebugPrint.name] = 1;
                  return std::string();
              }},
    CliOption{"--retranslation", nullptr, "MODE", Kind::Run, "none, low or deep", setRetranslation},
    CliOption{"--show-renaming", nullptr, nullptr, Kind::Run, "show names with their renaming suffix",
              [](CliOptions& o, const CliOption&, const std::string&) {
                  o.overrides[s::ShowRenaming.name] = 1;
                  return std::string();
              }},
    CliOption{"--no-output-file", nullptr, nullptr, Kind::Run, "do not write the .lco output file",
              [](CliOptions& o, const CliOption&, const std::string&) {
                  o.overrides[s::OutputFile.name] = 0;
                  return std::string();
              }},
    CliOption{"--decode", nullptr, nullptr, Kind::Run,
              "add the result's value: a numeral, boolean, pair or list (\"Value: 120\")",
              [](CliOptions& o, const CliOption&, const std::string&) {
                  o.decode = true;
                  return std::string();
              }},
    CliOption{"--libpath", nullptr, "DIRS", Kind::Run, "compiler: folders to search for included files",
              [](CliOptions& o, const CliOption&, const std::string& v) {
                  o.libraryPath = v;
                  return std::string();
              }},
    CliOption{"--no-optimize", nullptr, nullptr, Kind::Run, "compiler: copy every use of a definition",
              [](CliOptions& o, const CliOption&, const std::string&) {
                  o.noOptimize = true;
                  return std::string();
              }},
    CliOption{"--diagnostics", nullptr, "FORM", Kind::Run,
              "compiler: messages as gnu (FILE:LINE:COL: error: TEXT) or standard",
              [](CliOptions& o, const CliOption&, const std::string& v) {
                  const std::optional<vrk::MessageForm> form = vrk::messageFormNamed(v);
                  if (!form)
                      return std::string("--diagnostics needs gnu or standard");
                  o.gnuMessages = *form == vrk::MessageForm::Gnu;
                  return std::string();
              }},
    CliOption{"-platform", nullptr, "NAME", Kind::Window, "window system plug-in (xcb, wayland, offscreen)",
              passToWindow},
    CliOption{"-display", nullptr, "DISPLAY", Kind::Window, "X display to open the window on", passToWindow},
    CliOption{"-style", nullptr, "STYLE", Kind::Window, "widget style of the window", passToWindow},
    CliOption{"-geometry", nullptr, "GEOMETRY", Kind::Window, "size and place of the main window", passToWindow},
};

const CliOption* findOption(const std::string& name) {
    auto it = std::find_if(kOptions.begin(), kOptions.end(), [&](const CliOption& o) {
        return name == o.longName || (o.shortName && name == o.shortName);
    });
    return it == kOptions.end() ? nullptr : &*it;
}

// The table's line for one option: names and value, padded to one column.
std::string usageLine(const CliOption& o) {
    std::string names = "  ";
    if (o.shortName)
        names += std::string(o.shortName) + ", ";
    names += o.longName;
    if (o.valueName)
        names += std::string(" ") + o.valueName;
    names.resize(std::max<std::size_t>(names.size() + 2, 26), ' ');
    return names + o.help + "\n";
}

}  // namespace

std::span<const CliOption> cliOptionTable() { return kOptions; }

void setStrategy(std::map<std::string, std::int32_t>& overrides, Strategy strategy) {
    overrides[s::NormalOrder.name] = strategy != Strategy::ApplicativeOrder ? 1 : 0;
    overrides[s::ApplicativeOrder.name] = strategy == Strategy::ApplicativeOrder ? 1 : 0;
    overrides[s::LeftmostOutermost.name] = strategy == Strategy::LeftmostOutermost ? 1 : 0;
}

std::string cliUsage() {
    std::string text =
        "usage: qel [WINDOW OPTIONS] [WORKSPACE.qel]\n"
        "       qel --execute FILE [RUN OPTIONS]\n"
        "       qel --eval TERM [FILE.lcp|FILE.lcl]... [RUN OPTIONS]\n"
        "       qel --repl [FILE.lcp|FILE.lcl]... [RUN OPTIONS]\n"
        "       qel -h | --help | -V | --version\n"
        "\n"
        "Without --execute, qel opens its window, with the workspace when one is given.\n"
        "With it, qel runs FILE in the interpreter without any window; FILE - reads a\n"
        "lambda program (or a compiled one) from standard input. --eval runs TERM as\n"
        "the program, with the definitions of the files given (their own programs left\n"
        "out) or of the standard library; no file is written beside the sources. The\n"
        "run's settings come from the settings store; the run options override them.\n"
        "--repl reads terms, definitions and commands (:help lists them) at a prompt\n"
        "with line editing and history, and evaluates each term as --eval does.\n"
        "\nOptions:\n";
    for (const Kind kind : {Kind::General, Kind::Run, Kind::Window}) {
        if (kind == Kind::Run)
            text += "\nRun options:\n";
        if (kind == Kind::Window)
            text += "\nWindow options:\n";
        for (const CliOption& o : kOptions)
            if (o.kind == kind)
                text += usageLine(o);
    }
    text +=
        "\nExit status: 0 normal end, 1 not compiled or loaded (or the window could not\n"
        "start), 2 bad command line, 3 run broken off (step limit, stop, SIGINT, SIGTERM\n"
        "or SIGHUP, object budget, failure), 4 finished, but the output file could not\n"
        "be written.\n";
    return text;
}

CliParse parseCliOptions(const std::vector<std::string>& args) {
    CliOptions o;
    auto fail = [](std::string reason) { return CliParse{std::nullopt, std::move(reason)}; };
    bool sawRun = false, sawWindow = false, sawRepl = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::optional<std::string> attached;  // --name=value
        if (name.starts_with("--"))
            if (const std::size_t eq = name.find('='); eq != std::string::npos) {
                attached = name.substr(eq + 1);
                name.resize(eq);
            }
        if (name.size() < 2 || name[0] != '-') {  // a workspace, or a file of --eval's or --repl's definitions
            const bool repl = o.action == CliOptions::Action::Repl;
            if (o.evalTerm || repl) {
                if (!file_kinds::nameContains(name, file_kinds::kLambdaProgram) &&
                    !file_kinds::nameContains(name, ".lcl"))
                    return fail(std::string(repl ? "--repl" : "--eval") + " takes .lcp and .lcl files, not " + name);
                o.definitionFiles.push_back(name);
                continue;
            }
            if (!o.workspace.empty())
                return fail("more than one workspace: " + o.workspace + " and " + name);
            o.workspace = name;
            continue;
        }
        const CliOption* option = findOption(name);
        if (!option)
            return fail("unknown option " + name);
        std::string value;
        if (option->valueName && attached) {
            value = *attached;
        } else if (option->valueName) {
            if (i + 1 >= args.size())
                return fail(name + " needs " + option->valueName);
            value = args[++i];
        } else if (attached) {
            return fail(name + " takes no value");
        }
        if (std::string error = option->apply(o, *option, value); !error.empty())
            return fail(error);
        if (o.action == CliOptions::Action::Help || o.action == CliOptions::Action::Version)
            return {o, {}};
        sawRun |= option->kind == Kind::Run;
        sawWindow |= option->kind == Kind::Window;
        sawRepl |= o.action == CliOptions::Action::Repl;
    }
    if (sawRepl && (o.evalTerm || !o.file.empty()))
        return fail("give only one of --execute FILE, --eval TERM and --repl");
    if (o.action == CliOptions::Action::Repl) {
        if (sawWindow)
            return fail("window options do not go with --repl");
        if (!o.workspace.empty())
            return fail("unexpected argument " + o.workspace + " (the files of --repl follow it)");
    } else if (o.action == CliOptions::Action::Execute) {
        if (o.evalTerm && !o.file.empty())
            return fail("give either --execute FILE or --eval TERM");
        if (sawWindow)
            return fail("window options do not go with --execute");
        if (!o.workspace.empty())
            return fail("unexpected argument " + o.workspace + " (the file to run follows --execute)");
    } else if (sawRun) {
        return fail("run options need --execute FILE");
    }
    return {o, {}};
}

}  // namespace qel

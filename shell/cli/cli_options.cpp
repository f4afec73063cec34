// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/cli/cli_options.h"

#include "compiler/options.h"
#include "compiler/test_file.h"
#include "core/file_kinds.h"
#include "engine/run_options.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>

namespace qel {
namespace {

namespace s = settings;
using Kind = CliOption::Kind;

// Turns the command line into a CliOptions or a reason for refusing it. One table, kOptions, holds
// the names, help and handler of the options; the parser looks names up in it and the usage text
// is printed from it. parseCliOptions walks the arguments once, lets each option's handler store
// its value or return an error, and sorts the other words by the action chosen so far. Rules about
// what may stand together are checked after the walk, when the final action is known. Settings
// that a run can override are kept in a map by key.
template <typename Unsigned>
bool parseUnsigned(const std::string& text, Unsigned& value) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // The whole text has to be the number: from_chars stops at the first character that is no
    // digit, so "12x" fails because ptr is not at the end. "-1", "+1" and " 5" fail as well, as
    // does a number too large for the type. After "12x" `value` already holds 12, so callers must
    // not use it when this returns false.
    return !text.empty() && ec == std::errc() && ptr == end;
}

// What an option that failed parseUnsigned says; the range, since a number
// that is too large is a number all the same.
template <typename Unsigned>
std::string needsUnsigned(const CliOption& option) {
    return std::string(option.longName) + " needs an unsigned decimal number up to " +
           std::to_string(std::numeric_limits<Unsigned>::max());
}

std::string overrideNumber(CliOptions& o, const CliOption& option, const std::string& value, const char* key) {
    std::uint32_t n = 0;
    if (!parseUnsigned(value, n))
        return needsUnsigned<std::uint32_t>(option);
    // The conversion keeps the bits, so a number above 2147483647 is stored as a negative one:
    // 4294967295 becomes -1.
    o.overrides[key] = static_cast<std::int32_t>(n);
    return {};
}

std::string setMaxSteps(CliOptions& o, const CliOption& option, const std::string& value) {
    std::uint64_t n = 0;
    if (!parseUnsigned(value, n))
        return needsUnsigned<std::uint64_t>(option);
    // Kept in a field of its own, because the overrides hold 32-bit values and a step limit may
    // need 64 bits.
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
    // All three keys are written, one of them 1 and the others 0, so a later --retranslation fully
    // replaces an earlier one.
    o.overrides[s::RetranslationNone.name] = v == "none";
    o.overrides[s::RetranslationLow.name] = v == "low";
    o.overrides[s::RetranslationDeep.name] = v == "deep";
    return {};
}

// --check and --grade: the action, and the test file that follows.
std::string startChecks(CliOptions& o, CliOptions::Action action, const std::string& file) {
    // True when a check action was already chosen. Repeating the same option is allowed and adds
    // another test file; a change from one to the other is refused.
    const bool other = o.action == CliOptions::Action::Check || o.action == CliOptions::Action::Grade;
    if (other && o.action != action)
        return "--check and --grade do not go together";
    o.action = action;
    o.testFiles.push_back(file);
    return {};
}

std::string setReport(CliOptions& o, const CliOption&, const std::string& v) {
    // Takes the format alone. The FILE after junit is a second word, which a handler never sees,
    // so parseCliOptions reads it.
    if (v != "junit" && v != "tap")
        return "--report needs junit FILE or tap";
    o.report = v == "junit" ? CliOptions::Report::Junit : CliOptions::Report::Tap;
    return {};
}

std::string positiveNumber(const CliOption& option, const std::string& value, std::optional<std::uint32_t>& into) {
    std::uint32_t n = 0;
    // Zero is refused along with text that is no number. `into` is set on success alone, so an
    // option that was not given stays distinguishable from one that was.
    if (!parseUnsigned(value, n) || n == 0)
        return std::string(option.longName) + " needs a number from 1";
    into = n;
    return {};
}

// Nothing is interpreted here: the name and its value are appended as two separate arguments, in
// the order given, as in "-platform", "xcb".
std::string passToWindow(CliOptions& o, const CliOption& option, const std::string& value) {
    o.windowArguments.push_back(option.longName);
    if (option.valueName)
        o.windowArguments.push_back(value);
    return {};
}

// Each entry gives the long name, short name, value name, kind, help text and handler. A null
// short name means there is none, and a null value name means the option takes no value. A handler
// returns an empty string on success and otherwise the message to show. The kind decides the
// heading in the usage text and the rules on combining options; the order here is the order within
// a heading.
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
                  // Shares its action with --eval. What tells the two apart later is whether
                  // evalTerm is set, so both options on one command line are found by comparing
                  // evalTerm and file after the walk.
                  o.action = CliOptions::Action::Execute;
                  o.file = v;
                  return std::string();
              }},
    CliOption{"--eval", nullptr, "TERM", Kind::Run,
              "run TERM with the definitions of the .lcp/.lcl files that follow (default: the standard library)",
              [](CliOptions& o, const CliOption&, const std::string& v) {
                  // A term of nothing but blanks is refused here, before it can replace the
                  // action.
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
                  // The three strategy options write the same keys through setStrategy, which is
                  // why the last one given wins.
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
                  // The form names are known to the compiler's own lookup; no result from it means
                  // an unknown name. The options keep just the yes or no of the gnu form.
                  const std::optional<vrk::MessageForm> form = vrk::messageFormNamed(v);
                  if (!form)
                      return std::string("--diagnostics needs gnu or standard");
                  o.gnuMessages = *form == vrk::MessageForm::Gnu;
                  return std::string();
              }},
    CliOption{"--check", nullptr, "FILE.lct", Kind::Check,
              "run the checks of FILE.lct and of the test files that follow it",
              [](CliOptions& o, const CliOption&, const std::string& v) {
                  return startChecks(o, CliOptions::Action::Check, v);
              }},
    CliOption{"--grade", nullptr, "TESTS.lct", Kind::Check,
              "run the checks of TESTS.lct against each submission folder that follows it",
              [](CliOptions& o, const CliOption&, const std::string& v) {
                  return startChecks(o, CliOptions::Action::Grade, v);
              }},
    CliOption{"--report", nullptr, "FORMAT", Kind::Check,
              "--check: also give the results as junit FILE (JUnit XML) or tap (on standard output)", setReport},
    CliOption{"--time-limit", nullptr, "SECONDS", Kind::Check, "wall-clock limit of each check (default 10)",
              [](CliOptions& o, const CliOption& option, const std::string& v) {
                  return positiveNumber(option, v, o.timeLimit);
              }},
    CliOption{"--jobs", nullptr, "N", Kind::Check, "checks run at once (default: one for each core)",
              [](CliOptions& o, const CliOption& option, const std::string& v) {
                  return positiveNumber(option, v, o.jobs);
              }},
    CliOption{"--output", nullptr, "NAME", Kind::Check,
              "--grade: write the table to NAME.csv and NAME.html (default grades)",
              [](CliOptions& o, const CliOption&, const std::string& v) {
                  if (v.empty())
                      return std::string("--output needs a name");
                  // The name is stored without an extension, since it stands for two files.
                  o.gradeOutput = v;
                  return std::string();
              }},
    CliOption{"-platform", nullptr, "NAME", Kind::Window, "window system plug-in (xcb, wayland, offscreen)",
              passToWindow},
    CliOption{"-display", nullptr, "DISPLAY", Kind::Window, "X display to open the window on", passToWindow},
    CliOption{"-style", nullptr, "STYLE", Kind::Window, "widget style of the window", passToWindow},
    CliOption{"-geometry", nullptr, "GEOMETRY", Kind::Window, "size and place of the main window", passToWindow},
};

// What --execute takes, by the file name's last extension: a lambda program,
// a compiled one, or "-" for standard input (an empty path loads nothing).
bool runsAsProgram(const std::string& path) {
    // The extension alone decides, and the file is not opened here, so a missing file is not
    // noticed at this point.
    const std::string_view kind = file_kinds::lastExtension(path);
    return path.empty() || path == "-" || kind == file_kinds::kLambdaProgram || kind == file_kinds::kCompiledProgram;
}

// The run options that also set what a check runs with.
constexpr std::array<std::string_view, 7> kRunOptionsOfChecks = {"--max-steps",     "--max-objects", "--retranslation",
                                                                 "--show-renaming", "--libpath",     "--no-optimize",
                                                                 "--diagnostics"};

bool isCheckAction(CliOptions::Action action) {
    return action == CliOptions::Action::Check || action == CliOptions::Action::Grade;
}

// What a command line with --check or --grade may not hold.
std::string checkCommandLineError(const CliOptions& o, const std::vector<const CliOption*>& runOptions, bool sawWindow,
                                  bool sawOutput) {
    const char* command = o.action == CliOptions::Action::Check ? "--check" : "--grade";
    // Each of these options replaces the action, so with --check or --grade given last the action
    // no longer shows the earlier choice. The term or file it left behind does. --repl leaves
    // neither and is caught below as a run option that is not on the list.
    if (o.evalTerm || !o.file.empty())
        return "give one of --execute, --eval, --check and --grade";
    if (sawWindow)
        return std::string("window options do not go with ") + command;
    // Goes by the order on the command line, so the message names the first option that does not
    // fit. A new run option is refused with checks until it is added to kRunOptionsOfChecks.
    for (const CliOption* option : runOptions)
        if (std::find(kRunOptionsOfChecks.begin(), kRunOptionsOfChecks.end(), option->longName) ==
            kRunOptionsOfChecks.end())
            return std::string(option->longName) + " does not go with " + command;
    // These are the words collected after --check as well as the options' own values, so both are
    // tested in one place.
    for (const std::string& file : o.testFiles)
        if (!file_kinds::nameContains(file, vrk::kTestFileMarker))
            return std::string(command) + " takes .lct test files, not " + file;
    if (o.action == CliOptions::Action::Grade) {
        if (o.submissionFolders.empty())
            return "--grade needs the folders of the submissions after TESTS.lct";
        // --report and --output each belong to one of the two commands, so each is refused with
        // the other.
        if (o.report != CliOptions::Report::None)
            return "--report goes with --check";
    } else if (sawOutput) {
        return "--output goes with --grade";
    }
    return {};
}

// Matches the whole name, without abbreviations. The short name may be null and is tested before
// the comparison. The pointer returned points into the static table and stays valid for the whole
// run; null means no such option.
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
    // Pads to 26 columns, or to two spaces past the names when they are longer. "  -h, --help" has
    // 12 characters and gets 14 spaces; names of more than 24 characters push their own help text
    // to the right.
    names.resize(std::max<std::size_t>(names.size() + 2, 26), ' ');
    return names + o.help + "\n";
}

}  // namespace

std::span<const CliOption> cliOptionTable() { return kOptions; }

// Sets all three keys so that nothing of an earlier choice remains. In the order normal,
// applicative, leftmost, the values are 1, 0, 0 for NormalOrder, 0, 1, 0 for ApplicativeOrder and
// 1, 0, 1 for LeftmostOutermost, which counts as normal order with an extra flag.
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
        "       qel --check FILE.lct... [CHECK OPTIONS]\n"
        "       qel --grade TESTS.lct DIR... [CHECK OPTIONS]\n"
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
        "--check runs the checks of test files; --grade runs them against the\n"
        "submissions in each DIR and writes a table. Of the run options, --max-steps,\n"
        "--max-objects, --retranslation, --show-renaming and the compiler's go with them.\n"
        "\nOptions:\n";
    // Walks the table once for each kind, so entries need not be grouped there. The general
    // options have no heading of their own here because the text above already ends with
    // "Options:". A new kind has to be added to this list or its options stay out of the help.
    for (const Kind kind : {Kind::General, Kind::Run, Kind::Check, Kind::Window}) {
        if (kind == Kind::Run)
            text += "\nRun options:\n";
        if (kind == Kind::Check)
            text += "\nCheck options:\n";
        if (kind == Kind::Window)
            text += "\nWindow options:\n";
        for (const CliOption& o : kOptions)
            if (o.kind == kind)
                text += usageLine(o);
    }
    text +=
        "\nExit status: 0 normal end, 1 not compiled or loaded (or the window could not\n"
        "start; with --check or --grade: a test file that does not compile), 2 bad\n"
        "command line, 3 run broken off (step limit, stop, SIGINT, SIGTERM or SIGHUP,\n"
        "object budget, failure), 4 finished, but the output file (or standard\n"
        "output) could not be written, 5 a check that did not pass.\n";
    return text;
}

// Expects the arguments without the program's name, since the first entry is already read as an
// option or a file. The result holds either the options or the reason for the failure, and the
// first error ends the parse.
CliParse parseCliOptions(const std::vector<std::string>& args) {
    CliOptions o;
    auto fail = [](std::string reason) { return CliParse{std::nullopt, std::move(reason)}; };
    bool sawRun = false, sawWindow = false, sawRepl = false, sawCheck = false, sawOutput = false;
    std::vector<const CliOption*> runOptions;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::optional<std::string> attached;  // --name=value
        // Splits at the first "=", so "--eval=a=b" gives the value "a=b". Options with a single
        // dash are not split: their value has to be the next word.
        if (name.starts_with("--"))
            if (const std::size_t eq = name.find('='); eq != std::string::npos) {
                attached = name.substr(eq + 1);
                name.resize(eq);
            }
        // A lone "-" counts as a word and not as an option. Where a word goes depends on the
        // action chosen by the options before it, so the order of the arguments matters.
        if (name.size() < 2 || name[0] != '-') {  // a workspace, or a file of --eval's or --repl's definitions
            if (isCheckAction(o.action)) {
                (o.action == CliOptions::Action::Check ? o.testFiles : o.submissionFolders).push_back(name);
                continue;
            }
            const bool repl = o.action == CliOptions::Action::Repl;
            // Words after --eval or --repl are definition files. One that stands before them has
            // already been taken as the workspace, which the checks after the loop refuse.
            if (o.evalTerm || repl) {
                if (const std::string_view kind = file_kinds::lastExtension(name);
                    kind != file_kinds::kLambdaProgram && kind != ".lcl")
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
        // An attached value may be empty, as in "--output="; whether that is allowed is up to the
        // handler.
        if (option->valueName && attached) {
            value = *attached;
        } else if (option->valueName) {
            if (i + 1 >= args.size())
                return fail(name + " needs " + option->valueName);
            // Takes the next word whatever it begins with, so a term or file may start with a
            // dash. "--max-steps --quiet" therefore fails because "--quiet" is no number. The
            // increment keeps the loop from reading the value again.
            value = args[++i];
        } else if (attached) {
            return fail(name + " takes no value");
        }
        if (std::string error = option->apply(o, *option, value); !error.empty())
            return fail(error);
        // Ends the parse at once, without the checks on combinations. "--help --bogus" shows the
        // help, while "--bogus --help" fails at the unknown option.
        if (o.action == CliOptions::Action::Help || o.action == CliOptions::Action::Version)
            return {o, {}};
        // Runs after the handler has stored the format, and works for "--report=junit FILE" too. A
        // next word that looks like an option is not taken as the file, but a lone "-" is.
        if (std::string_view(option->longName) == "--report" && o.report == CliOptions::Report::Junit) {
            if (i + 1 >= args.size() || (args[i + 1].size() > 1 && args[i + 1][0] == '-'))
                return fail("--report junit needs FILE");
            o.reportFile = args[++i];
        }
        sawRun |= option->kind == Kind::Run;
        sawWindow |= option->kind == Kind::Window;
        // Looks at the action after each option, so the flag stays set when a later --execute or
        // --eval replaces --repl. The check after the loop needs it to find that mix.
        sawRepl |= o.action == CliOptions::Action::Repl;
        sawCheck |= option->kind == Kind::Check;
        sawOutput |= std::string_view(option->longName) == "--output";
        if (option->kind == Kind::Run)
            runOptions.push_back(option);
    }
    // Test files with another final action mean that a later option replaced --check or --grade.
    // Testing this before sawCheck gives the message that names the real conflict.
    if (!o.testFiles.empty() && !isCheckAction(o.action))
        return fail("give only one of --execute FILE, --eval TERM, --repl, --check and --grade");
    // The check commands have rules of their own and return here, so what follows deals with the
    // other actions alone.
    if (isCheckAction(o.action)) {
        if (std::string error = checkCommandLineError(o, runOptions, sawWindow, sawOutput); !error.empty())
            return fail(error);
        return {o, {}};
    }
    // Reached when the action is neither check command, so an option of that kind has nothing to
    // apply to.
    if (sawCheck)
        return fail("--report, --time-limit, --jobs and --output need --check or --grade");
    if (sawRepl && (o.evalTerm || !o.file.empty()))
        return fail("give only one of --execute FILE, --eval TERM and --repl");
    if (o.action == CliOptions::Action::Repl) {
        if (sawWindow)
            return fail("window options do not go with --repl");
        // Words after --repl go to the definition files, so a workspace here can only have stood
        // before it.
        if (!o.workspace.empty())
            return fail("unexpected argument " + o.workspace + " (the files of --repl follow it)");
    } else if (o.action == CliOptions::Action::Execute) {
        if (o.evalTerm && !o.file.empty())
            return fail("give either --execute FILE or --eval TERM");
        if (sawWindow)
            return fail("window options do not go with --execute");
        // Catches a second word after --execute FILE, as b.vrk in "--execute a.vrk b.vrk", and a
        // word placed before --execute or --eval.
        if (!o.workspace.empty())
            return fail("unexpected argument " + o.workspace + " (the file to run follows --execute)");
        // With --eval there is no file to judge, so the test of its extension is skipped.
        if (!o.evalTerm && !runsAsProgram(o.file))
            return fail("--execute runs lambda programs (.lcp, compiled first) and compiled programs (.vrk), not " +
                        o.file);
    } else if (sawRun) {
        // No action that runs something was chosen, so the window would open and a run option such
        // as --quiet would have no run to act on.
        return fail("run options need --execute FILE");
    }
    return {o, {}};
}

}  // namespace qel

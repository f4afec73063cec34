#include "shell/cli/cli_options.h"

#include <charconv>

namespace qel {
namespace {

namespace s = settings;

bool parseUnsigned(const std::string& text, std::int32_t& value) {
    std::uint32_t n = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, n);
    if (text.empty() || ec != std::errc() || ptr != end)
        return false;
    value = static_cast<std::int32_t>(n);
    return true;
}

}  // namespace

const char* cliUsage() {
    return "usage: qel [WORKSPACE.qel]\n"
           "       qel --execute FILE [options]\n"
           "       qel --eval TERM [FILE.lcp|FILE.lcl]... [options]\n"
           "       qel --help | --version\n"
           "\n"
           "Runs FILE (a compiled program .vrk, or a lambda program .lcp, which is\n"
           "compiled first with vrk) in the interpreter without any window; FILE - reads\n"
           "a lambda program (or a compiled one) from standard input.  --eval runs TERM\n"
           "as the program, with the definitions of the files given (their own programs\n"
           "left out) or of the standard library.  No file is written beside the sources.\n"
           "Settings come from the settings store; these options override them:\n"
           "  --max-steps N            step limit\n"
           "  --max-objects N          object budget\n"
           "  --normal                 normal order reduction\n"
           "  --applicative            applicative order reduction\n"
           "  --debug                  write the debug trace\n"
           "  --retranslation MODE     none, low or deep\n"
           "  --show-renaming          show names with their renaming suffix\n"
           "  --no-output-file         do not write the .lco output file\n"
           "Exit status: 0 normal end, 1 not compiled or loaded, 2 bad command line,\n"
           "3 run broken off.\n";
}

CliParse parseCliOptions(const std::vector<std::string>& args) {
    CliOptions o;
    auto fail = [](std::string reason) { return CliParse{std::nullopt, std::move(reason)}; };
    bool haveExecute = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size())
                return false;
            out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--help" || a == "-h") {
            o.action = CliOptions::Action::Help;
            return {o, {}};
        } else if (a == "--version") {
            o.action = CliOptions::Action::Version;
            return {o, {}};
        } else if (a == "--execute") {
            if (!value(o.file))
                return fail("--execute needs a file");
            haveExecute = true;
        } else if (a == "--eval") {
            if (!value(v) || v.find_first_not_of(" \t\r\n") == std::string::npos)
                return fail("--eval needs a term");
            o.evalTerm = v;
        } else if (a == "--max-steps" || a == "--max-objects") {
            std::int32_t n = 0;
            if (!value(v) || !parseUnsigned(v, n))
                return fail(a + " needs an unsigned decimal number");
            o.overrides[a == "--max-steps" ? s::MaxSteps.name : s::MaxObjects.name] = n;
        } else if (a == "--normal" || a == "--applicative") {
            o.overrides[s::NormalOrder.name] = a == "--normal" ? 1 : 0;
            o.overrides[s::ApplicativeOrder.name] = a == "--normal" ? 0 : 1;
        } else if (a == "--debug") {
            o.overrides[s::DebugPrint.name] = 1;
        } else if (a == "--show-renaming") {
            o.overrides[s::ShowRenaming.name] = 1;
        } else if (a == "--no-output-file") {
            o.overrides[s::OutputFile.name] = 0;
        } else if (a == "--retranslation") {
            if (!value(v) || (v != "none" && v != "low" && v != "deep"))
                return fail("--retranslation needs none, low or deep");
            o.overrides[s::RetranslationNone.name] = v == "none";
            o.overrides[s::RetranslationLow.name] = v == "low";
            o.overrides[s::RetranslationDeep.name] = v == "deep";
        } else if (o.evalTerm && !a.starts_with("-")) {
            if (a.find(".lcp") == std::string::npos && a.find(".lcl") == std::string::npos)
                return fail("--eval takes .lcp and .lcl files, not " + a);
            o.definitionFiles.push_back(a);
        } else {
            return fail("unknown option or argument: " + a);
        }
    }
    if (haveExecute && o.evalTerm)
        return fail("give either --execute FILE or --eval TERM");
    if (!haveExecute && !o.evalTerm)
        return fail("nothing to do: give --execute FILE or --eval TERM");
    return {o, {}};
}

}  // namespace qel

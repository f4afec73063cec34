// SPDX-License-Identifier: GPL-3.0-or-later
// The standard library and the samples, compiled and run through the
// interpreter engine: the result line and the retranslated line must be the
// expected text, and sharing (the default) and copying (/NOOPTIMIZE) must
// give the same results.

#include "compile_support.h"
#include "compiler/lexer.h"
#include "engine/interpreter.h"
#include "engine/run_host.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <functional>
#include <map>
#include <mutex>

namespace vrk::testing {
namespace {

// Compiles small lambda-calculus programs in a scratch folder, runs the compiled file through the
// interpreter on a thread with its own stack size, and compares the captured console text with
// expected terms. The table-driven tests share one path: write the source, call compileFile, stop
// if the status is not 0, call execute, then compare the fields of RunLines. execute builds a new
// SettingsHost for each run, so captured text and setting overrides do not carry over from one run
// to the next. A null expected result in a table stands for a run that must stop at the step
// limit. Where bound names may differ between strategies, both sides pass through upToBoundNames
// before they are compared.
class CapturingConsole final : public qel::RunConsole {
public:
    // Read without the lock, so read it only when the engine has finished. execute does so after
    // runOnLargeStack has returned, when the interpreter is already destroyed.
    std::string text;
    int consolePrintf(std::string_view part) override { return write(part); }
    int writeString(std::string_view part) override { return write(part); }
    // Nothing is opened or closed: a run's output is kept in `text` only, so a test leaves no log
    // file behind.
    void openOutputFile(const std::string&) override {}
    void closeOutputFile() override {}

private:
    int write(std::string_view part) {
        // Both console calls end up here; the lock keeps one part whole should two calls overlap.
        std::lock_guard lock(m_mutex);
        text.append(part);
        // Reports the whole part as written, in bytes, as printf does.
        return static_cast<int>(part.size());
    }
    std::mutex m_mutex;
};

// Answers every setting with its default unless `overrides` names it.
class SettingsHost final : public qel::RunHost {
public:
    CapturingConsole consoleView;
    // Keyed by the setting's name. A name that matches no key is ignored without a message, so a
    // misspelt one leaves the run on its default. Fill the map before calling runOptions.
    std::map<std::string, std::int32_t> overrides;
    // The texts passed to failure, in order of arrival. execute adds them to RunLines::all, so
    // they appear in the message of a failing check.
    std::vector<std::string> boxes;

    qel::RunConsole* console() override { return &consoleView; }
    qel::RunOptions runOptions() {
        // The engine's own function builds the options and asks readInt for the values, so a test
        // states only the settings in which it differs from the defaults.
        return qel::runOptionsFromSettings([this](const qel::settings::Key& key) { return readInt(key); });
    }
    std::int32_t readInt(const qel::settings::Key& key) {
        // Looks for the presence of the name, not for a non-zero value, so an override of 0 such
        // as {"NormalOrder", 0} counts as given.
        auto it = overrides.find(key.name);
        return it == overrides.end() ? key.intDefault : it->second;
    }
    void failure(qel::Failure, std::string_view text) override { boxes.emplace_back(text); }
};

// Runs `work` to its end on a thread with the interpreter's default stack size. It returns only
// when the work is done, so `work` may capture the caller's locals by reference.
void runOnLargeStack(const std::function<void()>& work) {
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, qel::CInterpreter::kDefaultStackBytes);
    pthread_t thread;
    // pthread_create takes a plain function pointer, which only a lambda without captures converts
    // to; the work therefore travels through the void* argument.
    auto entry = [](void* argument) -> void* {
        (*static_cast<const std::function<void()>*>(argument))();
        return nullptr;
    };
    // The const is cast away only to fit the void* parameter, and `entry` casts it back. The join
    // keeps `work` alive for as long as the thread uses it. If no thread can be made, the work
    // runs on the caller's stack, so it runs once either way.
    if (pthread_create(&thread, &attributes, entry, const_cast<std::function<void()>*>(&work)) == 0)
        pthread_join(thread, nullptr);
    else
        work();
    pthread_attr_destroy(&attributes);
}

// A field stays empty when its marker line did not appear, so comparing it with an expected term
// also catches a run that never got that far.
struct RunLines {
    std::string result;        // the line after "Interpreting..."
    std::string retranslated;  // the line after "Retranslating...", empty without one
    std::string statistics;    // the last line
    std::string all;
};

// Runs one compiled file with default settings except for `overrides`. It checks nothing itself: a
// file that fails to load shows up as empty fields and, if the engine reported it, as a "[box] "
// line in `all`.
RunLines execute(const std::string& vrkPath, std::map<std::string, std::int32_t> overrides = {}) {
    SettingsHost host;
    host.overrides = std::move(overrides);
    // The interpreter is a local of this lambda, so it is built, run and destroyed on the large
    // stack, while the host outside outlives it.
    runOnLargeStack([&] {
        qel::CInterpreter interpreter(vrkPath, host.runOptions(), host);
        // Run is called only after InitInstance has succeeded; otherwise ExitInstance is called in
        // its place.
        if (interpreter.InitInstance())
            interpreter.Run();
        else
            interpreter.ExitInstance();
    });
    RunLines lines;
    lines.all = host.consoleView.text;
    // The boxes go after the console text, so once a failure was reported the last line, and with
    // it `statistics`, comes from the box and not from the engine's step count.
    for (const std::string& box : host.boxes)
        lines.all += "[box] " + box + "\n";
    std::vector<std::string> split;
    std::istringstream in(lines.all);
    // getline gives no extra empty line for a final line break: "a\nb\n" splits into "a" and "b",
    // and split.back() is "b".
    for (std::string line; std::getline(in, line);)
        split.push_back(line);
    // Written as i + 1 < size because size() - 1 would wrap around on an empty list. A marker must
    // be a whole line; one on the very last line has no successor and sets nothing, and with
    // repeated markers the last one counts.
    for (std::size_t i = 0; i + 1 < split.size(); ++i) {
        if (split[i] == "Interpreting...")
            lines.result = split[i + 1];
        if (split[i] == "Retranslating...")
            lines.retranslated = split[i + 1];
    }
    if (!split.empty())
        lines.statistics = split.back();
    return lines;
}

// Leaves out the number, so it holds for whatever step limit the run had. It is false for runs
// that failed in another way, which is why the tests compare the result line as well.
bool brokenOff(const RunLines& lines) { return lines.statistics.find("step(s) reached - break") != std::string::npos; }

// With `result` given, `retranslated` must be given too, since it is compared with a std::string
// and a null pointer must not reach that comparison. With `result` null, `retranslated` is not
// read.
struct RunCase {
    const char* program;  // the program term, with the standard library included
    const char* result;   // nullptr: the run ends at the step limit
    const char* retranslated;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// RunCase. Without it a failing case would be shown as the raw bytes of the struct.
void PrintTo(const RunCase& c, std::ostream* os) { *os << c.program; }

// Each library definition on its own, then applications of them.
const RunCase kDefinitionCases[] = {
    {"_I", "(~x.x)", "_I"},
    {"_K", "(~a.(~b.a))", "_K"},
    {"_S", "(~x.(~y.(~z.((x z) (y z)))))", "_S"},
    {"_B", "(~x.(~y.(~z.(x (y z)))))", "_B"},
    {"_C", "(~x.(~y.(~z.((x z) y))))", "_C"},
    {"_W", "(~x.(~y.((x y) y)))", "_W"},
    {"_omega", nullptr, nullptr},
    {"_Y", nullptr, nullptr},
    {"_Z", nullptr, nullptr},
    {"_true", "(~t.(~f.t))", "_true"},
    {"_false", "(~t.(~f.f))", "_false"},
    {"_if", "(~b.(~t.(~e.((b t) e))))", "_if"},
    {"_not", "(~b.((b (~t.(~f.f))) (~t.(~f.t))))", "_not"},
    {"_and", "(~a.(~b.((a b) (~t.(~f.f)))))", "_and"},
    {"_or", "(~a.(~b.((a (~t.(~f.t))) b)))", "_or"},
    {"_pair", "(~a.(~b.(~s.((s a) b))))", "_pair"},
    {"_fst", "(~p.(p (~t.(~f.t))))", "_fst"},
    {"_snd", "(~p.(p (~t.(~f.f))))", "_snd"},
    {"_0", "(~f.(~x.x))", "_0"},
    {"_1", "(~f.(~x.(f x)))", "_1"},
    {"_2", "(~f.(~x.(f (f x))))", "_2"},
    {"_3", "(~f.(~x.(f (f (f x)))))", "_3"},
    {"_4", "(~f.(~x.(f (f (f (f x))))))", "_4"},
    {"_5", "(~f.(~x.(f (f (f (f (f x)))))))", "_5"},
    {"_6", "(~f.(~x.(f (f (f (f (f (f x))))))))", "_6"},
    {"_7", "(~f.(~x.(f (f (f (f (f (f (f x)))))))))", "_7"},
    {"_8", "(~f.(~x.(f (f (f (f (f (f (f (f x))))))))))", "_8"},
    {"_9", "(~f.(~x.(f (f (f (f (f (f (f (f (f x)))))))))))", "_9"},
    {"_10", "(~f.(~x.(f (f (f (f (f (f (f (f (f (f x))))))))))))", "_10"},
    {"_succ", "(~n.(~f.(~x.(f ((n f) x)))))", "_succ"},
    {"_add", "(~m.(~n.(~f.(~x.((m f) ((n f) x))))))", "_add"},
    {"_mul", "(~m.(~n.(~f.(m (n f)))))", "_mul"},
    {"_exp", "(~m.(~n.((n (~n.(~f.(m (n f))))) (~f.(~x.(f x))))))", "_exp"},
    {"_pred", "(~n.(~f.(~x.(((n (~g.(~h.(h (g f))))) (~u.x)) (~u.u)))))", "_pred"},
    {"_sub", "(~m.(~n.((n (~n.(~f.(~x.(((n (~g.(~h.(h (g f))))) (~u.x)) (~u.u)))))) m)))", "_sub"},
    {"_iszero", "(~n.((n (~v.(~t.(~f.f)))) (~t.(~f.t))))", "_iszero"},
    {"_leq",
     "(~m.(~n.((((n (~n.(~f.(~x.(((n (~g.(~h.(h (g f))))) (~u.x)) (~u.u)))))) m) (~v.(~t.(~f.f)))) (~t.(~f.t)))))",
     "_leq"},
    {"_eq",
     "(~m.(~n.((((n (~n.(~f.(~x.(((n (~g.(~h.(h (g f))))) (~u.x)) (~u.u)))))) m) (~v.(~t.(~f.f)))) ((((m (~n.(~f.(~x.(((n "
     "(~g.(~h.(h (g f))))) (~u.x)) (~u.u)))))) n) (~v.(~t.(~f.f)))) (~t.(~f.t))))))",
     "_eq"},
    {"_nil", "(~c.(~n.n))", "_nil"},
    {"_cons", "(~h.(~t.(~c.(~n.((c h) ((t c) n))))))", "_cons"},
    {"_isnil", "(~l.((l (~h.(~r.(~t.(~f.f))))) (~t.(~f.t))))", "_isnil"},
    {"_head", "(~l.((l (~h.(~r.h))) (~c.(~n.n))))", "_head"},
    {"_tail", "(~l.(~c.(~n.(((l (~h.(~t.(~g.((g h) (t c)))))) (~t.n)) (~h.(~t.t))))))", "_tail"},
    {"_foldr", "(~f.(~z.(~l.((l f) z))))", "_foldr"},
    {"_length", "(~l.((l (~h.(~r.(~f.(~x.(f ((r f) x))))))) (~f.(~x.x))))", "_length"},
    {"_map", "(~g.(~l.((l (~h.(~r.(~c.(~n.((c (g h)) ((r c) n))))))) (~c.(~n.n)))))", "_map"},
    {"_append", "(~a.(~b.((a (~h.(~t.(~c.(~n.((c h) ((t c) n))))))) b)))", "_append"},
};

// A numeral's value is the count of f: _exp _2 _3 takes the base first and gives eight.
// Subtraction stops at zero, so _sub _2 _5 is _0. The terms of _0, _false and _nil differ only in
// bound names, and the expected name follows those names: (~f.(~x.x)) is _0, (~t.(~f.f)) is
// _false, (~c.(~n.n)) is _nil. The two pair cases step (0,1) to (1,1), (1,2), (2,3), (3,5), (5,8),
// (8,13), so the first part is 3 after four steps and 8 after six.
const RunCase kApplicationCases[] = {
    {"_I _K", "(~a.(~b.a))", "_K"},
    {"_K _1 _2", "(~f.(~x.(f x)))", "_1"},
    {"_S _K _K _3", "(~f.(~x.(f (f (f x)))))", "_3"},
    {"_B _succ _succ _1", "(~f.(~x.(f (f (f x)))))", "_3"},
    {"_C _K _1 _2", "(~f.(~x.(f (f x))))", "_2"},
    {"_W _K _4", "(~f.(~x.(f (f (f (f x))))))", "_4"},
    {"_not _true", "(~t.(~f.f))", "_false"},
    {"_not _false", "(~t.(~f.t))", "_true"},
    {"_and _true _false", "(~t.(~f.f))", "_false"},
    {"_and _true _true", "(~t.(~f.t))", "_true"},
    {"_or _false _true", "(~t.(~f.t))", "_true"},
    {"_or _false _false", "(~t.(~f.f))", "_false"},
    {"_if _true _1 _2", "(~f.(~x.(f x)))", "_1"},
    {"_if _false _1 _2", "(~f.(~x.(f (f x))))", "_2"},
    {"_fst (_pair _1 _2)", "(~f.(~x.(f x)))", "_1"},
    {"_snd (_pair _1 _2)", "(~f.(~x.(f (f x))))", "_2"},
    {"_succ _0", "(~f.(~x.(f x)))", "_1"},
    {"_succ _9", "(~f.(~x.(f (f (f (f (f (f (f (f (f (f x))))))))))))", "_10"},
    {"_add _2 _3", "(~f.(~x.(f (f (f (f (f x)))))))", "_5"},
    {"_add _0 _0", "(~f.(~x.x))", "_0"},
    {"_mul _2 _3", "(~f.(~x.(f (f (f (f (f (f x))))))))", "_6"},
    {"_mul _3 _3", "(~f.(~x.(f (f (f (f (f (f (f (f (f x)))))))))))", "_9"},
    {"_exp _2 _3", "(~f.(~x.(f (f (f (f (f (f (f (f x))))))))))", "_8"},
    {"_exp _3 _2", "(~f.(~x.(f (f (f (f (f (f (f (f (f x)))))))))))", "_9"},
    {"_exp _2 _0", "(~f.(~x.(f x)))", "_1"},
    {"_pred _0", "(~f.(~x.x))", "_0"},
    {"_pred _1", "(~f.(~x.x))", "_0"},
    {"_pred _5", "(~f.(~x.(f (f (f (f x))))))", "_4"},
    {"_sub _5 _2", "(~f.(~x.(f (f (f x)))))", "_3"},
    {"_sub _2 _5", "(~f.(~x.x))", "_0"},
    {"_iszero _0", "(~t.(~f.t))", "_true"},
    {"_iszero _3", "(~t.(~f.f))", "_false"},
    {"_leq _2 _3", "(~t.(~f.t))", "_true"},
    {"_leq _3 _2", "(~t.(~f.f))", "_false"},
    {"_leq _3 _3", "(~t.(~f.t))", "_true"},
    {"_eq _2 _2", "(~t.(~f.t))", "_true"},
    {"_eq _2 _3", "(~t.(~f.f))", "_false"},
    {"_isnil _nil", "(~t.(~f.t))", "_true"},
    {"_isnil (_cons _1 _nil)", "(~t.(~f.f))", "_false"},
    {"_head (_cons _1 (_cons _2 _nil))", "(~f.(~x.(f x)))", "_1"},
    {"_tail (_cons _1 (_cons _2 _nil))", "(~c.(~n.((c (~f.(~x.(f (f x))))) n)))", "(~c.(~n.((c _2) n)))"},
    {"_tail _nil", "(~c.(~n.n))", "_nil"},
    {"_length (_cons _1 (_cons _2 (_cons _3 _nil)))", "(~f.(~x.(f (f (f x)))))", "_3"},
    {"_map _succ (_cons _1 (_cons _2 _nil))", "(~c.(~n.((c (~f.(~x.(f (f x))))) ((c (~f.(~x.(f (f (f x)))))) n))))",
     "(~c.(~n.((c _2) ((c _3) n))))"},
    {"_foldr _add _0 (_cons _1 (_cons _2 (_cons _3 _nil)))", "(~f.(~x.(f (f (f (f (f (f x))))))))", "_6"},
    {"_append (_cons _1 _nil) (_cons _2 _nil)", "(~c.(~n.((c (~f.(~x.(f x)))) ((c (~f.(~x.(f (f x))))) n))))",
     "(~c.(~n.((c _1) ((c _2) n))))"},
    {"_cons _1 _nil", "(~c.(~n.((c (~f.(~x.(f x)))) n)))", "(~c.(~n.((c _1) n)))"},
    {"_Y (~f n. _iszero n _1 (_mul n (f (_pred n)))) _3", "(~f.(~x.(f (f (f (f (f (f x))))))))", "_6"},
    {"_Z (~f n. _iszero n _1 (_mul n (f (_pred n)))) _3", "(~f.(~x.(f (f (f (f (f (f x))))))))", "_6"},
    {"_fst (_4 (~p. _pair (_snd p) (_add (_fst p) (_snd p))) (_pair _0 _1))", "(~f.(~x.(f (f (f x)))))", "_3"},
    {"_fst (_6 (~p. _pair (_snd p) (_add (_fst p) (_snd p))) (_pair _0 _1))",
     "(~f.(~x.(f (f (f (f (f (f (f (f x))))))))))", "_8"},
    {"_cons (_and _true _false) (_cons (_or _false _true) (_cons (_not _true) _nil))",
     "(~c.(~n.((c (~t.(~f.f))) ((c (~t.(~f.t))) ((c (~t.(~f.f))) n)))))",
     "(~c.(~n.((c _false) ((c _true) ((c _false) n)))))"},
    {"_pair (_add _2 _3) (_not _true)", "(~s.((s (~f.(~x.(f (f (f (f (f x)))))))) (~t.(~f.f))))",
     "(~s.((s _5) _false))"},
    {"_K _true _false", "(~t.(~f.t))", "_true"},
    {"_map (_mul _2) (_cons _1 (_cons _2 (_cons _3 _nil)))",
     "(~c.(~n.((c (~f.(~x.(f (f x))))) ((c (~f.(~x.(f (f (f (f x))))))) ((c (~f.(~x.(f (f (f (f (f (f x))))))))) "
     "n)))))",
     "(~c.(~n.((c _2) ((c _4) ((c _6) n)))))"},
    {"_length (_append (_cons _1 _nil) (_cons _2 (_cons _3 _nil)))", "(~f.(~x.(f (f (f x)))))", "_3"},
    {"_foldr _add _0 (_map _succ (_cons _1 (_cons _2 (_cons _3 _nil))))",
     "(~f.(~x.(f (f (f (f (f (f (f (f (f x)))))))))))", "_9"},
};

// Holds no state; it exists to be instantiated with both tables below, which then share one test
// body.
class LibraryRun : public ::testing::TestWithParam<RunCase> {};

// Both passes compile the same source, and the output path depends on the source path alone, so
// each pass must execute its file before the next compile.
TEST_P(LibraryRun, ResultAndRetranslationInBothCompileModes) {
    const RunCase& c = GetParam();
    ScratchFolder folder;
    // std.lcl is not written to the scratch folder; the include is resolved through the
    // directories of sourceLibrary, the default argument of compileFile.
    const std::string source = folder.write("run.lcp", std::string("include \"std.lcl\"\nprogram ") + c.program + "\n");
    for (bool optimize : {true, false}) {
        SCOPED_TRACE(optimize ? "shared definitions" : "/NOOPTIMIZE");
        Options options;
        options.optimize = optimize;
        CompileResult compiled = compileFile(source, options);
        // Stops the test here, since going on after a failed second compile could run the file
        // left by the first pass.
        ASSERT_EQ(compiled.status, 0) << compiled.messages;
        RunLines lines = execute(compiled.vrkPath);
        // A run cut off at the limit must also print no retranslated line.
        if (c.result == nullptr) {
            EXPECT_TRUE(brokenOff(lines)) << lines.statistics;
            EXPECT_TRUE(lines.retranslated.empty());
            // Not a return: the other compile mode still has to be tried.
            continue;
        }
        EXPECT_FALSE(brokenOff(lines)) << lines.all;
        EXPECT_EQ(lines.result, c.result);
        EXPECT_EQ(lines.retranslated, c.retranslated) << lines.all;
    }
}

// Test names may hold only letters, digits and underscores, which rules out the program text, so
// the table index is used: def9 is _true. Inserting a row renumbers the rows after it.
INSTANTIATE_TEST_SUITE_P(Definitions, LibraryRun, ::testing::ValuesIn(kDefinitionCases),
                         [](const auto& info) { return "def" + std::to_string(info.index); });
// A second instantiation of the same suite needs its own prefix, here Applications. app0 is "_I
// _K".
INSTANTIATE_TEST_SUITE_P(Applications, LibraryRun, ::testing::ValuesIn(kApplicationCases),
                         [](const auto& info) { return "app" + std::to_string(info.index); });

// Programs as a user writes them, each whole, with the result reduced by hand.
// They run with "Show renaming" on, so that a renamed binder is told apart
// from the one it was renamed for.
struct UserProgramCase {
    // Only printed, to tell which case failed; it has no effect on the run.
    const char* what;
    const char* source;  // main.lcp
    const char* result;
    const char* retranslated;       // empty: the program has no declarations
    // The default lets rows without a library leave the field out. The program has to include it
    // as "lib/mine.lcl", the path the test writes it to.
    const char* library = nullptr;  // lib/mine.lcl beside main.lcp, when given
};

void PrintTo(const UserProgramCase& c, std::ostream* os) { *os << c.what; }

// In the first case _times gets 1+1 and 1+(1+1), so the result has 2*3 = 6 uses of f; it is
// retranslated as itself because that program defines no name for six. Names come only from what a
// program defines or includes: "pair in a pair" gets _2 and _3 through numerals.lcl. In (~x. (~y.
// x)) y the argument is a free y, so the binder becomes y_1, giving (~y_1.y).
const UserProgramCase kUserPrograms[] = {
    {"own numerals and arithmetic",
     "define _zero = ~f x. x\ndefine _one = ~f x. f x\ndefine _plus = ~m n f x. m f (n f x)\n"
     "define _times = ~m n f. m (n f)\nprogram _times (_plus _one _one) (_plus _one (_plus _one _one))\n",
     "(~f.(~x.(f (f (f (f (f (f x))))))))", "(~f.(~x.(f (f (f (f (f (f x))))))))"},
    {"shadowed binder takes the second argument", "program (~x. ~x. x) a b\n", "b", ""},
    {"arguments in swapped order", "program (~x y. y x) a b\n", "(b a)", ""},
    {"backslash lambdas, nested", "program \\x.\\y.x y\n", "(~x.(~y.(x y)))", ""},
    {"self-application; both comment kinds and an unpaired apostrophe",
     "'a comment' program (~f. f f) 'inline' ~x. x // the rest\n' unpaired ~ ( \n", "(~x.x)", ""},
    {"CR LF line ends", "define _id = ~x. x\r\nprogram\r\n  _id\r\n  w\r\n", "w", "w"},
    {"lone CR line ends", "define _id = ~x. x\rprogram _id _id v\r", "v", "v"},
    {"binder named like a free variable is not captured", "program (~x. (~y. x)) y\n", "(~y_1.y)", ""},
    {"inner shadowing binder keeps the outer variable apart", "program ~x. (~y. ~x. y) x\n", "(~x.(~x_1.x))", ""},
    {"combinators on a free variable", "include \"combinators.lcl\"\nprogram _S _K _K z\n", "z", "z"},
    {"pair in a pair", "include \"pairs.lcl\"\ninclude \"numerals.lcl\"\nprogram _snd (_pair _1 (_pair _2 _3))\n",
     "(~s.((s (~f.(~x.(f (f x))))) (~f.(~x.(f (f (f x)))))))", "(~s.((s _2) _3))"},
    {"map with a lambda of the user's",
     "include \"lists.lcl\"\nprogram _map (~k. _mul k k) (_cons _1 (_cons _2 (_cons _3 _nil)))\n",
     "(~c.(~n.((c (~f.(~x.(f x)))) ((c (~f.(~x.(f (f (f (f x))))))) ((c (~f.(~x.(f (f (f (f (f (f (f (f (f "
     "x)))))))))))) n)))))",
     "(~c.(~n.((c _1) ((c _4) ((c _9) n)))))"},
    {"boolean expression", "include \"std.lcl\"\nprogram _and (_or _false _true) (_not _false)\n", "(~t.(~f.t))",
     "_true"},
    {"reduction inside a lambda of the user's", "include \"numerals.lcl\"\nprogram ~k. _succ k\n",
     "(~k.(~f.(~x.(f ((k f) x)))))", "(~k.(~f.(~x.(f ((k f) x)))))"},
    {"numeric equality", "include \"std.lcl\"\nprogram _eq (_add _2 _2) (_mul _2 _2)\n", "(~t.(~f.t))", "_true"},
    {"a library of the user's in a folder",
     "include \"lib/mine.lcl\"\ninclude \"numerals.lcl\"\nprogram _thrice _succ _0\n", "(~f.(~x.(f (f (f x)))))", "_3",
     "define _thrice = ~g y. g (g (g y))   // g three times\n"},
    {"recursion through _Z in normal order",
     "include \"std.lcl\"\ndefine _sum = _Z (~self n. _iszero n _0 (_add n (self (_pred n))))\nprogram _sum _3\n",
     "(~f.(~x.(f (f (f (f (f (f x))))))))", "_6"},
};

class UserProgramRun : public ::testing::TestWithParam<UserProgramCase> {};

TEST_P(UserProgramRun, GivesTheHandReducedResultInBothCompileModes) {
    const UserProgramCase& c = GetParam();
    ScratchFolder folder;
    // Has to be on disk before the compile, which reads it through the include in main.lcp.
    if (c.library)
        folder.write("lib/mine.lcl", c.library);
    const std::string source = folder.write("main.lcp", c.source);
    for (bool optimize : {true, false}) {
        SCOPED_TRACE(optimize ? "shared definitions" : "/NOOPTIMIZE");
        Options options;
        options.optimize = optimize;
        CompileResult compiled = compileFile(source, options);
        ASSERT_EQ(compiled.status, 0) << compiled.messages;
        RunLines lines = execute(compiled.vrkPath, {{"ShowRenaming", 1}});
        EXPECT_FALSE(brokenOff(lines)) << lines.all;
        EXPECT_EQ(lines.result, c.result) << lines.all;
        // For a program without declarations both sides are empty, so an unexpected retranslated
        // line fails here as well.
        EXPECT_EQ(lines.retranslated, c.retranslated) << lines.all;
    }
}

INSTANTIATE_TEST_SUITE_P(Users, UserProgramRun, ::testing::ValuesIn(kUserPrograms),
                         [](const auto& info) { return "user" + std::to_string(info.index); });

// A plain TEST, as it needs no table. It is listed as UserProgramRun, while the table's cases are
// listed under Users/UserProgramRun, so a test filter has to name both.
TEST(UserProgramRun, LongestVariableNameLoadsAndKeepsItsRenamingSuffix) {
    ScratchFolder folder;
    // Exactly as long as the compiler's limit. Both binders get this name and the variable belongs
    // to the inner one, which is shown with _1; the printed name is thus two characters longer
    // than the limit and must come out uncut.
    const std::string name(kMaxVariableName, 'v');
    const std::string source = folder.write("main.lcp", "program ~" + name + ". ~" + name + ". " + name + "\n");
    CompileResult compiled = compileFile(source);
    ASSERT_EQ(compiled.status, 0) << compiled.messages;
    RunLines lines = execute(compiled.vrkPath, {{"ShowRenaming", 1}});
    EXPECT_EQ(lines.result, "(~" + name + ".(~" + name + "_1." + name + "_1))") << lines.all;
}

// A printed term with every bound name replaced by the distance to its
// binder, so that terms equal up to the names of bound variables compare
// equal.  Free names stay as they are.
std::string upToBoundNames(const std::string& term) {
    std::string out;
    // The names of the binders around the current position, innermost last.
    std::vector<std::string> binders;
    // Tells at each ')' whether it ends a binder's scope or only an application, so that `binders`
    // shrinks at the right places.
    std::vector<bool> closesBinder;  // per open parenthesis
    std::size_t i = 0;
    // Whatever is not punctuation of a printed term belongs to a name, so a suffix such as _1 and
    // a leading underscore are part of it.
    auto isNameChar = [&](char c) { return c != '(' && c != ')' && c != ' ' && c != '.' && c != '~'; };
    while (i < term.size()) {
        char c = term[i];
        // Needs one character of lookahead: "(~" opens a binder, any other '(' an application.
        if (c == '(' && i + 1 < term.size() && term[i + 1] == '~') {
            std::size_t start = i + 2, end = start;
            while (end < term.size() && isNameChar(term[end]))
                ++end;
            binders.push_back(term.substr(start, end - start));
            closesBinder.push_back(true);
            // The name is left out, so binders look the same whatever they were called.
            out += "(~.";
            // `end` stands on the dot. In "(~x.x)" the name runs from 2 to 3, and reading goes on
            // at 4.
            i = end + 1;  // past the dot
        } else if (c == '(') {
            closesBinder.push_back(false);
            out += '(';
            ++i;
        } else if (c == ')') {
            // Ends the scope, so that a later use of the same name finds an outer binder or counts
            // as free.
            if (!closesBinder.empty() && closesBinder.back())
                binders.pop_back();
            if (!closesBinder.empty())
                closesBinder.pop_back();
            out += ')';
            ++i;
        } else if (c == ' ') {
            out += ' ';
            ++i;
        } else {
            std::size_t end = i;
            while (end < term.size() && isNameChar(term[end]))
                ++end;
            const std::string name = term.substr(i, end - i);
            // Searches from the innermost binder outwards, so a shadowed name resolves to the
            // nearest one. In "(~x.(~y.(x y)))" x is at distance 1 and y at 0, which gives
            // "(~.(~.(#1 #0)))".
            auto it = std::find(binders.rbegin(), binders.rend(), name);
            out += it == binders.rend() ? name : "#" + std::to_string(it - binders.rbegin());
            i = end;
        }
    }
    return out;
}

// Checks the helper itself, since CaptureRun relies on it to accept a result. The swapped body
// turns into (#0 #1) instead of (#1 #0); the shadowed x in "(~x.(~x.x))" is #0 while the outer x
// in "(~x.(~y.x))" is #1; the free y and z stay apart by name.
TEST(UpToBoundNames, RenamesBoundAndKeepsFreeNames) {
    EXPECT_EQ(upToBoundNames("(~x.(~y.(x y)))"), upToBoundNames("(~a.(~b.(a b)))"));
    EXPECT_NE(upToBoundNames("(~x.(~y.(x y)))"), upToBoundNames("(~a.(~b.(b a)))"));
    EXPECT_NE(upToBoundNames("(~x.(~x.x))"), upToBoundNames("(~x.(~y.x))"));
    EXPECT_NE(upToBoundNames("(~x.y)"), upToBoundNames("(~x.z)"));
}

// Reductions under a lambda with open terms, where a substitution that kept
// every bound name would capture a variable: each must give its true normal
// form up to bound names, in both strategies.
struct CaptureCase {
    const char* program;
    // Its bound names are free to choose, as both sides are compared through upToBoundNames; free
    // names must match exactly.
    const char* normalForm;
};

void PrintTo(const CaptureCase& c, std::ostream* os) { *os << c.program; }

// _2 _K becomes ~x. _K (_K x), then ~x b. _K x, then three nested binders with the outermost x as
// the body. The forms are not shortened from (~y.(f y)) to f: ~x. _exp x _2 keeps that inner
// lambda. A new row must have a normal form that applicative order reaches too, since each row
// runs in both strategies.
const CaptureCase kCaptureCases[] = {
    {"_2 _2", "(~f.(~x.(f (f (f (f x))))))"},
    {"~n. _add n _1", "(~n.(~f.(~x.((n f) (f x)))))"},
    {"~x. _exp x _2", "(~x.(~f.(x (x (~y.(f y))))))"},
    {"~a b. _pair b a", "(~a.(~b.(~s.((s b) a))))"},
    {"~a b. _snd (_pair b a)", "(~a.(~b.a))"},
    {"~x. _map (_add x) (_cons _1 _nil)", "(~x.(~c.(~n.((c (~f.(~y.((x f) (f y))))) n))))"},
    {"~f x. _K x f", "(~f.(~x.x))"},
    {"_2 _K", "(~x.(~b.(~c.x)))"},
    {"_mul _2 _2", "(~f.(~x.(f (f (f (f x))))))"},
    {"_B _B _B a b c d", "(a ((b c) d))"},
    {"_S (_K (_S _I)) _K a b", "(b a)"},
};

class CaptureRun : public ::testing::TestWithParam<CaptureCase> {};

TEST_P(CaptureRun, GivesTheTrueNormalFormInBothStrategies) {
    const CaptureCase& c = GetParam();
    ScratchFolder folder;
    const std::string source = folder.write("run.lcp", std::string("include \"std.lcl\"\nprogram ") + c.program + "\n");
    CompileResult compiled = compileFile(source);
    ASSERT_EQ(compiled.status, 0) << compiled.messages;
    // One compile serves both passes, because the strategy is a setting of the engine and not of
    // the compiler.
    for (int normal : {1, 0}) {
        SCOPED_TRACE(normal ? "normal order" : "applicative order");
        RunLines lines = execute(compiled.vrkPath, {{"NormalOrder", normal}, {"ShowRenaming", 1}});
        EXPECT_FALSE(brokenOff(lines)) << lines.all;
        // The message shows the result with its real names, which the normalized forms no longer
        // have.
        EXPECT_EQ(upToBoundNames(lines.result), upToBoundNames(c.normalForm)) << lines.result;
    }
}

INSTANTIATE_TEST_SUITE_P(Capture, CaptureRun, ::testing::ValuesIn(kCaptureCases),
                         [](const auto& info) { return "capture" + std::to_string(info.index); });

// Naming and showing a result must not say more than the term does.
TEST(CaptureRun, RetranslationAndDisplayTellBindersApart) {
    // Compared letter by letter, unlike CaptureCase, because the printed names are themselves
    // under test here.
    struct Case {
        const char* program;
        const char* result;
        const char* retranslated;
    };
    const Case cases[] = {
        {"_2 _K", "(~x.(~b.(~b.x)))", "(~x.(~b.(~b.x)))"},  // not (~x._0): x is bound outside
        {"~f t. f", "(~f.(~t.f))", "(~f.(~t.f))"},          // not _false: f is the outer binder
        {"_K b", "(~b_1.b)", "(~b_1.b)"},                   // the binder is not the free b
    };
    for (const Case& c : cases) {
        ScratchFolder folder;
        const std::string source =
            folder.write("run.lcp", std::string("include \"std.lcl\"\nprogram ") + c.program + "\n");
        CompileResult compiled = compileFile(source);
        ASSERT_EQ(compiled.status, 0) << compiled.messages;
        // Runs without overrides, so "Show renaming" keeps its default. Both inner binders of _2
        // _K are then shown as b, as the body uses neither, while _K b still shows b_1, since a
        // plain b would make the free b look bound.
        RunLines lines = execute(compiled.vrkPath);
        EXPECT_EQ(lines.result, c.result) << c.program;
        EXPECT_EQ(lines.retranslated, c.retranslated) << c.program;
    }
}

// Deep retranslation of a program that includes the whole library names the
// result at the default step limit, and says so when the limit cuts it short.
TEST(CaptureRun, RetranslationSaysWhenTheLimitCutItShort) {
    ScratchFolder folder;
    // _sq comes after the include, so it is later in order than the library's definitions. It
    // reduces to (~k.(~f.(k (k f)))), which differs from how it is written, so it can be matched
    // only once it has been reduced.
    const std::string source = folder.write("run.lcp", "include \"std.lcl\"\ndefine _sq = ~k. _mul k k\nprogram _sq\n");
    CompileResult compiled = compileFile(source);
    ASSERT_EQ(compiled.status, 0) << compiled.messages;
    RunLines named = execute(compiled.vrkPath);
    EXPECT_EQ(named.retranslated, "_sq") << named.all;
    // "Retranslation: " starts the note about the limit; it is not the "Retranslating..." marker
    // that execute looks for.
    EXPECT_EQ(named.all.find("Retranslation: "), std::string::npos) << named.all;
    // 1000 steps are enough for the program itself but not for reducing the definitions. The limit
    // is hit at _eq, before _sq, so the result stays unnamed. The expected text contains that
    // name, so a change to the library's order or definitions can move the cut to another one.
    RunLines cut = execute(compiled.vrkPath, {{"MaxSteps", 1000}});
    EXPECT_NE(cut.all.find("(~k.(~f.(k (k f))))\nRetranslation: reducing the definitions reached the step limit at "
                           "_eq; it and the definitions after it were matched as written.\n"),
              std::string::npos)
        << cut.all;
}

// What the language guide promises for applicative order: these give the
// same results as in normal order ...
const RunCase kApplicativeCases[] = {
    {"_not (_and _true (_or _false _true))", "(~t.(~f.f))", "_false"},
    {"_snd (_pair _1 _2)", "(~f.(~x.(f (f x))))", "_2"},
    {"_add _2 (_mul _2 (_succ _1))", "(~f.(~x.(f (f (f (f (f (f x))))))))", "_6"},
    {"_iszero _0", "(~t.(~f.t))", "_true"},
    {"_iszero _2", "(~t.(~f.f))", "_false"},
    {"_head (_cons _2 _nil)", "(~f.(~x.(f (f x))))", "_2"},
    {"_length (_cons _1 (_cons _2 _nil))", "(~f.(~x.(f (f x))))", "_2"},
    {"_isnil _nil", "(~t.(~f.t))", "_true"},
    {"_foldr _add _0 (_cons _1 (_cons _2 _nil))", "(~f.(~x.(f (f (f x)))))", "_3"},
    {"_S _K _K _1", "(~f.(~x.(f x)))", "_1"},
    {"_B _succ _succ _1", "(~f.(~x.(f (f (f x)))))", "_3"},
    {"_C _K _1 _2", "(~f.(~x.(f (f x))))", "_2"},
    // ... and these never end: recursion through either fixed-point
    // combinator, and an argument without a normal form.
    {"_Z (~self n. _iszero n _1 (_mul n (self (_pred n)))) _2", nullptr, nullptr},
    {"_Y (~self n. _iszero n _1 (_mul n (self (_pred n)))) _2", nullptr, nullptr},
    {"_K _I _omega", nullptr, nullptr},
};

class ApplicativeRun : public ::testing::TestWithParam<RunCase> {};

// Runs with the compiler's default options only; what varies from the other suites is the
// strategy.
TEST_P(ApplicativeRun, KeepsWhatTheGuidePromises) {
    const RunCase& c = GetParam();
    ScratchFolder folder;
    const std::string source = folder.write("run.lcp", std::string("include \"std.lcl\"\nprogram ") + c.program + "\n");
    CompileResult compiled = compileFile(source);
    ASSERT_EQ(compiled.status, 0) << compiled.messages;
    RunLines lines = execute(compiled.vrkPath, {{"NormalOrder", 0}});
    // Proves that the override took effect. A setting name that nothing asks for would be ignored,
    // and the cases with a result would then pass in normal order without testing anything new.
    ASSERT_NE(lines.all.find("Strategy: applicative order"), std::string::npos) << lines.all;
    // In _K _I _omega the argument is reduced before _K can drop it, so the run goes on to the
    // limit. The same kind of recursion through _Z and _Y does end in normal order, as
    // kApplicationCases shows.
    if (c.result == nullptr) {
        EXPECT_TRUE(brokenOff(lines)) << lines.statistics;
        return;
    }
    EXPECT_FALSE(brokenOff(lines)) << lines.all;
    EXPECT_EQ(lines.result, c.result);
    EXPECT_EQ(lines.retranslated, c.retranslated) << lines.all;
}

INSTANTIATE_TEST_SUITE_P(Applicative, ApplicativeRun, ::testing::ValuesIn(kApplicativeCases),
                         [](const auto& info) { return "app" + std::to_string(info.index); });

struct SampleCase {
    // Names the sample in the samples folder and also its copy in the scratch folder.
    const char* file;
    const char* retranslated;  // nullptr: the run ends at the step limit
};

void PrintTo(const SampleCase& c, std::ostream* os) { *os << c.file; }

class SampleRun : public ::testing::TestWithParam<SampleCase> {};

// The samples state their expected results in their comments; these are the same.
TEST_P(SampleRun, ShowsTheResultItsCommentPromises) {
    const SampleCase& c = GetParam();
    ScratchFolder folder;
    // Compiles a copy, because the output path is derived from the source path and the .vrk file
    // would otherwise not land in the scratch folder.
    const std::string source = folder.write(c.file, readFile(std::string(VRK_TEST_SAMPLES_DIR) + "/" + c.file));
    // The whole sample, program text included; the checks below ask only that the expected lines
    // occur somewhere in it.
    const std::string comment = readFile(source);
    for (bool optimize : {true, false}) {
        SCOPED_TRACE(optimize ? "shared definitions" : "/NOOPTIMIZE");
        Options options;
        options.optimize = optimize;
        CompileResult compiled = compileFile(source, options);
        ASSERT_EQ(compiled.status, 0) << compiled.messages;
        // A status of 0 is not enough here: a sample must compile without a warning too.
        ASSERT_TRUE(diagnosticLines(compiled.messages).empty()) << compiled.messages;
        RunLines lines = execute(compiled.vrkPath);
        if (c.retranslated == nullptr) {
            // Spells out the number that brokenOff leaves open, so a change of the default step
            // limit fails here and reminds you of the sample's text.
            EXPECT_NE(lines.statistics.find(" - maximum 10000 step(s) reached - break"), std::string::npos)
                << lines.statistics;
            EXPECT_TRUE(lines.retranslated.empty());
            continue;
        }
        EXPECT_FALSE(brokenOff(lines)) << lines.statistics;
        EXPECT_EQ(lines.retranslated, c.retranslated) << lines.all;
        // The library's normal forms fit within the default limit beside the program.
        EXPECT_EQ(lines.all.find("Retranslation: "), std::string::npos) << lines.all;
        // The table holds no result term; the sample's own text is the expectation. The term must
        // stand there on one line exactly as the engine prints it.
        EXPECT_NE(comment.find(lines.result), std::string::npos) << "result line not in the comment: " << lines.result;
        EXPECT_NE(comment.find(c.retranslated), std::string::npos);
    }
}

// Samples are listed by hand, so a new one is tested only after a row is added here.
const SampleCase kSampleCases[] = {
    {"factorial.lcp", "_6"},
    {"fibonacci.lcp", "_8"},
    {"booleans.lcp", "(~c.(~n.((c _true) ((c _false) ((c _true) n)))))"},
    {"lists.lcp", "(~c.(~n.((c _2) ((c _4) ((c _6) ((c _3) n))))))"},
    {"retranslation.lcp", "(~s.((s _5) _false))"},
    {"steplimit.lcp", nullptr},
};

INSTANTIATE_TEST_SUITE_P(Samples, SampleRun, ::testing::ValuesIn(kSampleCases),
                         [](const auto& info) { return "sample" + std::to_string(info.index); });

// The counterpart to the table's row for this sample, which must stop at 10000 steps: with higher
// limits the same program has to reach its result.
TEST(SampleRun, StepLimitSampleFinishesWithMoreSteps) {
    ScratchFolder folder;
    const std::string source =
        folder.write("steplimit.lcp", readFile(std::string(VRK_TEST_SAMPLES_DIR) + "/steplimit.lcp"));
    CompileResult compiled = compileFile(source);
    ASSERT_EQ(compiled.status, 0) << compiled.messages;
    RunLines lines = execute(compiled.vrkPath, {{"MaxSteps", 30000}, {"MaxObjects", 1000000}});
    EXPECT_FALSE(brokenOff(lines)) << lines.statistics;
    // Builds the numeral 24 as the engine prints it. With a count of 2 the same steps would give
    // "(~f.(~x.(f (f x))))".
    std::string twentyFour = "(~f.(~x.";
    for (int i = 0; i < 24; ++i)
        twentyFour += "(f ";
    // One ')' for each of the 24 applications, then two more for the binders x and f.
    twentyFour += "x" + std::string(24, ')') + "))";
    EXPECT_EQ(lines.result, twentyFour);
}

}  // namespace
}  // namespace vrk::testing

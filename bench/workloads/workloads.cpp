// SPDX-License-Identifier: GPL-3.0-or-later
#include "workloads.h"

#include "compiler/compiler.h"

#include <cmath>
#include <fstream>
#include <iostream>
#include <sstream>

namespace qel::bench {

namespace {

// A numeral written out: ~f x. f (f ... (f x)).
std::string numeral(int n) {
    // Wraps from the inside out: 2 gives "~f x. (f (f x))" and 0 gives "~f x. x".
    std::string body = "x";
    for (int i = 0; i < n; ++i)
        body = "(f " + body + ")";
    return "~f x. " + body;
}

// A list written as its own right fold, ~c n. c e1 (c e2 (... n)), with
// elements `element(1)` to `element(length)`.  Every ((c e) rest) node has a
// number of its own.
template <class Element>
std::string listOf(int length, Element element) {
    std::string body = "n";
    for (int i = length; i >= 1; --i) {
        std::string outer = "(c ";
        outer += element(i);
        outer += ' ';
        outer += body;
        outer += ')';
        body = std::move(outer);
    }
    return "~c n. " + body;
}

// Elements cycling through 1, 2, 3.
std::string listLiteral(int length) {
    return listOf(length, [](int i) { return "_" + std::to_string((i - 1) % 3 + 1); });
}

// Elements that are distinct free variables v1 to vn.
std::string freeVariableList(int length) {
    return listOf(length, [](int i) { return "v" + std::to_string(i); });
}

// `definitions` must be empty or end in a newline, as `define` leaves it, because "program"
// follows directly.
std::string program(const std::string& definitions, const std::string& term) {
    return "include \"std.lcl\"\n" + definitions + "program " + term + "\n";
}

std::string define(const std::string& name, const std::string& term) { return "define " + name + " = " + term + "\n"; }

// Reverse written as one fold: each element is put in front of what the
// rest of the list folds to.
const char* const kFoldReverse = "~l. l (~h r c n. r c (c h n)) _nil";
// Reverse written as a fold that builds a function of the accumulated list.
const char* const kAccumulatingReverse = "~l. l (~h r a. r (_cons h a)) (~a. a) _nil";

Workload make(const std::string& family, const std::string& size, double scale, std::string source) {
    Workload w;
    w.family = family;
    w.name = family + size;
    w.scale = scale;
    w.source = std::move(source);
    return w;
}

Workload make(const std::string& family, int size, std::string source) {
    return make(family, std::to_string(size), size, std::move(source));
}

Workload power(int n) {
    return make("exp2", "^" + std::to_string(n), std::ldexp(1.0, n), program(define("_n", numeral(n)), "_exp _2 _n"));
}

Workload product(int a, int b) {
    return make("mul", std::to_string(a) + "x" + std::to_string(b), a,
                program(define("_a", numeral(a)) + define("_b", numeral(b)), "_mul _a _b"));
}

Workload factorialY(int n) {
    Workload w =
        make("factY", n,
             program(define("_n", numeral(n)) + define("_fact", "_Y (~self n. _iszero n _1 (_mul n (self (_pred n))))"),
                     "_fact _n"));
    w.normalOrderOnly = true;
    return w;
}

Workload factorialPairs(int n) {
    return make("factPairs", n,
                program(define("_n", numeral(n)) +
                            define("_step", "~p. _pair (_succ (_fst p)) (_mul (_succ (_fst p)) (_snd p))") +
                            define("_fact", "~n. _snd (n _step (_pair _0 _1))"),
                        "_fact _n"));
}

Workload fibonacciY(int n) {
    Workload w =
        make("fibY", n,
             program(define("_n", numeral(n)) +
                         define("_fib", "_Y (~self n. _leq n _1 n (_add (self (_pred n)) (self (_pred (_pred n)))))"),
                     "_fib _n"));
    w.normalOrderOnly = true;
    return w;
}

Workload fibonacciPairs(int n) {
    return make("fibPairs", n,
                program(define("_n", numeral(n)) + define("_fibstep", "~p. _pair (_snd p) (_add (_fst p) (_snd p))") +
                            define("_fib", "~n. _fst (n _fibstep (_pair _0 _1))"),
                        "_fib _n"));
}

// Ackermann's function for m = 2 grows linearly in n, for m = 3 exponentially.
Workload ackermann(int m, int n) {
    return make("ack" + std::to_string(m), "," + std::to_string(n), m == 3 ? std::ldexp(1.0, n) : n,
                program(define("_m", numeral(m)) + define("_n", numeral(n)) +
                            define("_ack", "~m. m (~f n. n f (f _1)) _succ"),
                        "_ack _m _n"));
}

// A program over one list, `_list`, with the definitions it needs beside it.
Workload overList(const std::string& family, int length, const std::string& list, const std::string& term,
                  const std::string& definitions = {}) {
    return make(family, length, program(define("_list", list) + definitions, term));
}

Workload listSum(int length) { return overList("sum", length, listLiteral(length), "_list _add _0"); }

Workload listReverse(int length) {
    return overList("rev", length, listLiteral(length), "_reverse _list", define("_reverse", kAccumulatingReverse));
}

Workload foldReverse(int length) {
    return overList("foldrev", length, listLiteral(length), "_reverse _list", define("_reverse", kFoldReverse));
}

Workload listMap(int length) { return overList("map", length, listLiteral(length), "_map _succ _list"); }

Workload freeVariableReverse(int length) {
    return overList("freerev", length, freeVariableList(length), "_reverse _list", define("_reverse", kFoldReverse));
}

Workload freeVariableMap(int length) {
    return overList("freemap", length, freeVariableList(length), "_map (~x. x x) _list");
}

// Every element of a list of lists of three numerals reversed.
Workload listsOfLists(int length) {
    auto inner = [](int) { return std::string("(~c n. c _1 (c _2 (c _3 n)))"); };
    return make("lists", length,
                program(define("_lists", listOf(length, inner)) + define("_reverse", kFoldReverse),
                        "_map _reverse _lists"));
}

Workload applicative(Workload w) {
    w.family = "app" + w.family;
    w.name = "app" + w.name;
    w.applicative = true;
    return w;
}

// Definitions each naming the one before, _d0 = _0 and _di = `step` with
// _d(i-1) in place of its "@", timed with deep retranslation, which
// normalises every one of them.
Workload definitionChain(const std::string& family, int length, const std::string& step) {
    std::string definitions = define("_d0", "_0");
    for (int i = 1; i <= length; ++i) {
        std::string body = step;
        body.replace(body.find('@'), 1, "_d" + std::to_string(i - 1));
        definitions += define("_d" + std::to_string(i), body);
    }
    Workload w = make(family, length, program(definitions, "_d" + std::to_string(length)));
    w.retranslation = 2;
    return w;
}

// The reverse of `rev`, over elements that are aliases: definitions whose
// body is the name of another definition.
Workload aliasReverse(int length) {
    std::string aliases = define("_a1", "_1") + define("_a2", "_2") + define("_a3", "_3");
    std::string list = listOf(length, [](int i) { return "_a" + std::to_string((i - 1) % 3 + 1); });
    return overList("alias", length, list, "_reverse _list", aliases + define("_reverse", kAccumulatingReverse));
}

// Recursion through _Y as deep as the number it counts: a Scott numeral n
// (made from the Church numeral a x b) counted down into a Church numeral,
// one _succ pending per level.
Workload deepRecursion(int a, int b) {
    Workload w = make("deepY", a * b,
                      program(define("_szero", "~z s. z") + define("_ssucc", "~p z s. s p") +
                                  define("_count", "_Y (~self n. n _0 (~p. _succ (self p)))") +
                                  define("_a", numeral(a)) + define("_b", numeral(b)),
                              "_count (_mul _a _b _ssucc _szero)"));
    w.normalOrderOnly = true;
    return w;
}

// A term that one pass leaves in normal form (and notes so) and a later pass
// meets deeper: handed to ~a b c d. a, it lies three levels further down.
// With a depth limit between the two depths only the later pass nests past
// it.  `height` abstractions over a free variable.
Workload movedDeeper(int height) {
    std::string binders;
    for (int i = 1; i <= height; ++i)
        binders += " x" + std::to_string(i);
    return make("deeper", height,
                program(define("_k", "~a b c d. a") + define("_n", "~" + binders + ". y"), "_I (_I (_I (_I _k))) _n"));
}

}  // namespace

std::vector<Workload> workloads(SizeSet sizes) {
    const bool full = sizes == SizeSet::Full;
    std::vector<Workload> all;
    for (int n : full ? std::vector{10, 12, 14} : std::vector{4, 7})
        all.push_back(power(n));
    for (int n : full ? std::vector{100, 200, 300} : std::vector{12, 30})
        all.push_back(product(n, n));
    for (int n : full ? std::vector{3, 4, 5} : std::vector{2, 3})
        all.push_back(factorialY(n));
    for (int n : full ? std::vector{5, 6, 7} : std::vector{3, 5})
        all.push_back(factorialPairs(n));
    for (int n : full ? std::vector{6, 8, 10} : std::vector{3, 5})
        all.push_back(fibonacciY(n));
    for (int n : full ? std::vector{10, 15, 20} : std::vector{6, 12})
        all.push_back(fibonacciPairs(n));
    for (int n : full ? std::vector{3, 6, 9} : std::vector{2, 4})
        all.push_back(ackermann(2, n));
    for (int n : full ? std::vector{3, 5, 6} : std::vector{1, 2})
        all.push_back(ackermann(3, n));
    const std::vector<int> lists = full ? std::vector{1000, 3000, 9000} : std::vector{20, 60};
    for (int n : lists)
        all.push_back(listSum(n));
    for (int n : lists)
        all.push_back(listReverse(n));
    // Families whose time grew faster than their reductions, at sizes x2 apart.
    const std::vector<int> doubling = full ? std::vector{1000, 2000, 4000} : std::vector{20, 40};
    for (auto family : {aliasReverse, foldReverse, listMap, freeVariableReverse, freeVariableMap, listsOfLists})
        for (int n : doubling)
            all.push_back(family(n));
    for (auto family : {foldReverse, listMap, listSum})
        for (int n : doubling)
            all.push_back(applicative(family(n)));
    for (int n : full ? std::vector{500, 1000, 2000} : std::vector{10, 20}) {
        all.push_back(definitionChain("chain", n, "_succ @"));
        // Each of the check's cases would retranslate for most of a minute.
        all.back().checked = n < 2000;
    }
    for (int n : full ? std::vector{250, 500, 1000} : std::vector{10, 20}) {
        // Two levels a definition: normalising one takes a pass per level.
        all.push_back(definitionChain("chain2x", n, "_succ (_succ @)"));
        all.back().checked = n < 1000;
    }
    for (int n : full ? std::vector{40, 80, 160} : std::vector{2, 4})
        all.push_back(deepRecursion(n, 100));
    // Heights whose depths meet the depth limits of the check's cases.
    for (int n : {3, 6, 11, 28})
        all.push_back(movedDeeper(n));
    return all;
}

// Returns the compiled file's path, or an empty path on failure, which callers have to test for.
std::filesystem::path compileWorkload(const std::filesystem::path& folder, const std::string& name,
                                      const std::string& source) {
    std::string file;
    // "exp2^10" becomes "exp2_10" and "ack2,3" becomes "ack2_3".
    for (char c : name)
        file += (c == ',' || c == '^') ? '_' : c;
    std::filesystem::path lcp = folder / (file + ".lcp");
    // The temporary stream closes at the end of this statement, so the source is written out
    // before the compiler reads it.
    std::ofstream(lcp, std::ios::binary) << source;
    vrk::Options options;
    options.source = lcp.string();
    options.warnings = false;
    std::ostringstream messages;
    if (vrk::compile(options, vrk::standardLibraryDirs(), messages) != vrk::kWritten) {
        std::cerr << "compiling " << name << " failed:\n" << messages.str();
        return {};
    }
    return vrk::outputPathFor(lcp.string());
}

}  // namespace qel::bench

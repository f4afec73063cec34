// SPDX-License-Identifier: GPL-3.0-or-later
#include "workloads.h"

#include "compiler/compiler.h"

#include <fstream>
#include <iostream>
#include <sstream>

namespace qel::bench {

namespace {

// A numeral written out: ~f x. f (f ... (f x)).
std::string numeral(int n) {
    std::string body = "x";
    for (int i = 0; i < n; ++i)
        body = "(f " + body + ")";
    return "~f x. " + body;
}

// A list written as its own right fold, elements cycling through 1, 2, 3:
// ~c n. c e1 (c e2 (... n)).  Every ((c e) rest) node has a number of its own.
std::string listLiteral(int length) {
    std::string body = "n";
    for (int i = length; i >= 1; --i)
        body = "(c _" + std::to_string((i - 1) % 3 + 1) + " " + body + ")";
    return "~c n. " + body;
}

std::string program(const std::string& definitions, const std::string& term) {
    return "include \"std.lcl\"\n" + definitions + "program " + term + "\n";
}

std::string define(const std::string& name, const std::string& term) { return "define " + name + " = " + term + "\n"; }

Workload power(int n) { return {"exp2^" + std::to_string(n), program(define("_n", numeral(n)), "_exp _2 _n")}; }

Workload product(int a, int b) {
    return {"mul" + std::to_string(a) + "x" + std::to_string(b),
            program(define("_a", numeral(a)) + define("_b", numeral(b)), "_mul _a _b")};
}

Workload factorialY(int n) {
    return {"factY" + std::to_string(n),
            program(define("_n", numeral(n)) + define("_fact", "_Y (~self n. _iszero n _1 (_mul n (self (_pred n))))"),
                    "_fact _n"),
            true};
}

Workload factorialPairs(int n) {
    return {"factPairs" + std::to_string(n),
            program(define("_n", numeral(n)) +
                        define("_step", "~p. _pair (_succ (_fst p)) (_mul (_succ (_fst p)) (_snd p))") +
                        define("_fact", "~n. _snd (n _step (_pair _0 _1))"),
                    "_fact _n")};
}

Workload fibonacciY(int n) {
    return {"fibY" + std::to_string(n),
            program(define("_n", numeral(n)) +
                        define("_fib", "_Y (~self n. _leq n _1 n (_add (self (_pred n)) (self (_pred (_pred n)))))"),
                    "_fib _n"),
            true};
}

Workload fibonacciPairs(int n) {
    return {"fibPairs" + std::to_string(n),
            program(define("_n", numeral(n)) + define("_fibstep", "~p. _pair (_snd p) (_add (_fst p) (_snd p))") +
                        define("_fib", "~n. _fst (n _fibstep (_pair _0 _1))"),
                    "_fib _n")};
}

Workload ackermann(int m, int n) {
    return {"ack" + std::to_string(m) + "," + std::to_string(n),
            program(define("_m", numeral(m)) + define("_n", numeral(n)) +
                        define("_ack", "~m. m (~f n. n f (f _1)) _succ"),
                    "_ack _m _n")};
}

Workload listSum(int length) {
    return {"sum" + std::to_string(length), program(define("_list", listLiteral(length)), "_list _add _0")};
}

Workload listReverse(int length) {
    return {"rev" + std::to_string(length),
            program(define("_list", listLiteral(length)) +
                        define("_reverse", "~l. l (~h r a. r (_cons h a)) (~a. a) _nil"),
                    "_reverse _list")};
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
    for (int n : full ? std::vector{1000, 3000, 9000} : std::vector{20, 60})
        all.push_back(listSum(n));
    for (int n : full ? std::vector{1000, 3000, 9000} : std::vector{20, 60})
        all.push_back(listReverse(n));
    return all;
}

std::filesystem::path compileWorkload(const std::filesystem::path& folder, const std::string& name,
                                      const std::string& source) {
    std::string file;
    for (char c : name)
        file += (c == ',' || c == '^') ? '_' : c;
    std::filesystem::path lcp = folder / (file + ".lcp");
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

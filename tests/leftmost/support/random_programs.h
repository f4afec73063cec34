// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Random small compiled programs for comparing the leftmost-outermost
// machine with the plain rewriter.  Declarations are drawn from combinators
// that duplicate, drop and nest arguments, numerals, and random terms; the
// program applies them to each other under abstractions, so that arguments
// with free variables are substituted under binders of the same names and
// renamings happen often.  Pointers name earlier declarations' roots or any
// subterm of them (whose free variables are then bound where the pointer
// stands), and names repeat, carry suffixes or look like fresh names.

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace qel::testing {

class RandomProgram {
public:
    explicit RandomProgram(std::uint32_t seed) : m_random(seed) {}

    // The whole file: a few declarations, then the program term.
    std::string text() {
        static const char* const kLibrary[] = {
            "(~x.x)",
            "(~x.(~y.x))",
            "(~x.(~y.(~z.((x z) (y z)))))",
            "(~x.(x x))",
            "(~f.(~x.(f (f x))))",
            "(~n.(~f.(~x.(f ((n f) x)))))",
            "(~x.(~x.(x x1)))",
            "(~x_1.(~y.(y x_1)))",
            "(~b1.(~x.(b1 (x b1))))",
            "(~f.((~x.(f (x x))) (~x.(f (x x)))))",
            "(~x.(~y.(x (~x.(y x)))))",
            "(~y.(~x1.(~x.((y x) x1))))",
        };
        const int declarations = pick(2, 4);
        for (int d = 0; d < declarations; ++d) {
            std::string records;
            const int root = m_next;
            if (pick(0, 2) > 0)
                writeNotation(kLibrary[pick(0, std::size(kLibrary) - 1)], records);
            else
                writeRandom(pick(2, 4), records, {});
            m_declarations.push_back({root, m_next - 1});
            m_blocks += "@DEC d" + std::to_string(d) + "\n" + records;
        }
        std::string program;
        writeProgram(program);
        return "@ADR " + std::to_string(m_next - 1) + "\n@DCL " + std::to_string(declarations) + "\n" + m_blocks +
               "@PRG\n" + program;
    }

private:
    struct Range {
        int first, last;  // the node numbers of a declaration
    };

    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }
    const std::string& name(const std::vector<std::string>& names) { return names[pick(0, names.size() - 1)]; }

    std::string head(const char* tag) { return std::to_string(m_next++) + " #" + tag; }

    // A few abstractions around a declaration or an abstraction applied to
    // a few arguments.
    void writeProgram(std::string& out) {
        static const std::vector<std::string> kOuter = {"x", "y", "f", "x1"};
        std::vector<std::string> scope;
        const int binders = pick(0, 2);
        for (int i = 0; i < binders; ++i) {
            scope.push_back(name(kOuter));
            out += head("@ABS ") + scope.back() + "\n.\n";
        }
        const int arguments = pick(1, 3);
        for (int i = 0; i < arguments; ++i)
            out += head("@COM (\n");
        if (pick(0, 2) > 0)
            writePointer(out);
        else
            writeRandom(pick(2, 4), out, scope, true);
        for (int i = 0; i < arguments; ++i) {
            if (!scope.empty() && pick(0, 2) == 0)
                out += head("@VAR ") + name(scope) + "\n";
            else
                writeRandom(pick(1, 4), out, scope);
            out += ")\n";
        }
        for (int i = 0; i < binders; ++i)
            out += ")\n";
    }

    void writePointer(std::string& out) {
        const Range& d = m_declarations[pick(0, m_declarations.size() - 1)];
        const int target = pick(0, 3) > 0 ? d.first : pick(d.first, d.last);
        out += head("@PTR ") + std::to_string(target) + "\n";
    }

    void writeRandom(int depth, std::string& out, std::vector<std::string> scope, bool abstraction = false) {
        static const std::vector<std::string> kBinders = {"x", "y", "f", "x1", "x_1", "b1", "_u", "y2"};
        static const std::vector<std::string> kFrees = {"a", "x", "x1", "b"};
        const int choice = abstraction ? 0 : depth <= 0 ? pick(6, 9) : pick(0, 9);
        if (choice <= 1) {
            const std::string& bound = name(kBinders);
            out += head("@ABS ") + bound + "\n.\n";
            scope.push_back(bound);
            writeRandom(depth - 1, out, scope);
            out += ")\n";
        } else if (choice <= 5) {
            // Mostly a declaration or an abstraction applied: a redex.
            out += head("@COM (\n");
            const int left = pick(0, 9);
            if (left <= 4 && !m_declarations.empty())
                writePointer(out);
            else
                writeRandom(left <= 6 ? std::max(depth - 1, 1) : depth - 1, out, scope, left <= 6);
            writeRandom(depth - 1, out, scope);
            out += ")\n";
        } else if (choice <= 7 && !m_declarations.empty()) {
            writePointer(out);
        } else if (choice <= 8 && !scope.empty()) {
            out += head("@VAR ") + name(scope) + "\n";
        } else if (pick(0, 3) == 0) {
            out += head("@VAR ") + name(kBinders) + "\n";  // possibly bound by nothing
        } else {
            out += head("@ANY ") + name(kFrees) + "\n";
        }
    }

    // A term in the notation "(~x.body)", "(f a)", names.
    void writeNotation(const std::string& term, std::string& out) {
        std::size_t pos = 0;
        std::vector<std::string> scope;
        writeNotation(term, pos, scope, out);
    }
    void writeNotation(const std::string& term, std::size_t& pos, std::vector<std::string>& scope, std::string& out) {
        auto nameAt = [&] {
            const std::size_t start = pos;
            while (pos < term.size() && term[pos] != ' ' && term[pos] != '.' && term[pos] != ')')
                ++pos;
            return term.substr(start, pos - start);
        };
        if (term.compare(pos, 2, "(~") == 0) {
            pos += 2;
            const std::string bound = nameAt();
            ++pos;  // "."
            out += head("@ABS ") + bound + "\n.\n";
            scope.push_back(bound);
            writeNotation(term, pos, scope, out);
            scope.pop_back();
            ++pos;  // ")"
            out += ")\n";
        } else if (term[pos] == '(') {
            ++pos;
            out += head("@COM (\n");
            writeNotation(term, pos, scope, out);
            ++pos;  // " "
            writeNotation(term, pos, scope, out);
            ++pos;  // ")"
            out += ")\n";
        } else {
            const std::string n = nameAt();
            bool bound = false;
            for (const std::string& s : scope)
                bound = bound || s == n;
            out += head(bound ? "@VAR " : "@ANY ") + n + "\n";
        }
    }

    std::mt19937 m_random;
    int m_next = 1;
    std::vector<Range> m_declarations;
    std::string m_blocks;
};

}  // namespace qel::testing

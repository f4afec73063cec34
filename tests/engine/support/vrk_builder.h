// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Writes compiled program files from terms in lambda notation, so that tests
// and benchmarks can state their programs readably:
//   "(~x.(x y))"  an abstraction over a combination; x is bound, y is free
//   "$name"       a pointer to the root of the declaration `name`
// Nodes are numbered in file order from 1.

#include <cstddef>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qel::testing {

// Turns lambda-notation terms into the text of a program file by recursive descent, emitting each
// node's record as the parser reaches it. One counter numbers nodes across all calls, and `text`
// puts the declaration blocks ahead of the program block, so `declare` calls must come before
// `program` for numbers to follow file order. A `$name` resolves through the roots that earlier
// `declare` calls stored. Malformed terms throw.
class VrkBuilder {
public:
    VrkBuilder& declare(std::string name, std::string_view term) {
        std::string records;
        // The term's outermost node takes the next number before its children do, so this is the
        // root's number.
        int root = m_next;
        write(term, records);
        // Stored only after the term is written: a `$name` inside it finds earlier declarations,
        // not this one.
        m_roots[name] = root;
        m_blocks.push_back("@DEC " + name + "\n" + records);
        return *this;
    }
    VrkBuilder& program(std::string_view term) {
        m_program.clear();
        write(term, m_program);
        return *this;
    }
    // The file: header, declaration blocks, program block.
    std::string text() const {
        std::string out = "@ADR " + std::to_string(m_next - 1) + "\n@DCL " + std::to_string(m_blocks.size()) + "\n";
        for (const std::string& block : m_blocks)
            out += block;
        return out + "@PRG\n" + m_program;
    }
    int nodeCount() const { return m_next - 1; }

private:
    void write(std::string_view term, std::string& out) {
        std::size_t pos = 0;
        std::vector<std::string> bound;
        writeTerm(term, pos, bound, out);
        // "(a b) c" parses as one combination and stops at the space, so the leftover text is
        // refused here.
        if (pos != term.size())
            throw std::invalid_argument("trailing text in term");
    }

    static std::string_view nameAt(std::string_view term, std::size_t& pos) {
        std::size_t start = pos;
        while (pos < term.size() && term[pos] != ' ' && term[pos] != '.' && term[pos] != ')' && term[pos] != '(')
            ++pos;
        return term.substr(start, pos - start);
    }

    void writeTerm(std::string_view term, std::size_t& pos, std::vector<std::string>& bound, std::string& out) {
        // Taken before recursing, so parents precede children: "(~x.(x y))" gives 1 @ABS, 2 @COM,
        // 3 @VAR x, 4 @ANY y.
        const int number = m_next++;
        const std::string head = std::to_string(number) + " #";
        // Must be tested before the plain "(" below, which would also match an abstraction.
        if (term.compare(pos, 2, "(~") == 0) {
            pos += 2;
            std::string name(nameAt(term, pos));
            expect(term, pos, '.');
            out += head + "@ABS " + name + "\n.\n";
            bound.push_back(name);
            writeTerm(term, pos, bound, out);
            // Removes just the innermost binder; in "(~x.((~x.x) x))" the last x is still bound by
            // the outer one.
            bound.pop_back();
            expect(term, pos, ')');
            out += ")\n";
        } else if (term[pos] == '(') {
            ++pos;
            out += head + "@COM (\n";
            writeTerm(term, pos, bound, out);
            expect(term, pos, ' ');
            writeTerm(term, pos, bound, out);
            expect(term, pos, ')');
            out += ")\n";
        } else if (term[pos] == '$') {
            ++pos;
            std::string name(nameAt(term, pos));
            // `at` throws std::out_of_range for a name not declared yet.
            out += head + "@PTR " + std::to_string(m_roots.at(name)) + "\n";
        } else {
            std::string name(nameAt(term, pos));
            if (name.empty())
                throw std::invalid_argument("missing name");
            bool isBound = false;
            for (const std::string& b : bound)
                isBound = isBound || b == name;
            out += head + (isBound ? "@VAR " : "@ANY ") + name + "\n";
        }
    }

    static void expect(std::string_view term, std::size_t& pos, char c) {
        if (pos >= term.size() || term[pos] != c)
            throw std::invalid_argument(std::string("expected ") + c);
        ++pos;
    }

    int m_next = 1;
    std::map<std::string, int> m_roots;
    std::vector<std::string> m_blocks;
    std::string m_program;
};

}  // namespace qel::testing

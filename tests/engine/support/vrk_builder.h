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

class VrkBuilder {
public:
    VrkBuilder& declare(std::string name, std::string_view term) {
        std::string records;
        int root = next_;
        write(term, records);
        roots_[name] = root;
        blocks_.push_back("@DEC " + name + "\n" + records);
        return *this;
    }
    VrkBuilder& program(std::string_view term) {
        program_.clear();
        write(term, program_);
        return *this;
    }
    // The file: header, declaration blocks, program block.
    std::string text() const {
        std::string out = "@ADR " + std::to_string(next_ - 1) + "\n@DCL " + std::to_string(blocks_.size()) + "\n";
        for (const std::string& block : blocks_) out += block;
        return out + "@PRG\n" + program_;
    }
    int nodeCount() const { return next_ - 1; }

private:
    void write(std::string_view term, std::string& out) {
        std::size_t pos = 0;
        std::vector<std::string> bound;
        writeTerm(term, pos, bound, out);
        if (pos != term.size()) throw std::invalid_argument("trailing text in term");
    }

    static std::string_view nameAt(std::string_view term, std::size_t& pos) {
        std::size_t start = pos;
        while (pos < term.size() && term[pos] != ' ' && term[pos] != '.' && term[pos] != ')' && term[pos] != '(')
            ++pos;
        return term.substr(start, pos - start);
    }

    void writeTerm(std::string_view term, std::size_t& pos, std::vector<std::string>& bound, std::string& out) {
        const int number = next_++;
        const std::string head = std::to_string(number) + " #";
        if (term.compare(pos, 2, "(~") == 0) {
            pos += 2;
            std::string name(nameAt(term, pos));
            expect(term, pos, '.');
            out += head + "@ABS " + name + "\n.\n";
            bound.push_back(name);
            writeTerm(term, pos, bound, out);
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
            out += head + "@PTR " + std::to_string(roots_.at(name)) + "\n";
        } else {
            std::string name(nameAt(term, pos));
            if (name.empty()) throw std::invalid_argument("missing name");
            bool isBound = false;
            for (const std::string& b : bound) isBound = isBound || b == name;
            out += head + (isBound ? "@VAR " : "@ANY ") + name + "\n";
        }
    }

    static void expect(std::string_view term, std::size_t& pos, char c) {
        if (pos >= term.size() || term[pos] != c) throw std::invalid_argument(std::string("expected ") + c);
        ++pos;
    }

    int next_ = 1;
    std::map<std::string, int> roots_;
    std::vector<std::string> blocks_;
    std::string program_;
};

}  // namespace qel::testing

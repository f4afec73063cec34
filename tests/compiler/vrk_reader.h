// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// An independent reader of compiled program files for the tests.  It follows
// the loader's reading rules step by step (item = rest of a line after white
// space; the declaration tag read without skipping white space; ...) and fails
// on anything the loader would reject, then prints the terms back in lambda
// notation: (~x.body), (f a), variables by name, and a pointer as the name of
// the declaration whose root it targets.

#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace vrk::testing {

// Parses a whole compiled program while it is being constructed and throws at the first thing that
// breaks a reading rule, so an object that exists holds complete terms. read() takes the header,
// the declarations and the program in that order; record() calls itself for nested terms and
// leaves the stream where the next reader must start. Pointers stay target digits during parsing
// and become names in print(), when the roots of all declarations are known.
class VrkReader {
public:
    struct Record {
        std::string tag;
        std::string name;  // variable name, pointer target digits
        int number = 0;
        std::unique_ptr<Record> body, left, right;
    };
    struct Declaration {
        std::string name;
        std::unique_ptr<Record> term;
    };

    explicit VrkReader(const std::string& text) : m_in(text) { read(); }

    int addressCount = 0;
    std::vector<Declaration> declarations;
    std::unique_ptr<Record> program;
    // A term's number comes before those of its parts, because record() stores it before it
    // descends.
    std::vector<int> numbersInOrder;  // node numbers in file order

    std::string print(const Record& record) const {
        std::string text;
        if (record.tag == "@ABS") {
            text = "(~";
            text += record.name;
            text += '.';
            text += print(*record.body);
            text += ')';
            return text;
        }
        if (record.tag == "@COM") {
            text = "(";
            text += print(*record.left);
            text += ' ';
            text += print(*record.right);
            text += ')';
            return text;
        }
        if (record.tag == "@PTR") {
            // Giving the name instead of the target's term keeps a declaration that points to its
            // own root from printing without end.
            auto it = m_rootNames.find(std::stoi(record.name));
            if (it == m_rootNames.end())
                throw std::runtime_error("pointer to a node that is no declaration's root");
            return it->second;
        }
        return record.name;
    }
    std::string declaration(const std::string& name) const {
        for (const Declaration& d : declarations)
            if (d.name == name)
                return print(*d.term);
        throw std::runtime_error("no declaration " + name);
    }
    std::string programText() const { return print(*program); }
    int pointerCount() const { return m_pointers; }

private:
    // The prefix sets bad input apart from the errors that print() and declaration() throw.
    [[noreturn]] static void fail(const std::string& why) { throw std::runtime_error("rejected: " + why); }

    // Leaves the delimiter unread; at the end of the input the result is short or empty, not an
    // error.
    std::string getUpTo(std::size_t most, char delimiter) {
        std::string text;
        while (text.size() < most && m_in.peek() != EOF && m_in.peek() != delimiter)
            text += static_cast<char>(m_in.get());
        return text;
    }
    // Drops at most 50 characters, the line feed included; a longer rest stays in the stream for
    // the next read.
    void skipRestOfLine() { m_in.ignore(50, '\n'); }
    int integer() {
        int value = 0;
        if (!(m_in >> value))
            fail("number expected");
        return value;
    }
    // The white space skipped may include line feeds, so an item can start on a later line. One
    // trailing carriage return goes before the length is checked.
    std::string item() {
        m_in >> std::ws;
        std::string text;
        std::getline(m_in, text);
        if (!text.empty() && text.back() == '\r')
            text.pop_back();
        if (text.empty())
            fail("empty item");
        if (text.size() > 254)
            fail("item longer than 254 characters");
        return text;
    }

    void read() {
        if (!getUpTo(49, '@').empty())
            fail("text before the first @");
        if (getUpTo(49, ' ') != "@ADR")
            fail("no @ADR");
        addressCount = integer();
        skipRestOfLine();
        // This tag is consumed without being compared.
        getUpTo(4, ' ');
        int declarationCount = integer();
        skipRestOfLine();
        for (int i = 0; i < declarationCount; ++i) {
            // The term before must have consumed its own line feed, or the tag would start with it
            // and be refused.
            std::string tag = getUpTo(4, ' ');
            std::string name;
            m_in >> name;
            if (tag != "@DEC")
                fail("declaration " + std::to_string(i) + " has tag '" + tag + "'");
            Declaration declaration{name, record()};
            // Has to precede the move below, which empties `term`. If two roots share a number,
            // the later name replaces the earlier.
            m_rootNames[declaration.term->number] = name;
            declarations.push_back(std::move(declaration));
        }
        std::string word;
        m_in >> word;
        if (word != "@PRG")
            fail("no @PRG but '" + word + "'");
        program = record();
        // With an address count of 5, numbers 1 and 5 pass while 0 and 6 fail.
        for (int number : numbersInOrder)
            if (number < 1 || number > addressCount)
                fail("node number outside 1.." + std::to_string(addressCount));
    }

    std::unique_ptr<Record> record() {
        auto node = std::make_unique<Record>();
        node->number = integer();
        // One character between the number and the tag is consumed, whatever it is.
        char marker = 0;
        m_in >> marker;
        for (int i = 0; i < 4 && m_in.peek() != '\n' && m_in.peek() != EOF; ++i)
            node->tag += static_cast<char>(m_in.get());
        numbersInOrder.push_back(node->number);
        if (node->tag == "@VAR" || node->tag == "@FRE" || node->tag == "@ANY" || node->tag == "@PTR") {
            node->name = item();
            if (node->tag == "@PTR")
                ++m_pointers;
            // Without this, white space after a one-node declaration would end up in the next
            // declaration's tag.
            m_in >> std::ws;
        } else if (node->tag == "@ABS") {
            node->name = item();
            item();
            node->body = record();
            item();
        } else if (node->tag == "@COM") {
            item();
            node->left = record();
            node->right = record();
            item();
        } else {
            fail("unknown tag '" + node->tag + "'");
        }
        return node;
    }

    std::istringstream m_in;
    std::map<int, std::string> m_rootNames;
    int m_pointers = 0;
};

}  // namespace vrk::testing

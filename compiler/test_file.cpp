// SPDX-License-Identifier: GPL-3.0-or-later
#include "compiler/test_file.h"

#include <charconv>
#include <string_view>

namespace vrk {
namespace {

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isNameChar(char c) { return isLetter(c) || isDigit(c) || c == '_'; }
bool isLineEnd(char c) { return c == '\n' || c == '\r'; }

// The pieces of a test file that framing looks at: words and numbers as the
// lexer delimits them, file names in quotes and single other characters,
// with blanks and comments (the lexer's kinds) left out.
struct Unit {
    enum class Kind { Word, Number, String, Symbol } kind;
    // Byte offsets into the scanned text, with `end` exclusive; `pos` is the same start as a line
    // and column.
    std::size_t begin;
    std::size_t end;
    SourcePos pos;
    // A view into the scanned text, which has to stay unchanged and in place for as long as the
    // units are used.
    std::string_view text;

    bool is(char symbol) const { return kind == Kind::Symbol && text[0] == symbol; }
    bool isWord(std::string_view word) const { return kind == Kind::Word && text == word; }
    // A unit never crosses a line end, so the place just after it is on the same line, its length
    // in bytes further on.
    SourcePos after() const { return {pos.line, pos.column + static_cast<int>(end - begin)}; }
};

// Walks the text once, tracking the current line and the offset of its first byte next to m_i, so
// that a position costs one subtraction. The state is not reset, so a scanner is good for one call
// of all().
class UnitScanner {
public:
    explicit UnitScanner(std::string_view text) : m_text(text) {}

    std::vector<Unit> all() {
        std::vector<Unit> units;
        // The byte order mark some editors put at the start of a UTF-8 file.
        if (m_text.starts_with("\xEF\xBB\xBF"))
            m_i = 3;
        // Each branch moves m_i forward by at least one byte, which is what ends the loop.
        // Comments are tested before unit(), or a "//" would come out as two symbols.
        while (m_i < m_text.size()) {
            const char c = m_text[m_i];
            if (isLineEnd(c))
                newLine();
            else if (c == ' ' || c == '\t' || c == '\f' || c == '\v')
                ++m_i;
            else if (c == '/' && peek(1) == '/')
                skipWhile([](char d) { return !isLineEnd(d); });
            else if (c == '\'')
                skipQuoteComment();
            else
                units.push_back(unit());
        }
        return units;
    }

private:
    char peek(std::size_t ahead) const { return m_i + ahead < m_text.size() ? m_text[m_i + ahead] : '\0'; }
    // Columns count bytes from 1: at offset 7 of a line that starts at offset 5 the column is 3.
    SourcePos here() const { return {m_line, static_cast<int>(m_i - m_lineStart) + 1}; }

    void newLine() {
        // CR LF is stepped over as one line end; counting both bytes would put every later
        // position a line too low.
        if (m_text[m_i] == '\r' && peek(1) == '\n')
            ++m_i;
        ++m_i;
        ++m_line;
        m_lineStart = m_i;
    }

    template <typename Predicate>
    void skipWhile(Predicate keep) {
        while (m_i < m_text.size() && keep(m_text[m_i]))
            ++m_i;
    }

    // A quote comment runs to the next quote or, without one, to the end of its line. The line end
    // is left for all(), so that newLine() counts it.
    void skipQuoteComment() {
        ++m_i;
        skipWhile([](char d) { return !isLineEnd(d) && d != '\''; });
        if (m_i < m_text.size() && m_text[m_i] == '\'')
            ++m_i;
    }

    Unit unit() {
        const std::size_t begin = m_i;
        const SourcePos pos = here();
        const char c = m_text[m_i];
        Unit::Kind kind = Unit::Kind::Symbol;
        if (isLetter(c) || c == '_' || isDigit(c)) {
            // The first character decides the kind, and the unit then takes all name characters
            // that follow: "12ab" is one Number, which number() refuses later, not a number
            // followed by a word.
            kind = isDigit(c) ? Unit::Kind::Number : Unit::Kind::Word;
            skipWhile(isNameChar);
        } else if (c == '"') {
            kind = Unit::Kind::String;
            ++m_i;
            // A file name without its closing quote stops at the line end, so `text` may lack the
            // last quote; item() allows for that.
            skipWhile([](char d) { return !isLineEnd(d) && d != '"'; });
            if (m_i < m_text.size() && m_text[m_i] == '"')
                ++m_i;
        } else {
            ++m_i;
        }
        return {kind, begin, m_i, pos, m_text.substr(begin, m_i - begin)};
    }

    std::string_view m_text;
    std::size_t m_i = 0;
    std::size_t m_lineStart = 0;
    int m_line = 1;
};

// These words end the item before them wherever they stand as a word, even inside brackets. In
// comments and quoted file names they don't count, since there they are no Word units.
bool isKeyword(const Unit& unit) {
    return unit.isWord("check") || unit.isWord("define") || unit.isWord("include") || unit.isWord("program");
}

// A file name brings its own quotes, so only the other kinds are put between single quotes.
std::string shown(const Unit& unit) {
    std::string text = unit.kind == Unit::Kind::String ? "the file name " : "'";
    text += unit.text;
    if (unit.kind != Unit::Kind::String)
        text += '\'';
    return text;
}

// The units' text with one space wherever blanks or comments lay between them.
std::string joined(const std::vector<Unit>& units, std::size_t from, std::size_t to) {
    std::string text;
    for (std::size_t i = from; i < to; ++i) {
        // Adjacent offsets mean nothing lay between the units: "f  (x)" becomes "f (x)", with no
        // space added inside the brackets.
        if (i > from && units[i].begin > units[i - 1].end)
            text += ' ';
        text += units[i].text;
    }
    return text;
}

// Unwinds the framing of one check after its error has been reported.
struct CheckAbandoned {};

// Deepest nesting of lists and pairs in a value.
constexpr int kMaxValueNesting = 1000;

// Parses one check from the units after its keyword up to m_end, which excludes the ';'. m_i is
// the next unit to read, and a helper that consumes units leaves it just past them. The first
// error is reported and thrown out of parse(), so a partly filled m_item never reaches the caller.
class CheckParser {
public:
    CheckParser(const std::vector<Unit>& units, std::size_t keyword, std::size_t end, const std::string& file,
                Diagnostics& diagnostics)
        : m_units(units), m_i(keyword + 1), m_end(end), m_file(file), m_diag(diagnostics) {
        m_item.pos = units[keyword].pos;
        // Errors about something missing at the end are placed just after the check's last unit,
        // as there is no unit to point at.
        m_endPos = units[end - 1].after();
    }

    CheckItem parse() {
        // A '[' straight after the keyword opens the options, never the term.
        if (m_i < m_end && m_units[m_i].is('['))
            parseOptions();
        const std::size_t termStart = m_i;
        // Reached when the options are all there is, as in "check [normal];". A check with no
        // units at all is reported by the scanner before it gets here.
        if (termStart == m_end)
            fail(m_endPos, "missing term of the check");
        std::size_t equals = termStart;
        // The first '=' splits the check, whatever brackets surround it. Since it is looked for
        // first, "check x = diverges" compares with a term named diverges, and the word has its
        // special meaning only in a check without '='.
        while (equals < m_end && !m_units[equals].is('='))
            ++equals;
        if (equals < m_end)
            parseRelation(termStart, equals);
        else if (m_end > termStart && m_units[m_end - 1].isWord("diverges"))
            parseDiverges(termStart);
        else
            fail(m_endPos, "expected '=', '==' or 'diverges' after the term of the check");
        return std::move(m_item);
    }

private:
    [[noreturn]] void fail(SourcePos pos, const std::string& text) {
        // Reporting has to come before the throw, because CheckAbandoned carries no message.
        m_diag.error(m_file, pos, text);
        throw CheckAbandoned{};
    }
    SourcePos here() const { return m_i < m_end ? m_units[m_i].pos : m_endPos; }
    std::string found() const { return m_i < m_end ? shown(m_units[m_i]) : "the end of the check"; }

    // The units from `from` up to but not including `to`, which must be at least one. Blanks and
    // comments between them stay within the span.
    TextSpan span(std::size_t from, std::size_t to) const {
        return {m_units[from].begin, m_units[to - 1].end, m_units[from].pos};
    }

    void parseOptions() {
        const SourcePos open = m_units[m_i].pos;
        ++m_i;
        // Empty brackets are accepted here; after a comma an option must follow, so "[normal,]" is
        // an error.
        if (m_i < m_end && m_units[m_i].is(']')) {
            ++m_i;
            return;
        }
        for (;;) {
            parseOption();
            if (m_i < m_end && m_units[m_i].is(']')) {
                ++m_i;
                return;
            }
            // Reported at the opening bracket, since the end of the check says little about where
            // the list began.
            if (m_i >= m_end)
                fail(open, "missing ']' after the options of the check");
            if (!m_units[m_i].is(','))
                fail(here(), "expected ',' or ']' after an option of the check, found " + found());
            ++m_i;
        }
    }

    void parseOption() {
        if (m_i >= m_end || m_units[m_i].kind != Unit::Kind::Word)
            fail(here(), "expected an option of the check, found " + found());
        const Unit& name = m_units[m_i++];
        if (name.text == "normal" || name.text == "applicative" || name.text == "leftmost") {
            // Default stands for "none given yet", so naming the same strategy twice is an error
            // as well.
            if (m_item.options.strategy != CheckStrategy::Default)
                fail(name.pos, "more than one strategy for the check: " + std::string(name.text));
            m_item.options.strategy = name.text == "normal"        ? CheckStrategy::Normal
                                      : name.text == "applicative" ? CheckStrategy::Applicative
                                                                   : CheckStrategy::Leftmost;
        } else if (name.text == "steps") {
            if (m_item.options.steps)
                fail(name.pos, "more than one step limit for the check");
            m_item.options.steps = number<std::uint64_t>(name.text);
        } else if (name.text == "objects") {
            if (m_item.options.objects)
                fail(name.pos, "more than one object budget for the check");
            // The type passed to number() sets the limit: 4294967296 is too large for objects,
            // while steps takes up to 64 bits.
            m_item.options.objects = number<std::uint32_t>(name.text);
        } else {
            fail(name.pos, "unknown option " + std::string(name.text) +
                               " (the options are normal, applicative, leftmost, steps N and objects N)");
        }
    }

    // The number at the current unit, for `what` (an option's name).
    template <typename Unsigned>
    Unsigned number(std::string_view what) {
        if (m_i >= m_end || m_units[m_i].kind != Unit::Kind::Number)
            fail(here(), std::string(what) + " needs a number, found " + found());
        const Unit& digits = m_units[m_i++];
        Unsigned value = 0;
        const char* last = digits.text.data() + digits.text.size();
        const auto [stop, error] = std::from_chars(digits.text.data(), last, value);
        // Tested before the overflow error, because from_chars reads past all the digits even when
        // the value doesn't fit. "12ab" stops at the 'a' and is no number; a long run of digits
        // reaches `last` and is reported as too large.
        if (stop != last)
            fail(digits.pos, std::string(what) + " needs a number, found " + shown(digits));
        if (error != std::errc())
            fail(digits.pos, "the number " + std::string(digits.text) + " is too large for " + std::string(what));
        return value;
    }

    void parseRelation(std::size_t termStart, std::size_t equals) {
        const Unit& sign = m_units[equals];
        // The two signs must touch to make "==". With a blank between them the check is an
        // equality whose expected text starts at the second '='.
        const bool value = equals + 1 < m_end && m_units[equals + 1].is('=') && m_units[equals + 1].begin == sign.end;
        if (equals == termStart)
            fail(sign.pos, "missing term of the check before '" + std::string(value ? "==" : "=") + "'");
        m_item.term = span(termStart, equals);
        m_i = equals + (value ? 2 : 1);
        if (value) {
            m_item.relation = CheckRelation::Value;
            if (m_i >= m_end)
                fail(sign.pos, "missing value after '=='");
            m_item.value = parseValue(0);
            // The value has to use up the rest of the check: "== 1 2" is an error at the 2.
            if (m_i < m_end)
                fail(here(), "unexpected " + found() + " after the value");
            // The value is written from its parsed form, not as typed, so "== [1,02]" is shown as
            // "== [1, 2]".
            m_item.text = joined(m_units, termStart, equals) + " == " + valueText(m_item.value);
            return;
        }
        m_item.relation = CheckRelation::Equal;
        if (m_i >= m_end)
            fail(sign.pos, "missing expected term after '='");
        // Everything left belongs to the expected term, further '=' signs included; its syntax is
        // not examined here.
        m_item.expected = span(m_i, m_end);
        m_item.text = joined(m_units, termStart, equals) + " = " + joined(m_units, m_i, m_end);
    }

    void parseDiverges(std::size_t termStart) {
        const std::size_t word = m_end - 1;
        if (word == termStart)
            fail(m_units[word].pos, "missing term of the check before 'diverges'");
        m_item.relation = CheckRelation::Diverges;
        m_item.term = span(termStart, word);
        m_item.text = joined(m_units, termStart, word) + " diverges";
    }

    CheckValue parseValue(int depth) {
        // The outermost value has depth 0, so a number inside 1000 lists passes and one inside
        // 1001 fails. This bounds the recursion here and in valueText.
        if (depth > kMaxValueNesting)
            fail(here(), "value nested too deeply (more than " + std::to_string(kMaxValueNesting) + " levels)");
        CheckValue value;
        const Unit* unit = m_i < m_end ? &m_units[m_i] : nullptr;
        if (unit && unit->kind == Unit::Kind::Number) {
            value.kind = CheckValue::Kind::Number;
            value.number = number<std::uint64_t>("a value");
        } else if (unit && (unit->isWord("true") || unit->isWord("false"))) {
            value.kind = CheckValue::Kind::Boolean;
            value.boolean = unit->isWord("true");
            ++m_i;
        } else if (unit && unit->is('[')) {
            value.kind = CheckValue::Kind::List;
            parseItems(value, ']', depth);
        } else if (unit && unit->is('(')) {
            value.kind = CheckValue::Kind::Pair;
            parseItems(value, ')', depth);
            // Counted only after the closing bracket, so "(1, 2, 3)" is read to its end and
            // reported once, at its opening bracket.
            if (value.items.size() != 2)
                fail(unit->pos, "a pair has two parts, this one has " + std::to_string(value.items.size()));
        } else {
            fail(here(),
                 "expected a value (a number, true, false, a list such as [1, 2] or a pair such as "
                 "(1, true)), found " +
                     found());
        }
        return value;
    }

    // The comma-separated values up to `close`, after the opening bracket.
    void parseItems(CheckValue& value, char close, int depth) {
        const Unit& open = m_units[m_i++];
        // Only a list may be empty; for "()" the loop asks for a value and reports the ')'.
        if (close == ']' && m_i < m_end && m_units[m_i].is(close)) {
            ++m_i;
            return;
        }
        for (;;) {
            // The call leaves m_i just past the item, where only the closing bracket or a comma
            // may stand.
            value.items.push_back(parseValue(depth + 1));
            if (m_i < m_end && m_units[m_i].is(close)) {
                ++m_i;
                return;
            }
            if (m_i >= m_end)
                fail(open.pos, std::string("unbalanced '") + open.text[0] +
                                   "': it is not closed before the end of "
                                   "the check");
            if (!m_units[m_i].is(','))
                fail(here(), std::string("expected ',' or '") + close + "', found " + found());
            ++m_i;
        }
    }

    const std::vector<Unit>& m_units;
    std::size_t m_i;
    std::size_t m_end;
    const std::string& m_file;
    Diagnostics& m_diag;
    CheckItem m_item;
    SourcePos m_endPos;
};

// Keeps the bytes from `begin` up to `end` and turns the others into spaces, except line ends.
// Length and line ends are unchanged, so what remains has the same offset, line and column as in
// the test file.
std::string blankedOutside(const std::string& text, std::size_t begin, std::size_t end) {
    std::string blank = text;
    for (std::size_t i = 0; i < blank.size(); ++i)
        if ((i < begin || i >= end) && !isLineEnd(blank[i]))
            blank[i] = ' ';
    return blank;
}

// Cuts the units into items, each running from one keyword to the next. Checks go to CheckParser,
// while includes and defines are copied into a text that starts out blank. The units view
// m_result.text, so that string must not change until run() hands the result over.
class TestFileScanner {
public:
    TestFileScanner(std::string text, const std::string& file, Diagnostics& diagnostics)
        : m_file(file), m_diag(diagnostics) {
        m_result.text = std::move(text);
        // An empty range keeps nothing, so this is all blanks and line ends until item() fills in
        // its pieces.
        m_result.definitions = blankedOutside(m_result.text, 0, 0);
    }

    TestFile run() {
        m_units = UnitScanner(m_result.text).all();
        std::size_t i = 0;
        if (i < m_units.size() && !isKeyword(m_units[i]))
            m_diag.error(m_file, m_units[i].pos, "expected 'include', 'define' or 'check', found " + shown(m_units[i]));
        // Whatever stands before the first keyword gives one error, however long it is, and is
        // then passed over.
        while (i < m_units.size() && !isKeyword(m_units[i]))
            ++i;
        while (i < m_units.size()) {
            std::size_t next = i + 1;
            // At the top of each round m_units[i] is a keyword, so the search starts after it and
            // an item has at least one unit.
            while (next < m_units.size() && !isKeyword(m_units[next]))
                ++next;
            item(i, next);
            i = next;
        }
        return std::move(m_result);
    }

private:
    void item(std::size_t keyword, std::size_t next) {
        const Unit& word = m_units[keyword];
        if (word.isWord("check")) {
            check(keyword, next);
        } else if (word.isWord("program")) {
            m_diag.error(m_file, word.pos,
                         "a test file has no program; write what to check as 'check TERM = EXPECTED'");
        } else {
            // The piece runs to the next keyword's first byte, or to the end of the text, so that
            // comments and blanks come along.
            const std::size_t end = next < m_units.size() ? m_units[next].begin : m_result.text.size();
            // The same range is replaced by the same number of bytes, which keeps the offsets of
            // all later pieces valid.
            m_result.definitions.replace(word.begin, end - word.begin, m_result.text, word.begin, end - word.begin);
            if (word.isWord("include") && keyword + 1 < next && m_units[keyword + 1].kind == Unit::Kind::String) {
                const std::string_view quoted = m_units[keyword + 1].text;
                // The size test keeps a lone '"' from counting as its own closing quote; such an
                // include yields an empty name.
                const std::size_t closing = quoted.size() > 1 && quoted.back() == '"' ? 1 : 0;
                m_result.includes.emplace_back(quoted.substr(1, quoted.size() - 1 - closing));
            }
        }
    }

    void check(std::size_t keyword, std::size_t next) {
        std::size_t end = keyword + 1;
        // The ';' may be left out, in which case the check ends at the next keyword or the end of
        // the text.
        while (end < next && !m_units[end].is(';'))
            ++end;
        if (end == keyword + 1)
            m_diag.error(m_file, m_units[keyword].after(), "missing term after 'check'");
        else
            try {
                // A check is added only when parse() returns. After an error this one is dropped
                // and scanning goes on with the next item; exceptions other than CheckAbandoned
                // pass through.
                m_result.checks.push_back(CheckParser(m_units, keyword, end, m_file, m_diag).parse());
            } catch (const CheckAbandoned&) {
            }
        if (end + 1 < next)
            m_diag.error(m_file, m_units[end + 1].pos,
                         "unexpected " + shown(m_units[end + 1]) + " after the end of the check");
    }

    const std::string& m_file;
    Diagnostics& m_diag;
    std::vector<Unit> m_units;
    TestFile m_result;
};

}  // namespace

// Writes a value in the notation parseValue reads, calling itself for the items of lists and
// pairs.
std::string valueText(const CheckValue& value) {
    switch (value.kind) {
    case CheckValue::Kind::Number: return std::to_string(value.number);
    case CheckValue::Kind::Boolean: return value.boolean ? "true" : "false";
    case CheckValue::Kind::List:
    case CheckValue::Kind::Pair: break;
    }
    const bool list = value.kind == CheckValue::Kind::List;
    std::string text = list ? "[" : "(";
    for (std::size_t i = 0; i < value.items.size(); ++i)
        text += (i ? ", " : "") + valueText(value.items[i]);
    return text + (list ? "]" : ")");
}

TestFile scanTestFile(std::string text, const std::string& file, Diagnostics& diagnostics) {
    return TestFileScanner(std::move(text), file, diagnostics).run();
}

std::string onlySpan(const std::string& text, const TextSpan& span) {
    // Cutting at span.end makes the end of the span the end of the text, while the blanks before
    // it keep its position. For "check x = y;" the span of x gives six spaces and "x".
    return blankedOutside(text.substr(0, span.end), span.begin, span.end);
}

}  // namespace vrk

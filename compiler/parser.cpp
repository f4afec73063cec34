// SPDX-License-Identifier: GPL-3.0-or-later
#include "compiler/parser.h"

#include <pthread.h>

#include <algorithm>
#include <cstdint>

namespace vrk {
namespace {

// Stack kept free below the deepest parse for the messages and the unwinding
// that follow it.
constexpr std::size_t kStackReserve = 256 * 1024;

// Stacks grow towards lower addresses, so a smaller result means a deeper parse. enter() compares
// it with the floor that stackFloor() works out.
std::uintptr_t frameAddress() { return reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0)); }

// The lowest address the parse may reach on this thread's stack; 0 when the
// stack cannot be asked for (then only kMaxNesting limits the depth).
std::uintptr_t stackFloor() {
    std::uintptr_t floor = 0;
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
        void* lowest = nullptr;
        std::size_t size = 0;
        // The reserve is capped at half the stack, so that the floor stays inside a small one: 8
        // MiB keeps 256 KiB free, but 128 KiB keeps only 64 KiB.
        if (pthread_attr_getstack(&attributes, &lowest, &size) == 0 && lowest)
            floor = reinterpret_cast<std::uintptr_t>(lowest) + std::min(kStackReserve, size / 2);
        pthread_attr_destroy(&attributes);
    }
    return floor;
}

// Unwinds the parse of one item after its error has been reported.
struct ItemAbandoned {};

// Keywords are the points where run() resumes after an error, and they also end a term.
// parseItem() takes any keyword other than 'include' and 'define' for 'program', so a new one
// needs a branch there too.
bool isKeyword(Tok kind) { return kind == Tok::KwDefine || kind == Tok::KwInclude || kind == Tok::KwProgram; }

// Tokens at which an application stops. Others that cannot begin an atom, such as '.' or '=', are
// left for parseAtom() to reject.
bool endsTerm(Tok kind) { return isKeyword(kind) || kind == Tok::Semicolon || kind == Tok::RParen || kind == Tok::End; }

// Recursive descent with one token of lookahead. Each term method starts with current() on the
// first token of its construct, leaves it on the first token after, and returns the arena index of
// the node it built. A syntax error is reported and thrown as ItemAbandoned, which only run()
// catches; nodes added before the throw stay in the arena with nothing pointing at them.
class Parser {
public:
    Parser(TokenStream& tokens, const std::string& file, TermArena& arena, Diagnostics& diagnostics)
        : m_tokens(tokens), m_file(file), m_arena(arena), m_diag(diagnostics) {}

    std::vector<FileItem> run() {
        std::vector<FileItem> items;
        while (current().kind != Tok::End) {
            if (!isKeyword(current().kind)) {
                fail(current(), "expected 'define', 'include' or 'program', found " + shown(current()));
                continue;
            }
            // Declared outside the try block, so that the handler can still read the kind and name
            // that parseItem() stored before it threw.
            FileItem item;
            item.pos = current().pos;
            try {
                parseItem(item);
                items.push_back(std::move(item));
            } catch (const ItemAbandoned&) {
                // Keep a broken definition's name, so that its uses raise no
                // second error as unknown definitions, and a broken program,
                // so that it is not reported missing.
                bool named = item.kind == FileItem::Kind::Define && !item.name.empty();
                // A broken include is dropped, even when its file name had been read.
                if (named || item.kind == FileItem::Kind::Program) {
                    // The root may already be set: in "define _a x )" the term x is complete
                    // before the stray ')' is found.
                    item.root = kNoTerm;
                    // Taken before skipToKeyword(), while previous() is still the last token
                    // accepted before the error and not the last one skipped.
                    item.end = endOf(m_tokens.previous());
                    items.push_back(std::move(item));
                }
                // This may not move at all: in "define define _a x" the error stands on the second
                // keyword, which then starts the next item. The loop still makes progress, since
                // parseItem() has consumed the first.
                skipToKeyword();
            }
        }
        return items;
    }

private:
    const Token& current() const { return m_tokens.current(); }
    void advance() { m_tokens.advance(); }

    static std::string shown(const Token& token) {
        switch (token.kind) {
        case Tok::Variable:
        case Tok::DefName: return std::string(describe(token.kind)) + " " + std::string(token.text);
        case Tok::String: return "the file name \"" + std::string(token.text) + "\"";
        default: return describe(token.kind);
        }
    }

    // Reports an error at a token outside any item and skips to the next keyword.
    void fail(const Token& at, const std::string& text) {
        if (at.kind != Tok::Invalid)
            m_diag.error(m_file, at.pos, text);
        advance();
        skipToKeyword();
    }

    // Every syntax error is found at the current token; when that token is
    // text the lexer has already reported, a second message would only repeat
    // the first one in other words.
    [[noreturn]] void abandon(SourcePos pos, const std::string& text) {
        if (current().kind != Tok::Invalid)
            m_diag.error(m_file, pos, text);
        throw ItemAbandoned{};
    }

    // " (the lambda begins at line L, column C)" when `found` stands on a later
    // line than the lambda, so that a message at the far end still names it.
    static std::string lambdaStart(const Token& lambda, const Token& found) {
        if (found.pos.line == lambda.pos.line)
            return {};
        return " (the lambda begins at line " + std::to_string(lambda.pos.line) + ", column " +
               std::to_string(lambda.pos.column) + ")";
    }

    static SourcePos endOf(const Token& token) {
        // A file name's text comes without its quotes, so they are added back: 7 characters at
        // column 9 end at 9 + 7 + 2 = 18.
        const int quotes = token.kind == Tok::String ? 2 : 0;
        return {token.pos.line, token.pos.column + static_cast<int>(token.text.size()) + quotes};
    }

    void skipToKeyword() {
        while (current().kind != Tok::End && !isKeyword(current().kind))
            advance();
    }

    // Fills `item` step by step, the kind before any check that can fail, because run() decides
    // from the kind and name whether to keep a broken item.
    void parseItem(FileItem& item) {
        Tok keyword = current().kind;
        advance();
        if (keyword == Tok::KwInclude) {
            item.kind = FileItem::Kind::Include;
            if (current().kind != Tok::String)
                abandon(current().pos,
                        "expected a file name in double quotes after 'include', found " + shown(current()));
            item.name = std::string(current().text);
            item.namePos = current().pos;
            advance();
        } else if (keyword == Tok::KwDefine) {
            item.kind = FileItem::Kind::Define;
            if (current().kind != Tok::DefName)
                abandon(current().pos,
                        "expected a definition name beginning with '_' after 'define', found " + shown(current()));
            item.name = std::string(current().text);
            item.namePos = current().pos;
            advance();
            if (current().kind == Tok::Equals)
                advance();
            item.root = parseTopTerm("missing term of the definition " + item.name);
        } else {
            item.kind = FileItem::Kind::Program;
            // A program has no name, so the keyword's position stands in for it.
            item.namePos = item.pos;
            item.root = parseTopTerm("missing program term after 'program'");
        }
        // Measured before the optional ';' is consumed, so the item's end excludes it.
        item.end = endOf(m_tokens.previous());
        if (current().kind == Tok::Semicolon)
            advance();
        // A term only stops at a token accepted by endsTerm(), so without a ';' the one wrong
        // token possible after it is ')'. After a ';' or an include it can be anything, a second
        // ';' included.
        if (!isKeyword(current().kind) && current().kind != Tok::End) {
            if (current().kind == Tok::RParen)
                abandon(current().pos, "unbalanced parenthesis: ')' without a matching '('");
            abandon(current().pos, "unexpected " + shown(current()) + " after the end of the term");
        }
    }

    std::int32_t parseTopTerm(const std::string& missing) {
        if (endsTerm(current().kind))
            abandon(current().pos, missing);
        // An abandoned item skips the decrements of the levels it had open, so the count must not
        // carry over from the item before.
        m_depth = 0;
        return parseApplication();
    }

    // Children are added before their parents, and nodes link by index, which stays valid as the
    // arena grows.
    std::int32_t add(TermNode node) {
        m_arena.push_back(node);
        return static_cast<std::int32_t>(m_arena.size() - 1);
    }

    // application := atom { atom }, left-associative.
    std::int32_t parseApplication() {
        std::int32_t term = parseAtom();
        // Each round wraps the term so far: "a b c" becomes (a b), then ((a b) c). Being a loop,
        // it uses neither stack nor nesting depth for a long chain.
        while (!endsTerm(current().kind)) {
            SourcePos pos = current().pos;
            std::int32_t argument = parseAtom();
            TermNode node;
            node.kind = TermKind::Application;
            node.left = term;
            node.right = argument;
            // An application stands at its argument, not at its function: in "f x y" the outer
            // node has the position of y.
            node.pos = pos;
            term = add(std::move(node));
        }
        return term;
    }

    // Parentheses and lambdas are the only ways for parseAtom() to recurse, and both call this
    // first. Level 10000 is accepted, level 10001 refused. Every normal return must undo the
    // increment.
    void enter(const Token& at) {
        if (++m_depth > kMaxNesting)
            abandon(at.pos, "term nested too deeply (more than " + std::to_string(kMaxNesting) + " levels)");
        if (frameAddress() < m_stackFloor)
            abandon(at.pos, "term nested too deeply for the compiler's stack (" + std::to_string(m_depth) +
                                " levels); raise the stack limit (ulimit -s)");
    }

    std::int32_t parseAtom() {
        const Token token = current();
        switch (token.kind) {
        case Tok::Variable:
        case Tok::DefName: {
            TermNode node;
            node.kind = TermKind::Name;
            node.name = m_arena.names.intern(token.text);
            node.pos = token.pos;
            advance();
            return add(std::move(node));
        }
        case Tok::LParen: return parseParenthesized();
        case Tok::Lambda: return parseLambda();
        default: abandon(token.pos, "unexpected " + shown(token) + " in a term");
        }
    }

    std::int32_t parseParenthesized() {
        // Copied, because the messages below need the position of '(' after the stream has moved
        // on.
        const Token open = current();
        enter(open);
        advance();
        // Must come before the endsTerm() test, which is also true for ')' and would call "()"
        // unclosed.
        if (current().kind == Tok::RParen)
            abandon(current().pos, "missing term between '(' and ')'");
        if (endsTerm(current().kind))
            abandon(open.pos, "unbalanced parenthesis: '(' is not closed before " + shown(current()));
        std::int32_t inner = parseApplication();
        if (current().kind != Tok::RParen)
            abandon(open.pos, "unbalanced parenthesis: '(' is not closed before " + shown(current()));
        advance();
        --m_depth;
        // Parentheses get no node of their own; the grouping survives in the shape of the tree.
        return inner;
    }

    // lambda := ("~" | "\") variable { variable } "." application
    std::int32_t parseLambda() {
        const Token lambda = current();
        enter(lambda);
        advance();
        std::vector<Token> binders;
        while (current().kind == Tok::Variable) {
            binders.push_back(current());
            advance();
        }
        // Applies only when no variable came first; "~x _a.x" fails the '.' check instead.
        if (binders.empty()) {
            if (current().kind == Tok::DefName)
                abandon(current().pos,
                        "a lambda binds variables, not the definition name " + std::string(current().text));
            abandon(current().pos,
                    "missing variable after '" + std::string(lambda.text) + "', found " + shown(current()));
        }
        if (current().kind != Tok::Dot)
            abandon(current().pos, "missing '.' after the variables of the lambda, found " + shown(current()) +
                                       lambdaStart(lambda, current()));
        advance();
        if (endsTerm(current().kind))
            abandon(current().pos,
                    "missing body of the lambda, found " + shown(current()) + lambdaStart(lambda, current()));
        std::int32_t body = parseApplication();
        // Wraps from the last variable outwards, so "~x y.x" becomes ~x.(~y.x). The whole group
        // counts as one nesting level, however many variables it has.
        for (auto it = binders.rbegin(); it != binders.rend(); ++it) {
            TermNode node;
            node.kind = TermKind::Abstraction;
            node.name = m_arena.names.intern(it->text);
            node.left = body;
            node.pos = it->pos;
            body = add(std::move(node));
        }
        --m_depth;
        return body;
    }

    TokenStream& m_tokens;
    const std::string& m_file;
    TermArena& m_arena;
    Diagnostics& m_diag;
    int m_depth = 0;
    // Read for the thread that constructs the parser, so run() has to be called on that same
    // thread.
    std::uintptr_t m_stackFloor = stackFloor();
};

}  // namespace

// Several files can share one arena, since the roots are indexes into the whole of it.
std::vector<FileItem> parse(TokenStream& tokens, const std::string& file, TermArena& arena, Diagnostics& diagnostics) {
    return Parser(tokens, file, arena, diagnostics).run();
}

}  // namespace vrk

// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/definition_scan.h"

#include "editor/byte_text.h"

namespace qel {
namespace {

constexpr QStringView kDefine = u"define";
// A longer token is no name a person wrote; listing it would also let a text
// without separators produce names of nearly its whole length, one for
// every "define" in it.
constexpr qsizetype kLongestName = 256;

// Only visible ASCII interrupts the gap between "define" and the name; blanks,
// control characters and anything from 0x80 up do not.
bool isPrintable(QChar c) {
    const unsigned value = byteValueOf(c);
    return value >= 0x21 && value <= 0x7F;
}

bool isSeparator(QChar c) { return QStringView(u"/ ()\"'\t").contains(c); }

// The first visible character at or after `from`, or the text's end.  Only
// such characters can end the gap between "define" and its name.
qsizetype firstPrintableFrom(QStringView text, qsizetype from) {
    while (from < text.size() && !isPrintable(text[from]))
        ++from;
    return from;
}

struct NameToken {
    qsizetype length = 0;
    bool inComment = false;
};

// Reads name tokens at increasing positions.  The name at `start` ends at the
// first separator or at the end of its line (the line feed, or a carriage
// return in front of it); with neither, at the end of the text.  Apostrophes
// are counted up to and including the character that ends the line, or the
// separator on the last line.  The searches remember what they found, so
// that many definitions on one long line still cost one pass over it.
class NameTokenReader {
public:
    explicit NameTokenReader(QStringView text) : m_text(text) {}

    NameToken at(qsizetype start) {
        const qsizetype separator = nextSeparator(start);
        qsizetype line = nextLineFeed(start);
        if (line > start && byteValueOf(m_text[line - 1]) == '\r')
            --line;
        qsizetype end = m_text.size();
        if (line >= 0 && separator >= 0)
            end = std::min(line, separator);
        else if (line >= 0 || separator >= 0)
            end = std::max(line, separator);
        const qsizetype countTo = line >= 0 ? line : (separator >= 0 ? separator : m_text.size() - 1);
        return {end - start, apostrophesBetween(start, countTo) % 2 == 1};
    }

private:
    qsizetype nextSeparator(qsizetype from) {
        if (!(m_separatorFrom >= 0 && m_separatorFrom <= from && (m_separator < 0 || m_separator >= from))) {
            m_separatorFrom = from;
            m_separator = -1;
            for (qsizetype i = from; i < m_text.size(); ++i) {
                if (isSeparator(m_text[i])) {
                    m_separator = i;
                    break;
                }
            }
        }
        return m_separator;
    }

    qsizetype nextLineFeed(qsizetype from) {
        if (!(m_feedFrom >= 0 && m_feedFrom <= from && (m_feed < 0 || m_feed >= from))) {
            m_feedFrom = from;
            m_feed = m_text.indexOf(u'\n', from);
        }
        return m_feed;
    }

    // Apostrophes in [from, to], both inclusive and within the text.
    qsizetype apostrophesBetween(qsizetype from, qsizetype to) {
        to = std::min(to, m_text.size() - 1);
        if (to == m_countTo && from >= m_countFrom) {
            for (qsizetype i = m_countFrom; i < from; ++i)
                m_count -= m_text[i] == u'\'';
        } else {
            m_count = 0;
            for (qsizetype i = from; i <= to; ++i)
                m_count += m_text[i] == u'\'';
            m_countTo = to;
        }
        m_countFrom = from;
        return m_count;
    }

    QStringView m_text;
    qsizetype m_separatorFrom = -1;
    qsizetype m_separator = -1;
    qsizetype m_feedFrom = -1;
    qsizetype m_feed = -1;
    qsizetype m_countFrom = 0;
    qsizetype m_countTo = -2;
    qsizetype m_count = 0;
};

}  // namespace

std::optional<QStringList> scanDefinitionNames(QStringView text) {
    qsizetype define = text.indexOf(kDefine);
    if (define < 0)
        return std::nullopt;
    QStringList names;
    NameTokenReader tokens(text);
    // Each gap is looked at once, so the scan stays linear in the text.
    for (; define >= 0; define = text.indexOf(kDefine, define + 1)) {
        const qsizetype nameAt = firstPrintableFrom(text, define + kDefine.size());
        if (nameAt >= text.size() || text[nameAt] != u'_')
            continue;
        const NameToken token = tokens.at(nameAt);
        if (!token.inComment && token.length <= kLongestName)
            names.append(text.mid(nameAt, token.length).toString());
        define = nameAt;
    }
    return names;
}

std::optional<qsizetype> findDefinitionName(QStringView text, QStringView name) {
    std::optional<qsizetype> found;
    if (name.isEmpty())
        return found;
    NameTokenReader tokens(text);
    for (qsizetype define = text.indexOf(kDefine); define >= 0; define = text.indexOf(kDefine, define + 1)) {
        // The name's first occurrence from "define" on must follow the
        // keyword with nothing visible in between: it starts no later than
        // the first visible character after the keyword.
        const qsizetype gapEnd = firstPrintableFrom(text, define + kDefine.size());
        const qsizetype at = text.mid(define, gapEnd - define + name.size()).indexOf(name);
        if (at < kDefine.size())
            continue;
        const NameToken token = tokens.at(define + at);
        if (token.length != name.size())
            continue;
        found = define + at;
        if (!token.inComment)
            break;
    }
    return found;
}

}  // namespace qel

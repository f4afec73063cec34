// SPDX-License-Identifier: GPL-3.0-or-later
#include "console/eval_history.h"

#include <algorithm>

namespace qel {
namespace {

// Keeps a bounded list of distinct one-line terms and a position in it. Loading splits the stored
// string and passes each piece through add, so stored terms meet the same rules as typed ones. The
// position runs from 0 to the number of entries, and that upper end stands for the line being
// typed.
bool isBlank(const std::string& text) { return text.find_first_not_of(" \t\r\n") == std::string::npos; }

}  // namespace

EvalHistory EvalHistory::fromStored(const std::string& stored) {
    EvalHistory history;
    std::size_t start = 0;
    while (start < stored.size()) {
        std::size_t end = stored.find('\n', start);
        if (end == std::string::npos)
            end = stored.size();
        history.add(stored.substr(start, end - start));
        start = end + 1;
    }
    history.resetWalk();
    return history;
}

std::string EvalHistory::stored() const {
    std::string text;
    for (const std::string& entry : m_entries)
        text += (text.empty() ? "" : "\n") + entry;
    return text;
}

void EvalHistory::add(const std::string& term) {
    std::string line = term;
    // A line feed left in a term would split it in two when the stored string is read back.
    std::replace(line.begin(), line.end(), '\n', ' ');
    std::replace(line.begin(), line.end(), '\r', ' ');
    if (!isBlank(line)) {
        m_entries.erase(std::remove(m_entries.begin(), m_entries.end(), line), m_entries.end());
        m_entries.push_back(line);
        if (m_entries.size() > kMaxEntries)
            m_entries.erase(m_entries.begin(), m_entries.end() - kMaxEntries);
    }
    resetWalk();
}

std::string EvalHistory::older(const std::string& current) {
    if (m_position > m_entries.size())
        m_position = m_entries.size();
    // With two entries the position starts at 2: older keeps the draft and returns entry 1, and
    // newer then goes back to 2 and returns the draft.
    if (m_position == m_entries.size())
        m_draft = current;
    if (m_position == 0)
        return m_entries.empty() ? current : m_entries.front();
    return m_entries[--m_position];
}

std::string EvalHistory::newer(const std::string& current) {
    if (m_position >= m_entries.size())
        return current;
    ++m_position;
    return m_position == m_entries.size() ? m_draft : m_entries[m_position];
}

}  // namespace qel

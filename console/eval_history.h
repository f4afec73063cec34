// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The terms typed into a workspace's evaluation line, oldest first, and the
// walk through them with Up and Down.  At most kMaxEntries are kept; a term
// typed again moves to the end instead of standing twice.  Stored as one
// string value, the terms separated by line feeds (a term is one line).

#include <cstddef>
#include <string>
#include <vector>

namespace qel {

class EvalHistory {
public:
    static constexpr std::size_t kMaxEntries = 100;

    static EvalHistory fromStored(const std::string& stored);
    std::string stored() const;

    const std::vector<std::string>& entries() const { return m_entries; }

    // Appends a term (blank terms are not kept) and ends any walk.
    void add(const std::string& term);

    // One step back (Up) or forward (Down) from `current`, the line's text;
    // the text to show.  The first step back keeps `current` as the draft
    // that stepping forward past the newest entry returns to.
    std::string older(const std::string& current);
    std::string newer(const std::string& current);
    // Ends the walk: the next Up starts at the newest entry again.
    void resetWalk() { m_position = m_entries.size(); }

private:
    std::vector<std::string> m_entries;
    std::size_t m_position = 0;  // entries.size(): not walking
    std::string m_draft;
};

}  // namespace qel

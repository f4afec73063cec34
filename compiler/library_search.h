// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Which library of the library path defines a name that a compile does not
// know, so that the message about it can say what to include.  The folders
// are read in the order an include searches them; in each, the libraries
// (".lcl") in name order.  Nothing is read until a name is asked for.

#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace vrk {

class LibrarySearch {
public:
    // `read` holds the files the compile has read already: a definition of
    // theirs would not be unknown, so they are left out.
    LibrarySearch(std::vector<std::filesystem::path> folders, std::vector<std::filesystem::path> standardFolders,
                  const std::vector<std::filesystem::path>& read);

    // The file to include for `name` ("numerals.lcl"), as an include names
    // it; nothing when no library there defines it.  A name of the standard
    // library is offered as the whole library, "std.lcl", where there is one.
    std::optional<std::string> includeFor(const std::string& name);

private:
    void readFolder(const std::filesystem::path& folder, bool standard);
    void readLibrary(const std::filesystem::path& file, const std::string& include);

    std::vector<std::filesystem::path> m_folders;
    std::vector<std::filesystem::path> m_standardFolders;
    std::vector<std::filesystem::path> m_read;
    bool m_indexed = false;
    std::unordered_map<std::string, std::string> m_includes;  // by definition name; the first library wins
};

}  // namespace vrk

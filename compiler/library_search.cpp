// SPDX-License-Identifier: GPL-3.0-or-later
#include "compiler/library_search.h"

#include "compiler/diagnostics.h"
#include "compiler/lexer.h"
#include "core/file_access.h"
#include "core/file_kinds.h"

#include <algorithm>
#include <sstream>
#include <system_error>

namespace vrk {
namespace fs = std::filesystem;

namespace {

// A library larger than this is not looked into for a hint.
constexpr std::size_t kMostLibraryBytes = std::size_t(4) << 20;
constexpr const char* kWholeStandardLibrary = "std.lcl";

// Resolves links and dots so that one file reached by two paths compares equal. On an error the
// path is used as it stands.
fs::path identityOf(const fs::path& path) {
    std::error_code ec;
    fs::path canonical = fs::weakly_canonical(path, ec);
    return ec ? path : canonical;
}

}  // namespace

LibrarySearch::LibrarySearch(std::vector<fs::path> folders, std::vector<fs::path> standardFolders,
                             const std::vector<fs::path>& read)
    : m_folders(std::move(folders)), m_standardFolders(std::move(standardFolders)) {
    // Converted once here, so that readFolder can compare canonical paths with each other.
    for (const fs::path& file : read)
        m_read.push_back(identityOf(file));
}

std::optional<std::string> LibrarySearch::includeFor(const std::string& name) {
    if (!m_indexed) {
        // Set before the reading, so the folders are read at most once, even when they yield
        // nothing. User folders go first because the first library to define a name keeps it.
        m_indexed = true;
        for (const fs::path& folder : m_folders)
            readFolder(folder, false);
        for (const fs::path& folder : m_standardFolders)
            readFolder(folder, true);
    }
    auto it = m_includes.find(name);
    if (it == m_includes.end())
        return std::nullopt;
    return it->second;
}

void LibrarySearch::readFolder(const fs::path& folder, bool standard) {
    std::error_code ec;
    std::vector<fs::path> libraries;
    // An empty path stands for the current directory. A folder that cannot be opened sets `ec` and
    // gives no libraries; an error midway ends the listing and keeps what was found.
    for (fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        const fs::path& file = it->path();
        if (qel::file_kinds::lastExtension(file.filename().string()) == ".lcl" && it->is_regular_file(ec))
            libraries.push_back(file);
    }
    // Directory order is unspecified; sorting makes the choice between two libraries that define
    // the same name repeatable.
    std::sort(libraries.begin(), libraries.end());
    const bool hasWhole =
        standard && std::any_of(libraries.begin(), libraries.end(),
                                [](const fs::path& file) { return file.filename() == kWholeStandardLibrary; });
    for (const fs::path& file : libraries) {
        if (std::find(m_read.begin(), m_read.end(), identityOf(file)) != m_read.end())
            continue;
        // With std.lcl in a standard folder, a name found in numerals.lcl there is offered as
        // "std.lcl"; without it, as "numerals.lcl".
        readLibrary(file, hasWhole ? kWholeStandardLibrary : file.filename().string());
    }
}

// Notes every "define _name" of the library; its errors are no concern here.
void LibrarySearch::readLibrary(const fs::path& file, const std::string& include) {
    qel::files::ReadResult text = qel::files::readRegularFile(file.string(), kMostLibraryBytes);
    if (text.status != qel::files::ReadStatus::Ok)
        return;
    std::ostringstream ignored;
    Diagnostics quiet(ignored, false);
    // Covers the construction too, since TokenStream lexes its first token there. When the errors
    // become too many, the names noted so far are kept.
    try {
        TokenStream tokens(text.bytes, file.string(), quiet);
        // Only the name right after "define" counts: "define _a = _b" notes _a and not _b. emplace
        // leaves an existing entry alone, which is how the first library wins.
        for (; tokens.current().kind != Tok::End; tokens.advance())
            if (tokens.current().kind == Tok::DefName && tokens.previous().kind == Tok::KwDefine)
                m_includes.emplace(std::string(tokens.current().text), include);
    } catch (const TooManyErrors&) {
    }
}

}  // namespace vrk

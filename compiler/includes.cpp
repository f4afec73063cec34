// SPDX-License-Identifier: GPL-3.0-or-later
#include "compiler/includes.h"

#include "compiler/lexer.h"
#include "compiler/parser.h"
#include "core/file_access.h"
#include "core/file_kinds.h"

#include <cstring>
#include <map>
#include <new>
#include <optional>
#include <system_error>

namespace vrk {
namespace fs = std::filesystem;
namespace files = qel::files;

namespace {

// Reads a source file; a failure gives the reason to show after the file's name.
std::optional<std::string> readSource(const fs::path& path, std::string& reason) {
    files::ReadResult file = files::readRegularFile(path.string(), kMaxSourceBytes);
    switch (file.status) {
    case files::ReadStatus::Ok: return std::move(file.bytes);
    case files::ReadStatus::NotFound: reason = "file not found"; break;
    case files::ReadStatus::NotRegular: reason = "cannot open the file: not a regular file"; break;
    case files::ReadStatus::CannotOpen:
        reason = std::string("cannot open the file: ") + std::strerror(file.error);
        break;
    case files::ReadStatus::TooLarge:
        // The shift turns bytes into whole megabytes: 1048576 >> 20 is 1.
        reason = "file larger than " + std::to_string(kMaxSourceBytes >> 20) + " MB";
        break;
    case files::ReadStatus::ReadFailed:
        reason = std::string("cannot read the file: ") + std::strerror(file.error);
        break;
    // Running out of memory is no fault of the source, so it leaves as an exception, which the
    // callers that start a compile turn into an exit status.
    case files::ReadStatus::OutOfMemory: throw std::bad_alloc();
    }
    return std::nullopt;
}

// The key by which two spellings of a path are known as one file: "src/../a.lcl" and "a.lcl" give
// the same identity, and symbolic links are resolved. The weak form accepts a path that does not
// exist, as with unsaved text or a typed term. If it fails, the path is made absolute and tidied
// by its text alone.
fs::path identityOf(const fs::path& path) {
    std::error_code ec;
    fs::path canonical = fs::weakly_canonical(path, ec);
    return ec ? fs::absolute(path, ec).lexically_normal() : canonical;
}

// Tests the kind of file, not the permission to open it; a refusal shows up later, in
// readSource().
bool isReadableFile(const fs::path& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

// Reads the roots and, depth first, the files they include into one CompileUnit. readFile() parses
// a file and passes its items to handleItem(); an include item leads back to readFile().
// Definitions therefore end up in reading order, with those of an included file at the place of
// its first include.
class Loader {
public:
    Loader(const SearchPath& search, bool verbose, CompileUnit& unit, Diagnostics& diagnostics)
        : m_search(search), m_verbose(verbose), m_unit(unit), m_diag(diagnostics) {}

    // Returns false just when the root's text cannot be had, which stops the load. Errors inside a
    // file that was read go to the diagnostics and still give true.
    bool loadRoot(const RootSource& root) {
        std::optional<std::string> text = root.text;
        std::string reason;
        if (!text)
            text = readSource(root.displayName, reason);
        if (!text) {
            m_diag.error(root.displayName, {1, 1}, "cannot read the source file: " + reason);
            return false;
        }
        // A root that an earlier root already included is read only once.
        const fs::path identity = identityOf(root.displayName);
        for (const SourceFile& file : m_unit.files)
            if (file.identity == identity)
                return true;
        // Must come before readFile(), which gives the file this same index and needs the role as
        // soon as it meets a program item.
        m_roles[static_cast<int>(m_unit.files.size())] = root.role;
        readFile(root.displayName, identity, std::move(*text), root.role == RootSource::Role::Term);
        return true;
    }

private:
    // A place to look for an include: the name shown in messages and the path to open.
    struct Candidate {
        std::string displayName;
        fs::path path;
    };

    void readFile(const std::string& displayName, const fs::path& identity, std::string text, bool isTerm = false) {
        int index = static_cast<int>(m_unit.files.size());
        SourceFile file;
        file.displayName = displayName;
        file.identity = identity;
        file.isLibrary = isLibraryName(displayName);
        // The text has its own allocation, so it stays put when the file list grows during nested
        // includes, while the token stream is still in use.
        file.text = std::make_unique<std::string>(std::move(text));
        m_unit.files.push_back(std::move(file));
        m_reading.push_back(index);

        // The file list may grow while this file's items are handled, so the
        // entry is looked up by index each time.
        const std::string name = m_unit.files[index].displayName;
        TokenStream tokens(*m_unit.files[index].text, name, m_diag);
        // A typed term is read as the term of a program item.
        if (isTerm)
            tokens.startWith(Token{Tok::KwProgram, "program", {1, 1}});
        // The whole file is parsed before an include is followed, so its syntax errors come ahead
        // of messages from the files it includes.
        std::vector<FileItem> items = parse(tokens, name, m_unit.arena, m_diag);
        for (FileItem& item : items)
            handleItem(index, item);
        // Not reached when TooManyErrors is thrown, but the loader is then dropped along with its
        // chain.
        m_reading.pop_back();
    }

    void handleItem(int fileIndex, FileItem& item) {
        switch (item.kind) {
        case FileItem::Kind::Define:
            m_unit.definitions.push_back(
                {std::move(item.name), item.namePos, fileIndex, item.root, item.pos, item.end});
            break;
        case FileItem::Kind::Program: program(fileIndex, item); break;
        case FileItem::Kind::Include: include(fileIndex, item); break;
        }
    }

    // Decides by the file's role whether its program counts. A file without a role was reached
    // through an include, so a program there is an error. A typed term is exempt from the library
    // check.
    void program(int fileIndex, const FileItem& item) {
        auto role = m_roles.find(fileIndex);
        const SourceFile& file = m_unit.files[fileIndex];
        if (role == m_roles.end()) {
            m_diag.error(file.displayName, item.pos, "an included file may not contain a program");
        } else if (role->second == RootSource::Role::Definitions) {
            // Skipped without a message, even in a library, so a program file can lend its
            // definitions to a term.
            return;
        } else if (file.isLibrary && role->second == RootSource::Role::Program) {
            m_diag.error(file.displayName, item.pos,
                         "a library may not contain a program; 'program' belongs in a .lcp file");
        } else {
            m_unit.programs.push_back({item.pos, fileIndex, item.root, item.end});
        }
    }

    // Lists the places in order of preference. For "a.lcl" included from "src/m.lcp" with the user
    // folder "lib", that is "src/a.lcl", "lib/a.lcl", then the standard folders. An absolute name
    // has one place.
    std::vector<Candidate> candidates(int fileIndex, const std::string& name) const {
        std::vector<Candidate> list;
        fs::path requested(name);
        if (requested.is_absolute()) {
            list.push_back({name, requested});
            return list;
        }
        // An includer without a folder has an empty parent path, so the name is then taken
        // relative to the working directory.
        fs::path besideIncluder = fs::path(m_unit.files[fileIndex].displayName).parent_path() / requested;
        list.push_back({besideIncluder.generic_string(), besideIncluder});
        for (const auto& dir : m_search.userDirs)
            list.push_back({(dir / requested).generic_string(), dir / requested});
        for (const auto& dir : m_search.standardDirs)
            list.push_back({(dir / requested).generic_string(), dir / requested});
        return list;
    }

    void include(int fileIndex, const FileItem& item) {
        // Recorded before any check, so a failed include stays in the list with target -1, which
        // includeLinks() leaves out.
        m_unit.includes.push_back({fileIndex, item.namePos, item.name, -1});
        const std::size_t site = m_unit.includes.size() - 1;
        const std::string& includer = m_unit.files[fileIndex].displayName;
        if (item.name.empty()) {
            m_diag.error(includer, item.namePos, "empty file name after 'include'");
            return;
        }
        std::vector<Candidate> places = candidates(fileIndex, item.name);
        const Candidate* found = nullptr;
        // The first regular file wins. If reading it fails later, the remaining places are not
        // tried.
        for (const Candidate& place : places) {
            if (isReadableFile(place.path)) {
                found = &place;
                break;
            }
        }
        if (!found) {
            std::string looked;
            for (const Candidate& place : places)
                looked += (looked.empty() ? "" : ", ") + place.displayName;
            m_diag.error(includer, item.namePos,
                         "include file \"" + item.name + "\" not found (looked for " + looked + ")");
            return;
        }
        fs::path identity = identityOf(found->path);
        // This has to precede the search through all files below: a file still being read is in
        // that list too, and a cycle would pass as a repeated include. If a.lcl includes b.lcl and
        // b.lcl includes a.lcl, the message shows "a.lcl -> b.lcl -> a.lcl". Files outside the
        // loop are left out, as the chain starts at the match.
        for (std::size_t i = 0; i < m_reading.size(); ++i) {
            if (m_unit.files[m_reading[i]].identity == identity) {
                std::string chain;
                for (std::size_t j = i; j < m_reading.size(); ++j)
                    chain += m_unit.files[m_reading[j]].displayName + " -> ";
                m_diag.error(includer, item.namePos, "include cycle: " + chain + found->displayName);
                return;
            }
        }
        for (std::size_t i = 0; i < m_unit.files.size(); ++i) {
            const SourceFile& file = m_unit.files[i];
            if (file.identity == identity) {
                // A repeated include still gets its target, but the file is not read again, so its
                // definitions enter the unit once.
                m_unit.includes[site].target = static_cast<int>(i);
                if (m_verbose)
                    m_diag.note(includer + ": " + item.name + " was already included from " + file.displayName);
                return;
            }
        }
        std::string reason;
        std::optional<std::string> text = readSource(found->path, reason);
        if (!text) {
            // Unlike an unreadable root, this does not stop the load; the includer's next items
            // are still handled.
            m_diag.error(includer, item.namePos, "cannot read the include file " + found->displayName + ": " + reason);
            return;
        }
        if (m_verbose)
            m_diag.note(includer + ": including " + found->displayName);
        // The index that readFile() is about to give the new file, so nothing may be added to the
        // list in between.
        m_unit.includes[site].target = static_cast<int>(m_unit.files.size());
        readFile(found->displayName, identity, std::move(*text));
    }

    const SearchPath& m_search;
    bool m_verbose;
    CompileUnit& m_unit;
    Diagnostics& m_diag;
    std::vector<int> m_reading;               // the include chain being read, outermost first
    std::map<int, RootSource::Role> m_roles;  // by file index; included files have none
};

}  // namespace

// Only the file name counts: a program in a folder named "x.lcl.d" stays a program.
bool isLibraryName(const std::string& path) { return qel::file_kinds::nameContains(path, ".lcl"); }

// One loader serves all roots, so a file shared by two of them is read once. True means that the
// roots could be read, not that they are free of errors; callers must also look at errorCount().
bool loadRoots(const std::vector<RootSource>& roots, const SearchPath& search, bool verbose, CompileUnit& unit,
               Diagnostics& diagnostics) {
    Loader loader(search, verbose, unit, diagnostics);
    for (const RootSource& root : roots)
        if (!loader.loadRoot(root))
            return false;
    return true;
}

bool loadSources(const std::string& mainPath, const SearchPath& search, bool verbose, CompileUnit& unit,
                 Diagnostics& diagnostics) {
    return loadRoots({RootSource{mainPath, std::nullopt, RootSource::Role::Program}}, search, verbose, unit,
                     diagnostics);
}

}  // namespace vrk

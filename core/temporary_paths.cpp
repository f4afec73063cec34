// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/temporary_paths.h"

#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <system_error>

namespace qel::files {
namespace {

// Keeps a mutex-guarded map from path to kind, which tells clean-up whether to unlink a file or
// delete a folder recursively. A path enters the map once its maker succeeds and leaves it through
// a successful rename, a removal or the final sweep. The sweep sets a flag under the same mutex,
// and makes and renames test it before touching the disk.
struct Registry {
    std::mutex lock;
    std::map<std::string, TemporaryKind> paths;
    bool ending = false;
};

// Never destroyed: a signal may end the process while static objects are
// being destroyed.
Registry& registry() {
    static Registry* instance = new Registry;
    return *instance;
}

void removePath(const std::string& path, TemporaryKind kind) {
    if (kind == TemporaryKind::File) {
        ::unlink(path.c_str());
        return;
    }
    std::error_code error;
    std::filesystem::remove_all(path, error);  // what cannot be removed stays; nothing to tell anyone
}

}  // namespace

bool makeTemporary(std::string& pattern, TemporaryKind kind, const std::function<bool(std::string&)>& make) {
    Registry& r = registry();
    const std::lock_guard guard(r.lock);
    if (r.ending) {
        errno = ECANCELED;
        return false;
    }
    // Runs with the lock held, and the mutex is not recursive: `make` must not call back into
    // these functions.
    if (!make(pattern))
        return false;
    // Recording the path allocates and may change errno, so the value `make` left is restored for
    // the caller.
    const int saved = errno;
    r.paths.emplace(pattern, kind);
    errno = saved;
    return true;
}

bool renameTemporary(const std::string& temporary, const std::string& target) {
    Registry& r = registry();
    const std::lock_guard guard(r.lock);
    if (r.ending) {
        errno = ECANCELED;
        return false;
    }
    if (std::rename(temporary.c_str(), target.c_str()) != 0)
        return false;
    // Reached only after a successful rename; a failed one keeps the record, so the temporary can
    // still be removed.
    r.paths.erase(temporary);
    return true;
}

void removeTemporary(const std::string& path) {
    Registry& r = registry();
    const std::lock_guard guard(r.lock);
    const auto it = r.paths.find(path);
    // A path already renamed or swept has no record, so a repeated call deletes nothing.
    if (it == r.paths.end())
        return;
    removePath(it->first, it->second);
    r.paths.erase(it);
}

void removeTemporaries() {
    Registry& r = registry();
    const std::lock_guard guard(r.lock);
    r.ending = true;
    // Files first: a temporary file inside a temporary folder is removed
    // either way.
    for (const TemporaryKind kind : {TemporaryKind::File, TemporaryKind::Folder})
        for (const auto& [path, recorded] : r.paths)
            if (recorded == kind)
                removePath(path, kind);
    r.paths.clear();
}

}  // namespace qel::files

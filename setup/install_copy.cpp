// SPDX-License-Identifier: GPL-3.0-or-later
#include "setup/install_copy.h"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace setup {
namespace {

CopyReport failure(const fs::path& path, const std::error_code& error) {
    return {false, path.string() + ": " + error.message(), {}};
}

CopyReport failure(const fs::path& path, const char* reason) { return {false, path.string() + ": " + reason, {}}; }

CopyReport wrote(const fs::path& path) { return {true, {}, {path}}; }

// The destination folder itself may be reached through links the user chose;
// it is created with its parents when missing.
CopyReport ensureDestination(const fs::path& folder) {
    std::error_code error;
    std::vector<fs::path> missing;
    for (fs::path up = folder; !up.empty() && !fs::exists(fs::symlink_status(up, error)); up = up.parent_path()) {
        missing.insert(missing.begin(), up);
        if (up == up.parent_path())
            break;
    }
    fs::create_directories(folder, error);
    if (error)
        return failure(folder, error);
    if (!fs::is_directory(folder, error))
        return failure(folder, "not a folder");
    return {true, {}, missing};
}

// A folder inside the destination: a link in its place is replaced, so that
// what is written below it stays inside the destination.
CopyReport ensureInnerFolder(const fs::path& folder) {
    std::error_code error;
    const fs::file_status status = fs::symlink_status(folder, error);
    if (fs::is_symlink(status) && !fs::remove(folder, error))
        return failure(folder, error);
    if (fs::is_directory(status))
        return {};
    if (fs::exists(status) && !fs::is_symlink(status))
        return failure(folder, "not a folder");
    fs::create_directory(folder, error);
    return error ? failure(folder, error) : wrote(folder);
}

bool isSameFile(const fs::path& a, const fs::path& b) {
    std::error_code error;
    return fs::equivalent(a, b, error) && !error;
}

// The name a file is written under before it is renamed into place.
fs::path partPathFor(const fs::path& to) {
    std::string partName = to.filename().string();
    partName.insert(partName.begin(), '.');
    partName += ".setup-part";
    return to.parent_path() / partName;
}

bool writeAll(int fd, const std::string& text) {
    const char* data = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}

CopyReport copyOneFile(const fs::path& from, const fs::path& to) {
    if (isSameFile(from, to))
        return {};
    const fs::path part = partPathFor(to);
    std::error_code error;
    fs::remove(part, error);
    // Without overwrite the part file is created exclusively, so a link
    // planted under its name cannot redirect the write.
    if (!fs::copy_file(from, part, fs::copy_options::none, error))
        return failure(from, error);
    const fs::perms perms = fs::status(from, error).permissions();
    if (!error)
        fs::permissions(part, perms, error);
    if (!error)
        fs::rename(part, to, error);
    if (error) {
        std::error_code ignored;
        fs::remove(part, ignored);
        return failure(to, error);
    }
    return wrote(to);
}

}  // namespace

bool writeFileWhole(const fs::path& path, const std::string& text) {
    const fs::path part = partPathFor(path);
    std::error_code error;
    fs::remove(part, error);
    // Created exclusively, like a copy's part file.
    const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    bool written = writeAll(fd, text) && ::fsync(fd) == 0;
    written = ::close(fd) == 0 && written;
    if (written)
        fs::rename(part, path, error);
    if (!written || error) {
        fs::remove(part, error);
        return false;
    }
    return true;
}

namespace {

struct SourceEntry {
    fs::path relative;
    bool isFolder = false;
};

// Everything to copy is listed before the first write, so a destination that
// lies inside the source cannot make the copy feed on itself.
CopyReport listSource(const fs::path& source, bool recursive, std::vector<SourceEntry>& entries) {
    std::error_code error;
    auto add = [&](const fs::directory_entry& entry) {
        const fs::file_status status = entry.symlink_status(error);
        if (fs::is_regular_file(status) || (recursive && fs::is_directory(status)))
            entries.push_back({entry.path().lexically_relative(source), fs::is_directory(status)});
    };
    if (recursive) {
        fs::recursive_directory_iterator it(source, error), end;
        for (; !error && it != end; it.increment(error))
            add(*it);
    } else {
        fs::directory_iterator it(source, error), end;
        for (; !error && it != end; it.increment(error))
            add(*it);
    }
    return error ? failure(source, error) : CopyReport{};
}

CopyReport copyEntries(const fs::path& source, const fs::path& destination, bool recursive) {
    std::vector<SourceEntry> entries;
    if (CopyReport listed = listSource(source, recursive, entries); !listed.ok)
        return listed;
    CopyReport report;
    for (const SourceEntry& entry : entries) {
        const fs::path target = destination / entry.relative;
        CopyReport step = entry.isFolder ? ensureInnerFolder(target) : copyOneFile(source / entry.relative, target);
        if (!step.ok)
            return step;
        report.written.insert(report.written.end(), step.written.begin(), step.written.end());
    }
    return report;
}

// The steps of one copy, one after the other: what each wrote is kept, and
// the first failure ends it.
CopyReport then(CopyReport done, const CopyReport& next) {
    done.written.insert(done.written.end(), next.written.begin(), next.written.end());
    if (!next.ok) {
        done.ok = false;
        done.error = next.error;
    }
    return done;
}

// "/a/b/" and "/a/b" name the same folder; relative paths and parent folders
// are only right for the second form.
fs::path folderPath(const fs::path& path) { return path.has_filename() ? path : path.parent_path(); }

}  // namespace

CopyReport copyFolderFiles(const fs::path& sourcePath, const fs::path& destinationPath) {
    const fs::path source = folderPath(sourcePath);
    const fs::path destination = folderPath(destinationPath);
    std::error_code error;
    if (!fs::is_directory(source, error))
        return failure(source, "no such folder");
    const CopyReport ready = ensureDestination(destination);
    return ready.ok ? then(ready, copyEntries(source, destination, false)) : ready;
}

CopyReport copyFolderTree(const fs::path& sourcePath, const fs::path& destinationPath) {
    const fs::path source = folderPath(sourcePath);
    const fs::path destination = folderPath(destinationPath);
    std::error_code error;
    if (!fs::is_directory(fs::symlink_status(source, error)))
        return failure(source, "no such folder");
    CopyReport ready = ensureDestination(destination.parent_path());
    if (ready.ok)
        ready = then(ready, ensureInnerFolder(destination));
    return ready.ok ? then(ready, copyEntries(source, destination, true)) : ready;
}

}  // namespace setup

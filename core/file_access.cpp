// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/file_access.h"

#include "core/temporary_paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <utility>

namespace qel::files {
namespace {

// Reads regular files up to a size bound, and replaces files by way of a temporary one in the
// target's folder. Probe and reader share openChecked, so both apply the same tests to a path. A
// ReplacementFile goes through open, write and commit; the target stays untouched until commit
// renames the temporary over it, and a failed commit, discard or the destructor removes the
// temporary instead. Failures are kept as errno values. PrivateFolder ties a temporary folder to
// the life of an object.
struct Descriptor {
    int fd = -1;
    ~Descriptor() {
        if (fd >= 0)
            ::close(fd);
    }
};

ReadStatus statusOfOpenError(int error) {
    // ENOTDIR means that something along the path is not a folder, so no file can exist there
    // either.
    return error == ENOENT || error == ENOTDIR ? ReadStatus::NotFound : ReadStatus::CannotOpen;
}

// Opens without blocking (a FIFO without writer would block a plain open) and
// checks the kind and size of what was opened.
ReadStatus openChecked(const std::string& path, std::size_t maxBytes, Descriptor& file, off_t& size, int& error) {
    file.fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (file.fd < 0) {
        error = errno;
        // Opening a socket gives ENXIO: something is there, but it is not a regular file.
        return error == ENXIO ? ReadStatus::NotRegular : statusOfOpenError(error);
    }
    struct stat info {};
    // Asks about the descriptor and not the path, so the answer holds for the file that was opened
    // even if the path changes meanwhile.
    if (::fstat(file.fd, &info) != 0) {
        error = errno;
        return ReadStatus::CannotOpen;
    }
    if (!S_ISREG(info.st_mode))
        return ReadStatus::NotRegular;
    size = info.st_size;
    if (size < 0 || static_cast<std::size_t>(size) > maxBytes)
        return ReadStatus::TooLarge;
    return ReadStatus::Ok;
}

}  // namespace

ReadStatus probeRegularFile(const std::string& path, std::size_t maxBytes) {
    Descriptor file;
    off_t size = 0;
    int error = 0;
    return openChecked(path, maxBytes, file, size, error);
}

RegularFileReader::~RegularFileReader() {
    if (m_fd >= 0)
        ::close(m_fd);
}

ReadStatus RegularFileReader::open(const std::string& path, std::size_t maxBytes) {
    Descriptor file;
    off_t size = 0;
    const ReadStatus status = openChecked(path, maxBytes, file, size, m_error);
    if (status != ReadStatus::Ok)
        return status;
    // The earlier file is closed only after the new one has passed its checks, so a failed open
    // leaves it in use.
    if (m_fd >= 0)
        ::close(m_fd);
    // Takes the descriptor away from the guard, whose destructor would otherwise close it on
    // return.
    m_fd = std::exchange(file.fd, -1);
    m_size = static_cast<std::size_t>(size);
    m_maxBytes = maxBytes;
    m_read = 0;
    return ReadStatus::Ok;
}

// Makes one successful read call, which may bring less than asked; Ok with got at 0 marks the end
// of the file. With a bound of 10 and 8 bytes read, at most 3 more are requested, and getting all
// 3 makes 11 and returns TooLarge.
ReadStatus RegularFileReader::read(char* into, std::size_t bytes, std::size_t& got) {
    got = 0;
    // The size may change while reading; one byte more than allowed tells
    // that the file grew past the bound.
    bytes = std::min(bytes, m_maxBytes + 1 - std::min(m_read, m_maxBytes + 1));
    while (bytes > 0) {
        ssize_t n = ::read(m_fd, into, bytes);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            m_error = errno;
            return ReadStatus::ReadFailed;
        }
        got = static_cast<std::size_t>(n);
        break;
    }
    m_read += got;
    return m_read > m_maxBytes ? ReadStatus::TooLarge : ReadStatus::Ok;
}

ReadResult readRegularFile(const std::string& path, std::size_t maxBytes) {
    ReadResult result;
    RegularFileReader file;
    result.status = file.open(path, maxBytes);
    result.error = file.error();
    if (result.status != ReadStatus::Ok)
        return result;
    try {
        result.bytes.resize(file.size());
        std::size_t filled = 0;
        for (;;) {
            // A full buffer has to grow, as the end only shows in a read that brings nothing. For
            // a file of 5 bytes and a bound of 10 it grows from 5 to 11, the next read gets 0
            // bytes, and the result is cut back to 5.
            if (filled == result.bytes.size())
                result.bytes.resize(std::min(maxBytes + 1, filled + 65536));
            std::size_t got = 0;
            result.status = file.read(result.bytes.data() + filled, result.bytes.size() - filled, got);
            filled += got;
            if (result.status != ReadStatus::Ok || got == 0)
                break;
        }
        result.error = file.error();
        if (result.status != ReadStatus::Ok)
            result.bytes.clear();
        else
            result.bytes.resize(filled);
    } catch (const std::bad_alloc&) {
        result.bytes = std::string();
        result.status = ReadStatus::OutOfMemory;
    }
    return result;
}

int writeProtection(const std::string& path) {
    struct stat info {};
    // A missing target has nothing to protect, and a link is itself replaced by the rename, so the
    // rights of the file it points to do not matter.
    if (::lstat(path.c_str(), &info) != 0 || S_ISLNK(info.st_mode))
        return 0;
    if (::access(path.c_str(), W_OK) != 0)
        return errno;
    // For root, access can succeed whatever the mode says; the mode bits make a file such as 0444
    // count as protected there too.
    return (info.st_mode & 0222) == 0 ? EACCES : 0;
}

ReplacementFile::~ReplacementFile() { discard(); }

bool ReplacementFile::open(const std::string& target) {
    discard();
    m_error = 0;
    m_target = target;
    std::string::size_type slash = target.rfind('/');
    std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    // A folder in the target's place cannot be replaced by a file.
    struct stat existing {};
    // stat follows links, so a link to a folder is refused as well.
    if (::stat(target.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode)) {
        m_error = EISDIR;
        return false;
    }
    if ((m_error = writeProtection(target)) != 0)
        return false;
    // The temporary stands beside the target because a rename cannot cross file systems:
    // "out/run.txt" gives "out/.run.txt.XXXXXX".
    m_temporary = folder + "." + name + ".XXXXXX";
    // mkstemp creates the file with O_EXCL and mode 0600 under a name nobody
    // could have guessed and planted a link at.
    const bool made = makeTemporary(m_temporary, TemporaryKind::File, [this](std::string& pattern) {
        m_fd = ::mkostemp(pattern.data(), O_CLOEXEC);
        return m_fd >= 0;
    });
    if (!made) {
        m_error = errno;
        m_temporary.clear();
        return false;
    }
    // The finished file keeps the permissions of the file it replaces (a
    // private one stays private), or gets those a newly created file would.
    struct stat old {};
    if (::lstat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
        ::fchmod(m_fd, old.st_mode & 07777);
    } else {
        // The mask can only be read by setting it, so it is put back at once. A mask of 022 gives
        // the new file 0644.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(m_fd, 0666 & ~mask);
    }
    return true;
}

bool ReplacementFile::write(const char* data, std::size_t size) {
    // An error stays set until the next open, so after a failed write both further writes and
    // commit refuse, and incomplete content cannot replace the target.
    if (m_fd < 0 || m_error != 0) {
        if (m_error == 0)
            m_error = EBADF;
        return false;
    }
    while (size > 0) {
        ssize_t written = ::write(m_fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            m_error = errno;
            return false;
        }
        // A write may take only part of the data; the loop goes on with the rest.
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

bool ReplacementFile::commit() {
    if (m_fd < 0 || m_error != 0) {
        if (m_error == 0)
            m_error = EBADF;
        discard();
        return false;
    }
    // Synced before the rename, so that the target's name does not come to stand for data that
    // never reached the disk. EINVAL and EROFS mean that the file cannot be synced, which is no
    // failure here.
    if (::fsync(m_fd) != 0 && errno != EINVAL && errno != EROFS)
        m_error = errno;
    // Closing can still report a write error, so it is checked before the rename.
    if (::close(m_fd) != 0 && m_error == 0)
        m_error = errno;
    m_fd = -1;
    if (m_error == 0 && !renameTemporary(m_temporary, m_target))
        m_error = errno;
    if (m_error != 0) {
        removeTemporary(m_temporary);
        m_temporary.clear();
        return false;
    }
    m_temporary.clear();
    return true;
}

// Does nothing when no file is open and no temporary is named. A successful commit leaves that
// state, so the destructor does not touch the finished file.
void ReplacementFile::discard() {
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    if (!m_temporary.empty())
        removeTemporary(m_temporary);
    m_temporary.clear();
}

int replaceFile(const std::string& target, const std::string& bytes) {
    ReplacementFile file;
    // EIO stands in when no error was recorded, because a return of 0 means success.
    if (!file.open(target) || !file.write(bytes) || !file.commit())
        return file.error() ? file.error() : EIO;
    return 0;
}

namespace {

// The temporary folder as a canonical path: $TMPDIR when set, else /tmp.
std::string temporaryFolder() {
    const char* variable = std::getenv("TMPDIR");
    const std::string folder = variable && *variable ? variable : "/tmp";
    // realpath allocates its result with malloc, so it has to be released with free. A folder that
    // cannot be resolved is used as given.
    const std::unique_ptr<char, decltype(&std::free)> canonical(::realpath(folder.c_str(), nullptr), &std::free);
    return canonical ? std::string(canonical.get()) : folder;
}

}  // namespace

PrivateFolder::PrivateFolder(const std::string& prefix) {
    std::string pattern = temporaryFolder() + "/" + prefix + "XXXXXX";
    // mkdtemp fills in the six X in place and creates the folder with mode 0700, so pattern then
    // holds the path to keep.
    if (makeTemporary(pattern, TemporaryKind::Folder,
                      [](std::string& name) { return ::mkdtemp(name.data()) != nullptr; }))
        m_path = std::move(pattern);
    else
        m_error = errno;
}

PrivateFolder::~PrivateFolder() {
    if (!m_path.empty())
        removeTemporary(m_path);
}

}  // namespace qel::files

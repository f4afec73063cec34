// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reading files whose paths come from outside, and replacing files the user
// keeps.
//
// Reading opens without blocking and looks at what it opened before reading a
// byte, so a FIFO, a device or a folder is refused instead of hanging or
// filling memory, and every read is bounded by a size the caller names.
//
// Replacing writes a new file with an unpredictable name, created exclusively
// in the target's folder, and renames it over the target only when every byte
// is written: a failure leaves the old file as it was, and a symbolic link at
// the target is replaced rather than written through.
//
// A private folder is made with a fresh name under the temporary folder,
// readable by its owner alone, and removed with all it holds when the object
// goes.

#include <cstddef>
#include <string>

namespace qel::files {

enum class ReadStatus {
    Ok,
    NotFound,    // nothing at the path
    NotRegular,  // a folder, FIFO, device or socket
    CannotOpen,  // exists but refused (permissions, ...)
    TooLarge,    // larger than the caller's bound
    ReadFailed,  // an error while reading
    OutOfMemory,
};

struct ReadResult {
    ReadStatus status = ReadStatus::Ok;
    std::string bytes;
    int error = 0;  // errno of the failing call, when there was one
};

// Reads the whole regular file at `path`, at most `maxBytes` bytes.
ReadResult readRegularFile(const std::string& path, std::size_t maxBytes);

// A regular file read in pieces, opened and bounded as readRegularFile opens
// and bounds it, for readers that never hold a large file whole.
class RegularFileReader {
public:
    RegularFileReader() = default;
    ~RegularFileReader();
    RegularFileReader(const RegularFileReader&) = delete;
    RegularFileReader& operator=(const RegularFileReader&) = delete;

    ReadStatus open(const std::string& path, std::size_t maxBytes);
    // The file's size when it was opened.
    std::size_t size() const { return m_size; }
    // Reads at most `bytes` bytes into `into`: Ok with `got` 0 at the end;
    // ReadFailed, or TooLarge once more than the bound has been read.
    ReadStatus read(char* into, std::size_t bytes, std::size_t& got);
    int error() const { return m_error; }

private:
    int m_fd = -1;
    std::size_t m_size = 0;
    std::size_t m_maxBytes = 0;
    std::size_t m_read = 0;
    int m_error = 0;
};

// What readRegularFile would answer, without reading: opens and checks only.
ReadStatus probeRegularFile(const std::string& path, std::size_t maxBytes);

// Why `path` is a file kept from being written (errno: this process may not
// write it, or EACCES: it has no write permission for anyone, which root's
// writes respect too); 0 when it is not, when nothing is there, and for a
// symbolic link, which a replacement replaces instead of writing through.
int writeProtection(const std::string& path);

// A replacement of the file at `target`, written in pieces and then put in
// place by commit(), with the permissions of the file it replaces.  A
// write-protected target is not replaced (EACCES).  Destroyed without commit, it removes its temporary file.
class ReplacementFile {
public:
    ReplacementFile() = default;
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    // Creates the temporary file beside `target`; false with error() set.
    bool open(const std::string& target);
    bool isOpen() const { return m_fd >= 0; }
    // Appends; after the first failure every later write fails too.
    bool write(const char* data, std::size_t size);
    bool write(const std::string& text) { return write(text.data(), text.size()); }
    // Flushes and renames over the target; the temporary file is gone after it.
    bool commit();
    // Removes the temporary file, leaving the target untouched.
    void discard();

    int error() const { return m_error; }
    const std::string& temporaryPath() const { return m_temporary; }

private:
    int m_fd = -1;
    int m_error = 0;
    std::string m_target;
    std::string m_temporary;
};

// Writes `bytes` as the new contents of `target`; 0 on success, else errno.
int replaceFile(const std::string& target, const std::string& bytes);

// A folder of its own under $TMPDIR (else /tmp), named `prefix` and six
// random characters.
class PrivateFolder {
public:
    explicit PrivateFolder(const std::string& prefix);
    ~PrivateFolder();
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    // False when the folder could not be made; its path is empty then, and
    // error() says why.
    bool isValid() const { return !m_path.empty(); }
    int error() const { return m_error; }
    const std::string& path() const { return m_path; }
    // The path of `name` inside the folder.
    std::string filePath(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
    int m_error = 0;
};

}  // namespace qel::files

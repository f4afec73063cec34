// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/cli/history_file.h"

#include "core/file_access.h"

#include <fcntl.h>
#include <readline/history.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace qel {
namespace {

// A history is lines typed at a prompt; a file larger than this is no
// history of ours and is left alone.
constexpr std::size_t kMostHistoryBytes = std::size_t(64) << 20;

// Appends `line` and a line end in one piece: a write that comes up short
// (a size limit, a full disk) is taken back.  0, or the system's error.
int appendLine(const std::string& path, const std::string& line) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    struct stat before {};
    int error = ::fstat(fd, &before) == 0 ? 0 : errno;
    const std::string text = line + '\n';
    std::size_t written = 0;
    while (error == 0 && written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            error = n < 0 ? errno : EIO;
        else
            written += static_cast<std::size_t>(n);
    }
    if (error != 0 && written > 0 && ::ftruncate(fd, before.st_size) != 0)
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    return error;
}

}  // namespace

HistoryFile::HistoryFile(std::string path, int keptLines) : m_path(std::move(path)), m_keptLines(keptLines) {
    m_writable = !m_path.empty() && makeAndRead();
}

bool HistoryFile::makeAndRead() {
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(m_path).parent_path(), error);
    if (error)
        return tellOnce("cannot make the folder of", error.message());
    const int created = ::open(m_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0600);
    if (created >= 0)
        ::close(created);
    else if (errno != EEXIST)
        return tellOnce("cannot make", std::strerror(errno));
    // Only a regular file is read: a FIFO in its place would block the prompt.
    switch (files::probeRegularFile(m_path, kMostHistoryBytes)) {
    case files::ReadStatus::Ok: break;
    case files::ReadStatus::NotRegular: return tellOnce("cannot read", "it is no regular file");
    case files::ReadStatus::TooLarge:
        return tellOnce("cannot read", "it is larger than " + std::to_string(kMostHistoryBytes >> 20) + " MB");
    default: return tellOnce("cannot read", std::strerror(EACCES));
    }
    if (const int failed = read_history(m_path.c_str()); failed != 0)
        return tellOnce("cannot read", std::strerror(failed));
    // One made read-only is kept as it is.
    return files::writeProtection(m_path) == 0;
}

HistoryFile::~HistoryFile() { cutToKeptLines(); }

void HistoryFile::appendNewest() {
    if (!m_writable || history_length == 0)
        return;
    const HIST_ENTRY* newest = history_get(history_base + history_length - 1);
    if (!newest)
        return;
    if (const int error = appendLine(m_path, newest->line); error != 0)
        tellOnce("cannot write", std::strerror(error));
}

void HistoryFile::cutToKeptLines() {
    if (!m_writable)
        return;
    const files::ReadResult file = files::readRegularFile(m_path, kMostHistoryBytes);
    if (file.status != files::ReadStatus::Ok)
        return;
    // The kept lines begin after the line end that has that many lines
    // after it; with no such line end there is nothing to cut.
    std::size_t start = 0;
    int lines = 0;
    for (std::size_t i = file.bytes.size() - (file.bytes.ends_with('\n') ? 1 : 0); i > 0 && start == 0; --i)
        if (file.bytes[i - 1] == '\n' && ++lines == m_keptLines)
            start = i;
    if (start == 0)
        return;
    if (const int error = files::replaceFile(m_path, file.bytes.substr(start)); error != 0)
        tellOnce("cannot write", std::strerror(error));
}

bool HistoryFile::tellOnce(const std::string& what, const std::string& reason) {
    if (!m_told)
        std::fprintf(stderr, "qel: %s the history %s: %s\n", what.c_str(), m_path.c_str(), reason.c_str());
    std::fflush(stderr);
    m_told = true;
    return false;
}

}  // namespace qel

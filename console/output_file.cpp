// SPDX-License-Identifier: GPL-3.0-or-later
#include "console/output_file.h"

#include <cstring>

namespace qel {
namespace {

// Collects text and passes it in large pieces to a ReplacementFile, which takes the target's place
// on close. The first failure sets m_failed: later text is dropped, and close discards the new
// file instead of committing it. A failed file still counts as open until close.
constexpr std::size_t kPieceBytes = 64 * 1024;

}  // namespace

void OutputFile::open(const std::string& path) {
    if (m_open)
        return;
    m_open = true;
    m_failed = false;
    m_path = path;
    m_file = std::make_unique<files::ReplacementFile>();
    if (!m_file->open(path))
        failed(m_file->error());
}

void OutputFile::write(std::string_view text) {
    if (!m_open || m_failed)
        return;
    m_pending.append(text);
    if (m_pending.size() >= kPieceBytes)
        writePending();
}

void OutputFile::writePending() {
    if (!m_pending.empty() && !m_failed && !m_file->write(m_pending))
        failed(m_file->error());
    // Cleared after a failure too, so that no old text reaches the next file opened.
    m_pending.clear();
}

void OutputFile::close() {
    if (!m_open)
        return;
    writePending();
    if (m_file->isOpen() && !m_failed) {
        if (!m_file->commit())
            failed(m_file->error());
    } else {
        m_file->discard();
    }
    m_file.reset();
    m_open = false;
}

void OutputFile::failed(int error) {
    m_failed = true;
    if (m_error.empty())
        m_error = error != 0 ? std::strerror(error) : "the file could not be written";
}

std::string OutputFile::takeError() {
    std::string error;
    error.swap(m_error);
    return error;
}

}  // namespace qel

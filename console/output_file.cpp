// SPDX-License-Identifier: GPL-3.0-or-later
#include "console/output_file.h"

#include <cstring>

namespace qel {

void OutputFile::open(const std::string& path) {
    if (m_open)
        return;
    m_open = true;
    m_failed = false;
    m_file = std::make_unique<files::ReplacementFile>();
    if (!m_file->open(path))
        failed(m_file->error());
}

void OutputFile::write(std::string_view text, bool) {
    if (!m_open || m_failed)
        return;
    if (!m_file->write(text.data(), text.size()))
        failed(m_file->error());
}

void OutputFile::close() {
    if (!m_open)
        return;
    if (m_file->isOpen() && !m_failed) {
        if (!m_file->commit())
            failed(m_file->error());
    } else {
        m_file->discard();
    }
    m_file.reset();
    m_open = false;
}

std::string OutputFile::temporaryPath() const { return m_file ? m_file->temporaryPath() : std::string(); }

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

#include "console/output_file.h"

#include <cerrno>
#include <cstring>

namespace qel {

void OutputFile::open(const std::string& path) {
    if (open_)
        return;
    open_ = true;
    failed_ = false;
    errno = 0;
    stream_.open(path, std::ios::binary | std::ios::trunc);
    if (!stream_.is_open())
        failed();
}

void OutputFile::write(std::string_view text, bool flush) {
    if (!open_ || failed_)
        return;
    errno = 0;
    stream_.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (flush)
        stream_.flush();
    if (!stream_)
        failed();
}

void OutputFile::close() {
    if (!open_)
        return;
    if (stream_.is_open() && !failed_) {
        errno = 0;
        stream_.close();
        if (stream_.fail())
            failed();
    } else if (stream_.is_open()) {
        stream_.close();
    }
    stream_.clear();
    open_ = false;
}

void OutputFile::failed() {
    failed_ = true;
    if (error_.empty())
        error_ = errno != 0 ? std::strerror(errno) : "the file could not be written";
}

std::string OutputFile::takeError() {
    std::string error;
    error.swap(error_);
    return error;
}

}  // namespace qel

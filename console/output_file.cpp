#include "console/output_file.h"

#include <cstring>

namespace qel {

void OutputFile::open(const std::string& path) {
    if (open_)
        return;
    open_ = true;
    failed_ = false;
    file_ = std::make_unique<files::ReplacementFile>();
    if (!file_->open(path))
        failed(file_->error());
}

void OutputFile::write(std::string_view text, bool) {
    if (!open_ || failed_)
        return;
    if (!file_->write(text.data(), text.size()))
        failed(file_->error());
}

void OutputFile::close() {
    if (!open_)
        return;
    if (file_->isOpen() && !failed_) {
        if (!file_->commit())
            failed(file_->error());
    } else {
        file_->discard();
    }
    file_.reset();
    open_ = false;
}

std::string OutputFile::temporaryPath() const { return file_ ? file_->temporaryPath() : std::string(); }

void OutputFile::failed(int error) {
    failed_ = true;
    if (error_.empty())
        error_ = error != 0 ? std::strerror(error) : "the file could not be written";
}

std::string OutputFile::takeError() {
    std::string error;
    error.swap(error_);
    return error;
}

}  // namespace qel

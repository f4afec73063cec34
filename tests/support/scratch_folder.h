// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A folder of a test's own for the files it writes, made under the system's
// temporary folder with a name nobody else gets and removed with everything
// in it when the test is done.  Plain C++, so that tests without Qt use it.

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>

namespace qel::testing {

class ScratchFolder {
public:
    ScratchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "qel-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("cannot make a scratch folder from " + pattern);
        m_root = pattern;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // Writes `contents` to `name` (folders in it are made) and returns its path.
    std::string write(const std::string& name, const std::string& contents) const {
        const std::filesystem::path file = m_root / name;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << contents;
        return file.string();
    }
    std::string path(const std::string& name) const { return (m_root / name).string(); }
    const std::filesystem::path& root() const { return m_root; }

private:
    std::filesystem::path m_root;
};

}  // namespace qel::testing

// SPDX-License-Identifier: GPL-3.0-or-later
#include "setup/uninstall_list.h"

#include <algorithm>
#include <functional>

namespace fs = std::filesystem;

namespace setup {

std::string uninstallListText(const fs::path& list, std::vector<fs::path> written) {
    written.push_back(list);
    // A path sorts after the folders that hold it: the reverse order puts
    // every folder after what it holds.
    std::sort(written.begin(), written.end(), std::greater<>());
    written.erase(std::unique(written.begin(), written.end()), written.end());
    std::string text =
        "# What setup installed for Qelwright, one path a line.  To remove it:\n"
        "#   grep -v '^#' '" +
        list.string() + "' | xargs -d '\\n' rm -df --\n";
    for (const fs::path& path : written)
        text += path.string() + "\n";
    return text;
}

}  // namespace setup

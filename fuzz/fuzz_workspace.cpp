// SPDX-License-Identifier: GPL-3.0-or-later
// The workspace file reader on any bytes: it rejects the file with its format
// error, or what it read writes out and reads back the same.
#include "core/workspace_file.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

using qel::workspace::WorkspaceData;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    WorkspaceData read;
    try {
        read = qel::workspace::readWorkspace(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const qel::workspace::FormatError&) {
        return 0;
    }
    const std::string written = qel::workspace::writeWorkspace(read);
    if (!(qel::workspace::readWorkspace(written) == read))
        std::abort();
    return 0;
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/free_memory.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>
#include <string>

namespace qel {
namespace {

// Works out how many bytes can still be taken, from kernel text files read anew on each call. The
// two parsers work on text alone and get their figures through numberAt, which skips leading
// blanks and ignores what follows the digits; availableMemoryBytes returns the smaller result.
// Text without a number, or with one too large, becomes an absent value instead of an error.
std::optional<std::uint64_t> numberAt(std::string_view text) {
    const std::size_t start = text.find_first_not_of(" \t");
    if (start == std::string_view::npos)
        return std::nullopt;
    text.remove_prefix(start);
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end == text.data())
        return std::nullopt;
    return value;
}

std::string fileText(const char* path) {
    std::ifstream in(path);
    std::ostringstream text;
    // A file that cannot be opened leaves the text empty, which the parsers treat as no value.
    text << in.rdbuf();
    return text.str();
}

}  // namespace

std::optional<std::uint64_t> memAvailableOf(std::string_view meminfo) {
    constexpr std::string_view key = "MemAvailable:";
    for (std::size_t at = 0; at < meminfo.size();) {
        // A last line without a line break gives npos, cut back here to the text's size; end + 1
        // then ends the loop.
        const std::size_t end = std::min(meminfo.find('\n', at), meminfo.size());
        const std::string_view line = meminfo.substr(at, end - at);
        if (line.starts_with(key)) {
            const std::optional<std::uint64_t> kilobytes = numberAt(line.substr(key.size()));
            // Guards the multiplication below against wrapping around.
            if (kilobytes && *kilobytes <= UINT64_MAX / 1024)
                return *kilobytes * 1024;
            return std::nullopt;
        }
        at = end + 1;
    }
    return std::nullopt;
}

std::optional<std::uint64_t> groupHeadroomOf(std::string_view memoryMax, std::string_view memoryCurrent) {
    const std::optional<std::uint64_t> limit = numberAt(memoryMax);  // "max": no limit
    const std::optional<std::uint64_t> used = numberAt(memoryCurrent);
    if (!limit || !used)
        return std::nullopt;
    // Use can exceed the limit, and the unsigned difference would then wrap to a huge number:
    // limit 100 and use 130 give 0.
    return *limit > *used ? *limit - *used : 0;
}

std::optional<std::uint64_t> availableMemoryBytes() {
    std::optional<std::uint64_t> available = memAvailableOf(fileText("/proc/meminfo"));
    std::optional<std::uint64_t> group =
        groupHeadroomOf(fileText("/sys/fs/cgroup/memory.max"), fileText("/sys/fs/cgroup/memory.current"));
    if (!group)  // the older hierarchy, where no limit is a very large number
        group = groupHeadroomOf(fileText("/sys/fs/cgroup/memory/memory.limit_in_bytes"),
                                fileText("/sys/fs/cgroup/memory/memory.usage_in_bytes"));
    if (group)
        available = available ? std::min(*available, *group) : *group;
    return available;
}

}  // namespace qel

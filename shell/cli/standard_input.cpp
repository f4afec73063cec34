// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/cli/standard_input.h"

#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

namespace qel {

// Reads a descriptor to its end into one growing buffer, stopping as soon as more than maxBytes
// have arrived. The outcome is kept as a status, and only Ok comes with text; standardInputProblem
// turns the others into a message.
StandardInput readStandardInput(int fd, std::size_t maxBytes) {
    StandardInput input;
    constexpr std::size_t kChunk = 1 << 16;
    std::size_t filled = 0;
    try {
        // One byte past the bound tells that there was more.
        while (filled <= maxBytes) {
            // Full reads take the buffer from 65536 to 131072 to 262144 bytes, capped at maxBytes
            // + 1. As filled is at most maxBytes here, there is always room for a byte, so a read
            // of 0 means the end of input.
            if (input.text.size() - filled < kChunk)
                input.text.resize(std::min(maxBytes + 1, std::max(filled + kChunk, 2 * filled)));
            const ssize_t got = ::read(fd, input.text.data() + filled, input.text.size() - filled);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0) {
                input.status = StandardInput::Status::ReadFailed;
                input.error = errno;
                break;
            }
            if (got == 0)
                break;
            filled += static_cast<std::size_t>(got);
        }
    } catch (const std::bad_alloc&) {
        input.status = StandardInput::Status::OutOfMemory;
    }
    if (input.status == StandardInput::Status::Ok && filled > maxBytes)
        input.status = StandardInput::Status::TooLarge;
    // Cuts off the unused tail of the buffer; after a failure no partial text is handed back.
    if (input.status == StandardInput::Status::Ok)
        input.text.resize(filled);
    else
        input.text = std::string();
    return input;
}

std::string standardInputProblem(const StandardInput& input, std::size_t maxBytes) {
    switch (input.status) {
    case StandardInput::Status::TooLarge:
        // The shift turns bytes into units of 1048576: 16777216 is shown as 16.
        return "standard input holds more than " + std::to_string(maxBytes >> 20) + " MB, the most a program may have";
    case StandardInput::Status::ReadFailed:
        return std::string("cannot read standard input: ") + std::strerror(input.error);
    case StandardInput::Status::OutOfMemory: return "standard input does not fit into memory";
    case StandardInput::Status::Ok: break;
    }
    return {};
}

}  // namespace qel

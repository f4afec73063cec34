// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reading the program that `qel --execute -` runs from standard input: all of
// it, but no more than a source file may hold, so that an endless writer
// (/dev/zero) ends with a message instead of filling memory.

#include <cstddef>
#include <string>

namespace qel {

struct StandardInput {
    enum class Status { Ok, TooLarge, ReadFailed, OutOfMemory };
    Status status = Status::Ok;
    std::string text;
    int error = 0;  // errno of a failed read
};

// Reads file descriptor `fd` to its end, at most `maxBytes` bytes.
StandardInput readStandardInput(int fd, std::size_t maxBytes);

// The one-line message for a read that did not succeed.
std::string standardInputProblem(const StandardInput& input, std::size_t maxBytes);

}  // namespace qel

// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/cli/standard_output.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace qel {
namespace {

// Writes results to standard output and keeps the errno of the first failure here, which stops
// later writes and settles the final status.
std::atomic<int> s_error{0};

}  // namespace

void writeStandardOutput(std::string_view text) {
    if (s_error != 0)
        return;
    // Cleared so that an old errno is not taken for this failure's reason; EIO stands in when none
    // is set.
    errno = 0;
    std::fwrite(text.data(), 1, text.size(), stdout);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        int expected = 0;
        // Replaces only 0, so a second thread's failure cannot overwrite the first.
        s_error.compare_exchange_strong(expected, errno != 0 ? errno : EIO);
    }
}

int standardOutputError() { return s_error; }

int statusAfterStandardOutput(int status, int failedStatus) {
    const int error = s_error;
    if (error == 0 || error == EPIPE)
        return status;
    std::fprintf(stderr, "qel: cannot write standard output: %s\n", std::strerror(error));
    std::fflush(stderr);
    return status == 0 ? failedStatus : status;
}

}  // namespace qel

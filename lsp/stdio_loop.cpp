// SPDX-License-Identifier: GPL-3.0-or-later
#include "lsp/stdio_loop.h"

#include "lsp/message_stream.h"

#include <poll.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace qel::lsp {
namespace {

// 0, or the system's error of the write that failed.
int writeAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        // write may take only part of the bytes, for instance on a pipe, so the loop goes on from
        // `done`.
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        // A result of 0 sets no errno and would repeat forever, so it counts as an I/O error.
        if (n <= 0)
            return n < 0 ? errno : EIO;
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

// The end of a session whose replies could not be written.
int repliesLost(int error) {
    if (error == EPIPE)
        std::fputs("qel-lsp: the client no longer reads the replies; stopping\n", stderr);
    else
        std::fprintf(stderr, "qel-lsp: the replies cannot be written: %s; stopping\n", std::strerror(error));
    return 1;
}

// Milliseconds to wait for input before the next check is due; -1: no limit.
int waitingTime(const Server& server) {
    const std::optional<Server::Clock::time_point> due = server.nextDue();
    if (!due)
        return -1;
    // Rounded up: with 0.4 ms left, a wait of 0 would wake too early and spin until the check is
    // due. An overdue check gives 0. The cap of one minute keeps the value within int; waking
    // early only means another round.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*due - Server::Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, 60000));
}

}  // namespace

int serve(int input, int output, Server::Setup setup) {
    // Declared before the server, whose callback refers to it. After a failed write nothing more
    // is sent, as the client may have got half a message.
    int writeError = 0;  // a reply that could not be written ends the session
    Server server(std::move(setup), [&](const json& message) {
        if (writeError == 0)
            writeError = writeAll(output, frame(message));
    });
    MessageReader reader;
    char buffer[1 << 16];
    while (writeError == 0) {
        pollfd ready{input, POLLIN, 0};
        // A timeout gives 0 and a signal gives -1 with EINTR; both skip the reading and go on to
        // runDue.
        const int polled = ::poll(&ready, 1, waitingTime(server));
        if (polled < 0 && errno != EINTR)
            return 1;
        if (polled > 0) {
            const ssize_t n = ::read(input, buffer, sizeof buffer);
            if (n < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            // End of input or a read error ends the session; the status is 0 if shutdown was
            // requested before.
            if (n <= 0)
                return server.exitStatus();
            reader.feed(std::string_view(buffer, static_cast<std::size_t>(n)));
            std::optional<MessageReader::Next> next;
            // One read can bring several messages or a part of one. All complete ones are handled
            // before polling again, because poll does not report bytes already taken from the
            // descriptor.
            while (writeError == 0 && (next = reader.next())) {
                if (next->kind == MessageReader::Next::Kind::Message)
                    server.handle(next->message, Server::Clock::now());
                else
                    server.handleUnreadable(next->problem);
                if (server.exited())
                    return writeError == 0 ? server.exitStatus() : repliesLost(writeError);
            }
            if (reader.broken()) {
                std::fputs("qel-lsp: a message too large to read; stopping\n", stderr);
                return 1;
            }
        }
        server.runDue(Server::Clock::now());
    }
    return repliesLost(writeError);
}

}  // namespace qel::lsp

// SPDX-License-Identifier: GPL-3.0-or-later
#include "lsp/stdio_loop.h"

#include "lsp/message_stream.h"

#include <poll.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>

namespace qel::lsp {
namespace {

bool writeAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Milliseconds to wait for input before the next check is due; -1: no limit.
int waitingTime(const Server& server) {
    const std::optional<Server::Clock::time_point> due = server.nextDue();
    if (!due)
        return -1;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*due - Server::Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, 60000));
}

}  // namespace

int serve(int input, int output, Server::Setup setup) {
    bool writeFailed = false;
    Server server(std::move(setup), [&](const json& message) {
        if (!writeFailed && !writeAll(output, frame(message)))
            writeFailed = true;
    });
    MessageReader reader;
    char buffer[1 << 16];
    while (!writeFailed) {
        pollfd ready{input, POLLIN, 0};
        const int polled = ::poll(&ready, 1, waitingTime(server));
        if (polled < 0 && errno != EINTR)
            return 1;
        if (polled > 0) {
            const ssize_t n = ::read(input, buffer, sizeof buffer);
            if (n < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            if (n <= 0)
                return server.exitStatus();
            reader.feed(std::string_view(buffer, static_cast<std::size_t>(n)));
            while (std::optional<MessageReader::Next> next = reader.next()) {
                if (next->kind == MessageReader::Next::Kind::Message)
                    server.handle(next->message, Server::Clock::now());
                else
                    server.handleUnreadable(next->problem);
                if (server.exited())
                    return server.exitStatus();
            }
            if (reader.broken()) {
                std::fputs("qel-lsp: a message too large to read; stopping\n", stderr);
                return 1;
            }
        }
        server.runDue(Server::Clock::now());
    }
    std::fputs("qel-lsp: the client no longer reads the replies; stopping\n", stderr);
    return 1;
}

}  // namespace qel::lsp

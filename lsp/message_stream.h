// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The protocol's framing: each message is a header block ("Content-Length:
// N", other fields ignored, each line ending in CR LF, an empty line last)
// followed by N bytes of JSON.

#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace qel::lsp {

using nlohmann::json;

// Messages are cut out of the bytes as they arrive.
class MessageReader {
public:
    // Larger bodies are refused: no client sends a document of this size.
    static constexpr std::size_t kMaxBodyBytes = std::size_t(256) << 20;

    struct Next {
        enum class Kind {
            Message,    // `message` holds it
            BadJson,    // a complete body that is no JSON; `problem` says why
            BadHeader,  // a header block without a usable Content-Length; skipped
        } kind;
        json message;
        std::string problem;
    };

    void feed(std::string_view bytes) { m_buffer.append(bytes); }
    // The next complete message; nullopt until more bytes arrive.
    std::optional<Next> next();
    // A body too large to take was announced: nothing further can be read.
    bool broken() const { return m_broken; }

private:
    std::string m_buffer;
    std::optional<std::size_t> m_bodyLength;  // the header block was read
    bool m_broken = false;
};

// The bytes of one message: its header and `message` as compact JSON.
// Invalid UTF-8 in strings is replaced, so that a reply is always sent.
std::string frame(const json& message);

}  // namespace qel::lsp

// SPDX-License-Identifier: GPL-3.0-or-later
#include "lsp/message_stream.h"

#include <cctype>
#include <charconv>

namespace qel::lsp {
namespace {

// Cuts the client's byte stream into JSON messages and frames the replies. Bytes gather in
// m_buffer, and next() takes at most one message per call, so it has to be called until it gives
// nullopt. Between calls m_bodyLength holds the state: unset while a header is awaited, set while
// its body is. An oversized body sets m_broken, and from then on next() yields nothing.
std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// The Content-Length of a header block (its lines without the empty last one).
std::optional<std::size_t> contentLength(std::string_view header) {
    std::optional<std::size_t> length;
    while (!header.empty()) {
        const std::size_t end = header.find("\r\n");
        const std::string_view line = header.substr(0, end);
        header = end == std::string_view::npos ? std::string_view() : header.substr(end + 2);
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos || lower(trimmed(line.substr(0, colon))) != "content-length")
            continue;
        const std::string_view value = trimmed(line.substr(colon + 1));
        std::size_t n = 0;
        const auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
        // The number must fill the whole value: "12x", "-1" and a number too large for the type
        // are refused.
        if (ec != std::errc() || ptr != value.data() + value.size() || value.empty())
            return std::nullopt;
        // If the field is repeated, the last one counts.
        length = n;
    }
    return length;
}

}  // namespace

std::optional<MessageReader::Next> MessageReader::next() {
    if (m_broken)
        return std::nullopt;
    if (!m_bodyLength) {
        const std::size_t end = m_buffer.find("\r\n\r\n");
        if (end == std::string::npos)
            return std::nullopt;
        const std::optional<std::size_t> length = contentLength(std::string_view(m_buffer).substr(0, end));
        // The header is dropped even when it is bad, or the next call would meet it again.
        m_buffer.erase(0, end + 4);
        if (!length)
            return Next{Next::Kind::BadHeader, {}, "a message header without a valid Content-Length"};
        // Checked before the body is awaited, so the buffer does not grow towards a refused size.
        if (*length > kMaxBodyBytes) {
            m_broken = true;
            m_buffer.clear();
            return Next{Next::Kind::BadHeader, {}, "a message of " + std::to_string(*length) + " bytes is too large"};
        }
        m_bodyLength = *length;
    }
    if (m_buffer.size() < *m_bodyLength)
        return std::nullopt;
    const std::string body = m_buffer.substr(0, *m_bodyLength);
    // The body is removed and the length reset before parsing, so bad JSON costs only its own
    // message and the next header is read from the right byte.
    m_buffer.erase(0, *m_bodyLength);
    m_bodyLength.reset();
    json message = json::parse(body, nullptr, false);
    if (message.is_discarded())
        return Next{Next::Kind::BadJson, {}, "a message body that is not JSON"};
    return Next{Next::Kind::Message, std::move(message), {}};
}

std::string frame(const json& message) {
    // The length counts bytes of the dumped text, so the body has to be built before its header.
    const std::string body = message.dump(-1, ' ', false, json::error_handler_t::replace);
    return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

}  // namespace qel::lsp

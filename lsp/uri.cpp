// SPDX-License-Identifier: GPL-3.0-or-later
#include "lsp/uri.h"

#include <cctype>
#include <charconv>

namespace qel::lsp {
namespace {

// Converts between "file:" URIs and paths, byte by byte and without asking the disk whether a file
// exists. Decoding checks scheme and host, cuts off query and fragment, then undoes the escapes;
// any part that does not fit gives no path at all. Encoding escapes every byte outside the set
// tested here, which includes "/" so that folders stay readable.
bool isUnreserved(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~' || c == '/';
}

}  // namespace

std::optional<std::string> pathOfUri(std::string_view uri) {
    constexpr std::string_view scheme = "file://";
    if (uri.size() < scheme.size())
        return std::nullopt;
    for (std::size_t i = 0; i < scheme.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(uri[i])) != scheme[i])
            return std::nullopt;
    std::string_view rest = uri.substr(scheme.size());
    const std::size_t slash = rest.find('/');
    if (slash == std::string_view::npos)
        return std::nullopt;
    const std::string_view host = rest.substr(0, slash);
    if (!host.empty() && host != "localhost")
        return std::nullopt;
    rest = rest.substr(slash);
    // Cut before decoding, so that an escaped "%3F" still becomes a question mark in the path.
    rest = rest.substr(0, rest.find_first_of("?#"));
    std::string path;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] != '%') {
            path += rest[i];
            continue;
        }
        unsigned byte = 0;
        const char* digits = rest.data() + i + 1;
        // Both digits are tested first, because from_chars would accept "4g" as the single digit
        // 4.
        const bool two = i + 2 < rest.size() && std::isxdigit(static_cast<unsigned char>(digits[0])) &&
                         std::isxdigit(static_cast<unsigned char>(digits[1]));
        // "%00" is refused too, as a zero byte would end the path early in system calls.
        if (!two || std::from_chars(digits, digits + 2, byte, 16).ptr != digits + 2 || byte == 0)
            return std::nullopt;
        path += static_cast<char>(byte);
        i += 2;
    }
    return path;
}

std::string uriOfPath(std::string_view path) {
    constexpr char kHex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        if (isUnreserved(byte)) {
            uri += c;
        } else {
            uri += '%';
            // The high half comes first: a space, 0x20, becomes "%20".
            uri += kHex[byte >> 4];
            uri += kHex[byte & 0xF];
        }
    }
    return uri;
}

}  // namespace qel::lsp

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// "file:" URIs, as the protocol names documents, and the paths they stand for.

#include <optional>
#include <string>
#include <string_view>

namespace qel::lsp {

// The path of a "file:" URI with its percent escapes undone; nullopt for
// other schemes, for a host other than "localhost", and for escapes that
// are not two hex digits.
std::optional<std::string> pathOfUri(std::string_view uri);

// The "file:" URI of an absolute path; bytes other than letters, digits,
// "-._~" and "/" are percent-escaped.
std::string uriOfPath(std::string_view path);

}  // namespace qel::lsp

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Byte-building helpers shared by the workspace file tests.

#include <cstdint>
#include <initializer_list>
#include <string>

namespace workspace_test {

inline std::string bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values)
        out += char(std::uint8_t(v));
    return out;
}

inline std::string le16(unsigned v) { return bytes({int(v & 0xFF), int((v >> 8) & 0xFF)}); }
inline std::string le32(std::uint32_t v) { return le16(v & 0xFFFF) + le16(v >> 16); }

// The file of a new workspace saved at once.
inline std::string newWorkspaceFile() {
    return bytes({0xFF, 0xFF, 0x00, 0x00, 0x07, 0x00}) + "CObList" + bytes({0x03, 0x00}) +
           bytes({0xFF, 0xFF, 0x01, 0x00, 0x0C, 0x00}) + "CProjectFile" + bytes({0x01, 0x00, 0x00, 0x00, 0x07}) +
           "Project" + bytes({0x00}) + bytes({0x03, 0x80, 0x04, 0x00, 0x00, 0x00, 0x09}) + "Libraries" + bytes({0x00}) +
           bytes({0x03, 0x80, 0x06, 0x00, 0x00, 0x00, 0x0C}) + "Descriptions" + bytes({0x00});
}

// The list header for `count` entries, then the first entry's class.
inline std::string listHeader(unsigned count) {
    return bytes({0xFF, 0xFF, 0x00, 0x00, 0x07, 0x00}) + "CObList" + le16(count);
}
inline std::string entryClass() { return bytes({0xFF, 0xFF, 0x01, 0x00, 0x0C, 0x00}) + "CProjectFile"; }

}  // namespace workspace_test

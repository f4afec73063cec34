// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The ".qel" workspace file: the entry list archived as one object list.
//
// Layout (all numbers little-endian, no header or trailer):
//   FF FF, schema 0 (2 bytes), name length 7 (2 bytes), "CObList";
//   entry count in 2 bytes, or FF FF and the count in 4 bytes from 65535 on;
//   per entry a class tag (the first entry a full description of
//   "CProjectFile" with schema 1, every later one the reference 03 80), then
//   the kind (4 bytes, signed), the label and the path as strings.
// A workspace without a list is written as the null object 00 00; a file of
// zero length reads as one too.
//
// Definitions typed into the workspace's evaluation line follow the list
// when there are any: the string "QelEvalDefinitions", their count in 4
// bytes, then each as a string.  A reader that knows only the list stops
// before them; a workspace without them is the list alone.
//
// Strings are 8-bit: a length prefix (1 byte up to 254; FF and 2 bytes up to
// 65533; FF FF FF and 4 bytes beyond), then the bytes.  The reader also takes
// the wide form, FF FE FF followed by a second prefix and UTF-16LE units,
// and turns it into UTF-8; the writer never writes it.
//
// Pure functions on byte buffers: no file access, no Qt.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace qel::workspace {

// One entry as the file holds it: kind, label and path, the strings as bytes.
struct EntryRecord {
    std::int32_t kind = 0;
    std::string name;
    std::string path;

    friend bool operator==(const EntryRecord&, const EntryRecord&) = default;
};

struct WorkspaceData {
    // False for the null object (and for a zero-length file): no list at all,
    // which is not the same as a list without entries.
    bool hasList = true;
    std::vector<EntryRecord> entries;
    // "define _name = term" lines, in the order they were typed.
    std::vector<std::string> definitions = {};

    friend bool operator==(const WorkspaceData&, const WorkspaceData&) = default;
};

// Thrown by readWorkspace for every kind of malformed content: wrong class,
// wrong schema, class name too long, a count or length beyond the end of the
// data, an object reference where an entry belongs.
class FormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads a whole workspace file.  Never reads past the end of `bytes` and
// never allocates more than the data could hold.  Bytes after the list are
// ignored unless they are the definitions.
WorkspaceData readWorkspace(std::string_view bytes);

// The exact bytes of the file for `data`.
std::string writeWorkspace(const WorkspaceData& data);

}  // namespace qel::workspace

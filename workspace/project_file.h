// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One entry of a workspace: a kind, the label shown in the tree and a file
// path.  The entry list is flat; its order alone makes the tree.

#include <QString>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Entry kinds.  A file's kind is its category's kind plus one; the category
// the user picked decides it, never the file's extension.  Kinds read from a
// file are kept as they are, so a kind is a plain number and may be outside
// this table.
namespace EntryKind {
inline constexpr std::int32_t Root = 1;
inline constexpr std::int32_t Category = 2;
inline constexpr std::int32_t Program = 3;
inline constexpr std::int32_t LibraryCategory = 4;
inline constexpr std::int32_t LibraryFile = 5;
inline constexpr std::int32_t DescriptionCategory = 6;
inline constexpr std::int32_t DescriptionFile = 7;
inline constexpr std::int32_t InputCategory = 8;
inline constexpr std::int32_t InputFile = 9;
inline constexpr std::int32_t TranslationCategory = 10;
inline constexpr std::int32_t TranslationFile = 11;
inline constexpr std::int32_t OutputCategory = 12;
inline constexpr std::int32_t RunOutputFile = 13;
// Test files (".lct") stand under the root beside the libraries and the
// descriptions.
inline constexpr std::int32_t TestCategory = 14;  // NOLINT(readability-identifier-naming): as the kinds above
inline constexpr std::int32_t TestFile = 15;      // NOLINT(readability-identifier-naming)

// Kinds that hold files: 2, 4, 6, 8, 10, 12, 14 (the root and program groups
// hold categories, not files).
constexpr bool isCategory(std::int32_t kind) { return kind >= 2 && kind <= 14 && kind % 2 == 0; }
// Kinds 5, 7, 9, 11, 13, 15.
constexpr bool isFile(std::int32_t kind) { return kind >= 5 && kind <= 15 && kind % 2 == 1; }
}  // namespace EntryKind

class CProjectFile final {
public:
    // The blank entry that a reader fills in: kind 0, label "Def Cons".
    CProjectFile();
    CProjectFile(const QString& name, const QString& path, std::int32_t kind);
    // From the bytes of a workspace file, kept exactly so that an unchanged
    // entry is written back byte for byte.
    static std::unique_ptr<CProjectFile> fromBytes(std::int32_t kind, std::string name, std::string path);

    QString GetName() const;
    QString GetPath() const;
    std::int32_t GetKind() const { return m_nKind; }
    void SetName(const QString& name);

    // The label and path as 8-bit text (UTF-8 for what this program writes).
    const std::string& GetNameBytes() const { return m_strName; }
    const std::string& GetPathBytes() const { return m_strPath; }

    // A relative path read from a workspace file is made absolute against
    // the workspace's folder, so that a workspace moved together with its
    // files keeps working.  The path as the file held it is kept for
    // writing the workspace back into that same folder.
    void ResolveAgainst(const QString& folder);
    // The path as the workspace file held it before ResolveAgainst changed
    // it; empty when it did not.
    const std::string& GetStoredPath() const { return m_strStoredPath; }

private:
    std::string m_strPath;
    std::string m_strName;
    std::int32_t m_nKind = 0;
    std::string m_strStoredPath;
};

using CProjectFileList = std::vector<std::unique_ptr<CProjectFile>>;

// Text of a label or path read from a file: UTF-8 when it is valid UTF-8,
// else each byte as the character of that number, so that labels written
// with an older 8-bit code page still show.
QString decodeEightBit(const std::string& bytes);

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where the programs find each other, the standard library, the language
// guide and the examples.  Everything is found from the running program's own
// file, never from a path compiled in, so an installed program reads only
// what was installed with it:
//
// - a build tree: the build writes a file beside the programs that names the
//   source tree, whose lib/, docs/ and samples/ are used;
// - an installation under a prefix: PREFIX/bin/qel and vrk,
//   PREFIX/libexec/qelwright/qel-window, the library in
//   PREFIX/share/qelwright/lib, the guide and the examples in
//   PREFIX/share/doc/qelwright (the folders as the build was configured);
// - a folder of its own (the distributable folder and what setup installs
//   from it): the programs side by side with lib/, samples/ and the guide.

#include <filesystem>
#include <string_view>

namespace qel::layout {

// The file beside the programs of a build tree; its first line is the source
// tree's folder.
inline constexpr const char* kBuildTreeMark = "qelwright-build-tree.txt";

struct InstallLayout {
    enum class Kind { BuildTree, Prefix, Folder };
    Kind kind = Kind::Folder;
    std::filesystem::path programs;        // qel, vrk
    std::filesystem::path windowPrograms;  // qel-window
    std::filesystem::path library;         // the standard library's .lcl files
    std::filesystem::path guide;           // language.md
    std::filesystem::path examples;        // the example programs
};

// The layout of programs that lie in `programFolder`.
InstallLayout layoutFor(const std::filesystem::path& programFolder);

// The folder of the running program's file, resolved through links.
std::filesystem::path runningProgramFolder();

// The layout of the running program, found once.
const InstallLayout& current();

}  // namespace qel::layout

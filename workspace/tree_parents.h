// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How the flat entry list becomes a tree.  Walking the list in order, the
// tree remembers the last root, the last category (kinds 2, 4, 6, 14), the
// last program group and the last program-level category (kinds 8, 10, 12);
// each entry hangs under the remembered item its kind calls for:
//
//   kind 1             top level              picture root     remembered as root
//   kinds 2, 4, 6, 14  root                   closed folder    current category
//   kind 3             root                   closed folder    current program group
//   kinds 5, 7, 15     category               file
//   kinds 8, 10, 12    program group          closed folder    program-level category
//   kinds 9, 11, 13    program-level category file
//
// Other kinds get no item.  Lists built by the program always have the parent
// before its children; a list from elsewhere may not, and an entry whose
// parent has not occurred yet goes to the top level, where the user can still
// see and remove it, and is remembered like any other.

#include "workspace/project_file.h"

#include <cstdint>
#include <span>
#include <vector>

namespace qel::workspace {

// Pictures of the tree's image list, in list order.
enum class TreePicture { Root = 0, FolderClosed = 1, FolderOpen = 2, File = 3, Definition = 4 };

struct TreePlacement {
    static constexpr int kTopLevel = -1;  // an item without parent
    static constexpr int kNoItem = -2;    // the entry gets no item

    int parent = kNoItem;  // index into the list, kTopLevel or kNoItem
    TreePicture picture = TreePicture::FolderClosed;

    friend bool operator==(const TreePlacement&, const TreePlacement&) = default;
};

// One placement per entry kind, in list order.  A parent index always points
// to an earlier entry that itself has an item.
std::vector<TreePlacement> placeTreeItems(std::span<const std::int32_t> kinds);
// The same for the entries of a workspace's list.
std::vector<TreePlacement> placeTreeItems(const CProjectFileList& list);

}  // namespace qel::workspace

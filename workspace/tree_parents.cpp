// SPDX-License-Identifier: GPL-3.0-or-later
#include "workspace/tree_parents.h"

namespace qel::workspace {
namespace {

// Each field is an index into the list, or kTopLevel until such an entry has occurred. A new root
// or program group does not reset the other fields, so a child follows the latest entry of its
// parent's sort, even one from before that root or group.
struct Remembered {
    int root = TreePlacement::kTopLevel;
    int category = TreePlacement::kTopLevel;
    int programGroup = TreePlacement::kTopLevel;
    int programCategory = TreePlacement::kTopLevel;
};

}  // namespace

// Kinds 1, 3, 8, 9, 4, 5 give the parents top level, 0, 1, 2, 0, 4: the file of kind 9 hangs under
// the program's category and the one of kind 5 under the root's.
std::vector<TreePlacement> placeTreeItems(std::span<const std::int32_t> kinds) {
    std::vector<TreePlacement> placements;
    placements.reserve(kinds.size());
    Remembered last;  // a missing parent is the top level
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        const int index = int(i);
        TreePlacement p;
        switch (kinds[i]) {
        case EntryKind::Root:
            p = {TreePlacement::kTopLevel, TreePicture::Root};
            last.root = index;
            break;
        case EntryKind::Category:
        case EntryKind::LibraryCategory:
        case EntryKind::DescriptionCategory:
        case EntryKind::TestCategory:
            p = {last.root, TreePicture::FolderClosed};
            last.category = index;
            break;
        case EntryKind::Program:
            p = {last.root, TreePicture::FolderClosed};
            last.programGroup = index;
            break;
        case EntryKind::LibraryFile:
        case EntryKind::DescriptionFile:
        case EntryKind::TestFile: p = {last.category, TreePicture::File}; break;
        case EntryKind::InputCategory:
        case EntryKind::TranslationCategory:
        case EntryKind::OutputCategory:
            p = {last.programGroup, TreePicture::FolderClosed};
            last.programCategory = index;
            break;
        case EntryKind::InputFile:
        case EntryKind::TranslationFile:
        case EntryKind::RunOutputFile: p = {last.programCategory, TreePicture::File}; break;
        // An unknown kind still gets a placement, which keeps the result aligned with the list by
        // index. It is not remembered, so it never becomes a parent.
        default: p = {TreePlacement::kNoItem, TreePicture::File}; break;
        }
        placements.push_back(p);
    }
    return placements;
}

std::vector<TreePlacement> placeTreeItems(const CProjectFileList& list) {
    std::vector<std::int32_t> kinds;
    kinds.reserve(list.size());
    for (const auto& entry : list)
        kinds.push_back(entry->GetKind());
    return placeTreeItems(kinds);
}

}  // namespace qel::workspace

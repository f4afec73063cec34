// SPDX-License-Identifier: GPL-3.0-or-later
#include "workspace/tree_parents.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using qel::workspace::placeTreeItems;
using qel::workspace::TreePicture;
using qel::workspace::TreePlacement;

namespace {

// Checks how a flat list of entry kinds becomes a tree: `placeTreeItems` gives each kind a parent,
// as a position in the same list, and a picture. Two tables compare whole results, one for parents
// that come first and one for parents that come late or not at all. A longer generated list then
// checks the parent links alone.
constexpr int top = TreePlacement::kTopLevel;
constexpr int none = TreePlacement::kNoItem;
constexpr TreePicture root = TreePicture::Root;
constexpr TreePicture folder = TreePicture::FolderClosed;
constexpr TreePicture file = TreePicture::File;

// `expected[i]` is the placement of `kinds[i]`, and parents count from 0 in that list: for {1, 2,
// 5, 7} the last two have parent 1, the position of the 2.
struct Case {
    const char* what;
    std::vector<std::int32_t> kinds;
    std::vector<TreePlacement> expected;
};

TEST(TreeParents, ListOrderBecomesTheTree) {
    const Case cases[] = {
        {"new workspace", {1, 4, 6, 14}, {{top, root}, {0, folder}, {0, folder}, {0, folder}}},
        {"two program groups, libraries and descriptions with files",
         {1, 3, 8, 9, 10, 11, 12, 13, 3, 8, 9, 9, 10, 12, 4, 5, 5, 6, 7},
         {{top, root},
          {0, folder},
          {1, folder},
          {2, file},
          {1, folder},
          {4, file},
          {1, folder},
          {6, file},
          {0, folder},
          {8, folder},
          {9, file},
          {9, file},
          {8, folder},
          {8, folder},
          {0, folder},
          {14, file},
          {14, file},
          {0, folder},
          {17, file}}},
        {"tests with files after the descriptions",
         {1, 4, 6, 7, 14, 15, 15},
         {{top, root}, {0, folder}, {0, folder}, {2, file}, {0, folder}, {4, file}, {4, file}}},
        {"a plain category holds library and description files",
         {1, 2, 5, 7},
         {{top, root}, {0, folder}, {1, file}, {1, file}}},
        // The remembered items are only replaced, never reset: a file after a
        // new group but before its categories joins the older group's last
        // category.
        {"remembered items carry over",
         {1, 3, 12, 3, 13},
         {{top, root}, {0, folder}, {1, folder}, {0, folder}, {2, file}}},
        {"kinds outside the table get no item",
         {1, 0, 16, -3, 4},
         {{top, root}, {none, file}, {none, file}, {none, file}, {0, folder}}},
        {"a second root takes over", {1, 1, 4}, {{top, root}, {top, root}, {1, folder}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(placeTreeItems(c.kinds), c.expected) << c.what;
}

// A late parent does not collect earlier entries: in {1, 5, 4, 5} the first 5 stays at the top
// level, and only the second gets parent 2.
TEST(TreeParents, EntryWhoseParentHasNotOccurredGoesToTheTopLevel) {
    const Case cases[] = {
        {"file before any category", {1, 5, 4, 5}, {{top, root}, {top, file}, {0, folder}, {2, file}}},
        {"program category before any program group",
         {1, 8, 9, 3},
         {{top, root}, {top, folder}, {1, file}, {0, folder}}},
        {"program file before any program category", {1, 3, 11}, {{top, root}, {0, folder}, {top, file}}},
        {"everything before the root",
         {4, 5, 3, 8, 1, 6},
         {{top, folder}, {0, file}, {top, folder}, {2, folder}, {top, root}, {4, folder}}},
        {"no root at all", {6, 7}, {{top, folder}, {0, file}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(placeTreeItems(c.kinds), c.expected) << c.what;
}

TEST(TreeParents, ParentsAlwaysPointBackToEntriesWithItems) {
    std::vector<std::int32_t> kinds;
    // 7919 % 16 is 15, so after a first -1 the kinds run down from 14 to -1 again and again. Files
    // thus come before their categories in each run, and -1 and 0 get no item.
    for (int i = 0; i < 400; ++i)
        kinds.push_back(std::int32_t((i * 7919) % 16) - 1);
    const std::vector<TreePlacement> placements = placeTreeItems(kinds);
    ASSERT_EQ(placements.size(), kinds.size());
    for (std::size_t i = 0; i < placements.size(); ++i) {
        const int parent = placements[i].parent;
        // Negative parents are no list positions. The others must lie before their child, or
        // building the tree in list order would need an item that does not exist yet.
        if (parent >= 0) {
            EXPECT_LT(parent, int(i));
            EXPECT_NE(placements[std::size_t(parent)].parent, none);
        }
    }
}

}  // namespace

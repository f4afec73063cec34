// SPDX-License-Identifier: GPL-3.0-or-later
#include "workspace/test_group.h"

#include <QString>
#include <algorithm>

namespace qel::workspace {

// Adds the test category at most once, leaving a list without a root unchanged, and tells a writer
// when that category is empty.
void addTestGroup(CProjectFileList& list) {
    auto has = [&list](std::int32_t kind) {
        return std::any_of(list.begin(), list.end(), [kind](const auto& e) { return e->GetKind() == kind; });
    };
    if (has(EntryKind::Root) && !has(EntryKind::TestCategory))
        list.push_back(std::make_unique<CProjectFile>(QStringLiteral("Tests"), QString(), EntryKind::TestCategory));
}

bool isUnstoredTestGroup(const CProjectFileList& list, std::size_t index) {
    // Looks only at the next entry: kinds 14, 15 give false; 14 last, or 14, 4, give true.
    return index < list.size() && list[index]->GetKind() == EntryKind::TestCategory &&
           (index + 1 == list.size() || list[index + 1]->GetKind() != EntryKind::TestFile);
}

}  // namespace qel::workspace

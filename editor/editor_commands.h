// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The command numbers the editor handles, under the editor's own short names.

#include "resources/resource_ids.h"

namespace qel::editor_commands {

inline constexpr int Save = res::ID_EDITOR_SAVE;
inline constexpr int Print = res::ID_PRINT;
inline constexpr int PrintPreview = res::ID_PRINT_PREVIEW;
inline constexpr int Delete = res::ID_EDIT_DELETE;
inline constexpr int Copy = res::ID_EDIT_COPY;
inline constexpr int Cut = res::ID_EDIT_CUT;
inline constexpr int Find = res::ID_EDIT_FIND;
inline constexpr int Paste = res::ID_EDIT_PASTE;
inline constexpr int FindNext = res::ID_EDIT_FIND_NEXT;
inline constexpr int Replace = res::ID_EDIT_REPLACE;
inline constexpr int SelectAll = res::ID_EDIT_SELECT_ALL;
inline constexpr int Undo = res::ID_EDIT_UNDO;

}  // namespace qel::editor_commands

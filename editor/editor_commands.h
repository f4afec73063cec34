#pragma once
// The command numbers the editor handles.  They are the environment's
// resource numbers; the editor keeps its own copy so that it builds on its own.

namespace qel::editor_commands {

inline constexpr int Save = 32775;
inline constexpr int Print = 57607;
inline constexpr int PrintPreview = 57609;
inline constexpr int Delete = 57632;
inline constexpr int Copy = 57634;
inline constexpr int Cut = 57635;
inline constexpr int Find = 57636;
inline constexpr int Paste = 57637;
inline constexpr int FindNext = 57640;
inline constexpr int Replace = 57641;
inline constexpr int SelectAll = 57642;
inline constexpr int Undo = 57643;

}  // namespace qel::editor_commands

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The engine's fast paths (shortcuts that change no count and no text) can be
// compiled out with QEL_ENGINE_PLAIN.  The plain build is the reference that
// the workload check holds the fast build to.

namespace qel::engine {

#ifdef QEL_ENGINE_PLAIN
inline constexpr bool kFastPaths = false;
#else
inline constexpr bool kFastPaths = true;
#endif

}  // namespace qel::engine

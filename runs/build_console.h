// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The console as compiler runners and interpreter runs see it: the engine's
// writer interface plus Clear, callable from any thread, and harmless after
// the console window is gone (writes are then dropped).

#include "engine/run_host.h"

#include <memory>

namespace qel {

class BuildConsole : public RunConsole {
public:
    virtual void clear() = 0;
};

class ConsoleRef;
// The console behind a console window's thread-safe handle.
std::shared_ptr<BuildConsole> makeBuildConsole(const ConsoleRef& console);

}  // namespace qel

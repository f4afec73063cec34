// SPDX-License-Identifier: GPL-3.0-or-later
#include "runs/build_console.h"

#include "console/console_channel.h"

namespace qel {

namespace {

// Adapts a ConsoleRef to the BuildConsole interface, so that runners write through a shared
// pointer without knowing the handle's type. Calls are passed straight on to the stored handle,
// and makeBuildConsole creates a new adapter each time it is called.
class HandleConsole final : public BuildConsole {
public:
    explicit HandleConsole(ConsoleRef console) : m_console(std::move(console)) {}
    int consolePrintf(std::string_view text) override { return m_console.consolePrintf(text); }
    int writeString(std::string_view text) override { return m_console.writeString(text); }
    void openOutputFile(const std::string& path) override { m_console.openOutputFile(path); }
    void closeOutputFile() override { m_console.closeOutputFile(); }
    void clear() override { m_console.Clear(); }

private:
    ConsoleRef m_console;
};

}  // namespace

std::shared_ptr<BuildConsole> makeBuildConsole(const ConsoleRef& console) {
    // The adapter takes its own copy of the handle, so the caller's one may go first.
    return std::make_shared<HandleConsole>(console);
}

}  // namespace qel

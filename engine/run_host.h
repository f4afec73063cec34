#pragma once
// What a run of the interpreter needs from the world around it.  The engine does
// no I/O of its own beyond reading the compiled file: the host supplies the
// console, the message boxes, the settings, the wait cursor, the run indicator
// and the workspace's end-of-run notice.  The command-line mode, the windows and
// the tests each provide their own host.

#include "core/run_console.h"
#include "core/settings_table.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace qel {

enum class BoxKind {
    Application,  // the application's standard message box (load errors)
    RunFailure,   // system-modal error box captioned "QEL"
};

class RunHost {
public:
    virtual ~RunHost() = default;
    // The console of the run's workspace; nullptr when there is none (or it is
    // gone), in which case writes are dropped.
    virtual RunConsole* console() = 0;
    // Reads a setting from the store at the moment of use.
    virtual std::int32_t readInt(const settings::Key& key) = 0;
    virtual void messageBox(std::string_view text, BoxKind kind) = 0;
    // 1 begins one level of wait cursor, -1 ends one.
    virtual void waitCursor(int code) = 0;
    virtual void runIndicatorStart() = 0;
    virtual void runIndicatorStop() = 0;
    // The document's RunEnded; a host without a document does nothing.
    virtual void runEnded() = 0;
};

}  // namespace qel

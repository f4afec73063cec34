// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a run of the interpreter needs from the world around it.  The engine does
// no I/O of its own beyond reading the compiled file: the host supplies the
// console (the run's options come with the run, see RunOptions), and hears of the run's start, failures and end,
// and, when it asks, of every pass and beta reduction.  The command-line mode,
// the windows and the tests each provide their own host.

#include "core/run_console.h"
#include "core/settings_table.h"
#include "engine/run_events.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace qel {

enum class BoxKind {
    Application,  // the application's standard message box (load errors)
    RunFailure,   // system-modal error box captioned "QEL"
};

// How a run ended.
enum class RunOutcome {
    NotRun,     // empty path or the program could not be loaded
    Finished,   // the run ended below its limits
    BrokenOff,  // step limit, stop command, object budget or stack depth
    Failed,     // a failure ended the run
};

// What went wrong; each kind comes with the message the user is shown.
enum class Failure {
    Load,               // the compiled file could not be loaded
    IllegalEvaluation,  // a node that is no term was evaluated
    OutOfMemory,        // memory ran out during the run
    CopyFailure,        // memory ran out while a term was copied
    LibraryError,       // a standard-library exception
    Unsupported,        // anything else
    CleanUp,            // the run's clean-up failed
};

// Load errors and illegal evaluations go to the application's box; the
// failures of a running program to the system-modal one.
constexpr BoxKind boxKindOf(Failure kind) {
    return kind == Failure::Load || kind == Failure::IllegalEvaluation ? BoxKind::Application : BoxKind::RunFailure;
}

// The world of one run, as events and a few questions.  Every member has a
// default that does nothing (or answers the setting's default), so a host
// overrides only what it cares about, as a small embedded interpreter's host
// fills in only the callbacks it needs.  The events come in this order:
// runStarted (not when the load fails), the passes and reductions (only while
// observesReduction is true), runEnded exactly once; failure at any point.
class RunHost : public engine::ReductionEvents {
public:
    ~RunHost() override = default;
    // Where the run's text goes; nullptr drops it.
    virtual RunConsole* console() { return nullptr; }
    // Reduction is about to begin: the time for the wait cursor and the run
    // indicator.
    virtual void runStarted() {}
    // A failure the user must be told of; boxKindOf says how.
    virtual void failure(Failure /*kind*/, std::string_view /*message*/) {}
    // The run is over and cleaned up (also after a load that did not
    // succeed, with RunOutcome::NotRun).
    virtual void runEnded(RunOutcome /*how*/) {}
    // True makes the run report its passes and beta reductions
    // (engine::ReductionEvents); asked once, as reduction begins.
    virtual bool observesReduction() { return false; }
};

}  // namespace qel

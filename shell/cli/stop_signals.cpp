// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/cli/stop_signals.h"

#include "engine/interpreter.h"

#include <atomic>
#include <cstdio>
#include <cstring>

namespace qel {
namespace {

std::atomic<CInterpreter*> s_run{nullptr};
volatile std::sig_atomic_t s_requested = 0;

static_assert(std::atomic<CInterpreter*>::is_always_lock_free);
static_assert(std::atomic<std::int32_t>::is_always_lock_free);

void stop(CInterpreter& run) { run.requestStop(); }

void setDefault(int signal) {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
}

// The pending output file's paths, for the handler of the second signal.
char s_temporary[4096];
char s_target[4096];
volatile std::sig_atomic_t s_pending = 0;

// The second signal: rename (safe in a handler) puts the partial output in
// place, then the signal ends the program as it would have.
extern "C" void onSecondSignal(int signal) {
    if (s_pending)
        ::rename(s_temporary, s_target);
    setDefault(SIGINT);
    setDefault(SIGTERM);
    std::raise(signal);
}

void install(int signal, void (*handler)(int), struct sigaction& old);

// Only lock-free atomics and sigaction here: both are safe in a handler.
extern "C" void onStopSignal(int) {
    s_requested = 1;
    struct sigaction ignored {};
    install(SIGINT, onSecondSignal, ignored);
    install(SIGTERM, onSecondSignal, ignored);
    if (CInterpreter* run = s_run.load())
        stop(*run);
}

void install(int signal, void (*handler)(int), struct sigaction& old) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;  // writes to standard output go on undisturbed
    sigaction(signal, &action, &old);
}

}  // namespace

StopSignals::StopSignals() {
    s_requested = 0;  // a prompt makes one for each run
    install(SIGINT, onStopSignal, m_oldInt);
    install(SIGTERM, onStopSignal, m_oldTerm);
    install(SIGPIPE, SIG_IGN, m_oldPipe);
}

StopSignals::~StopSignals() {
    s_run.store(nullptr);
    sigaction(SIGINT, &m_oldInt, nullptr);
    sigaction(SIGTERM, &m_oldTerm, nullptr);
    sigaction(SIGPIPE, &m_oldPipe, nullptr);
}

void StopSignals::attach(CInterpreter* run) {
    s_run.store(run);
    if (run && s_requested)
        stop(*run);
}

bool StopSignals::requested() { return s_requested != 0; }

void StopSignals::setPendingOutput(const std::string& temporary, const std::string& target) {
    s_pending = 0;
    if (temporary.empty() || temporary.size() >= sizeof s_temporary || target.size() >= sizeof s_target)
        return;
    std::memcpy(s_temporary, temporary.c_str(), temporary.size() + 1);
    std::memcpy(s_target, target.c_str(), target.size() + 1);
    s_pending = 1;
}

}  // namespace qel

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One console's text store behind its lock, and the handle through which
// every thread writes to it.
//
// The console window owns a ConsoleChannel through a shared_ptr and hands out
// ConsoleRef values.  A ConsoleRef keeps the channel alive, never the window:
// when the window is destroyed it detaches the channel, and every later write
// through any ConsoleRef is dropped.  So a thread that may outlive the window
// (an interpreter run, a compiler runner) keeps a ConsoleRef, never a pointer
// to the window.

#include "console/console_text.h"
#include "core/run_console.h"

#include <cstdarg>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace qel {

class ConsoleChannel {
public:
    explicit ConsoleChannel(std::uint32_t capacity = ConsoleText::kMinimumCapacity);

    // The console's operations, each under the lock.  While detached, writes
    // return 0 as for a workspace without a console.
    int WriteString(std::string_view text);
    int ConsolePrintf(std::string_view text);
    void Clear();
    void OpenOutputFile(const std::string& path);
    void CloseOutputFile();
    std::string TakeOutputFileError();

    // Runs f(ConsoleText&) under the lock; for the window's painting,
    // scrolling and keys, and for tests.
    template <class F>
    decltype(auto) WithText(F&& f) {
        std::lock_guard lock(mutex);
        return f(text);
    }

    // Called under the lock after every change that may need a repaint, on
    // the writing thread.  It must be quick and must not call back into the
    // channel; the window only posts itself a refresh from it.
    void SetChangeListener(std::function<void()> listener);

    // The window is gone: output is dropped from now on, the output file is
    // closed and the listener is never called again (also not by a write
    // already waiting for the lock).
    void Detach();
    bool IsDetached() const;

private:
    void Changed();

    mutable std::mutex mutex;
    ConsoleText text;
    std::function<void()> changeListener;
    bool detached = false;
};

// A copyable, thread-safe handle to a console: the one way from the engine's
// console interface to the console's text store, for every writer (the
// interpreter, the compiler driver, the workspace and its editor).  An empty
// ConsoleRef stands for a workspace without a console: writes are dropped and
// return 0.
class ConsoleRef final : public RunConsole {
public:
    ConsoleRef() = default;
    explicit ConsoleRef(std::shared_ptr<ConsoleChannel> channel) : channel(std::move(channel)) {}

    int WriteString(std::string_view text);
    // printf-style: -1 and nothing written when the formatted text has the
    // console's capacity or more characters, else the formatted length
    // (0 when the console is gone).
    int ConsolePrintf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    int VConsolePrintf(const char* format, std::va_list args) __attribute__((format(printf, 2, 0)));
    void Clear();
    void OpenOutputFile(const std::string& path);
    void CloseOutputFile();

    // True while the console window exists.
    bool IsAlive() const { return channel && !channel->IsDetached(); }
    const std::shared_ptr<ConsoleChannel>& Channel() const { return channel; }

    int consolePrintf(std::string_view text) override;
    int writeString(std::string_view text) override { return WriteString(text); }
    void openOutputFile(const std::string& path) override { OpenOutputFile(path); }
    void closeOutputFile() override { CloseOutputFile(); }
    std::string takeOutputFileError() override { return channel ? channel->TakeOutputFileError() : std::string(); }
    void clear() override { Clear(); }

private:
    std::shared_ptr<ConsoleChannel> channel;
};

}  // namespace qel

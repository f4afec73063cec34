// SPDX-License-Identifier: GPL-3.0-or-later
#include "console/console_channel.h"

#include <cstdarg>
#include <cstdio>

namespace qel {

// Puts one mutex around a console's text. A ConsoleRef forwards each call to the shared channel,
// which takes the lock, drops the write if detached, changes the text and then runs the listener
// through Changed() with the lock still held. Nothing here sets detached back to false, so
// Detach() is final.
ConsoleChannel::ConsoleChannel(std::uint32_t capacity) : text(capacity) {}

int ConsoleChannel::WriteString(std::string_view s) {
    std::lock_guard lock(mutex);
    if (detached)
        return 0;
    const int result = text.WriteString(s);
    Changed();
    return result;
}

int ConsoleChannel::ConsolePrintf(std::string_view s) {
    std::lock_guard lock(mutex);
    if (detached)
        return 0;
    const int result = text.ConsolePrintf(s);
    Changed();
    return result;
}

void ConsoleChannel::Clear() {
    std::lock_guard lock(mutex);
    if (detached)
        return;
    text.Clear();
    Changed();
}

void ConsoleChannel::OpenOutputFile(const std::string& path) {
    std::lock_guard lock(mutex);
    if (!detached)
        text.OpenOutputFile(path);
}

void ConsoleChannel::CloseOutputFile() {
    std::lock_guard lock(mutex);
    text.CloseOutputFile();
}

std::string ConsoleChannel::TakeOutputFileError() {
    std::lock_guard lock(mutex);
    return text.TakeOutputFileError();
}

void ConsoleChannel::SetChangeListener(std::function<void()> listener) {
    std::lock_guard lock(mutex);
    if (!detached)
        changeListener = std::move(listener);
}

// Taking the lock waits for a running write and its listener to finish, so once this returns no
// listener is running. A write still waiting then finds detached set.
void ConsoleChannel::Detach() {
    std::lock_guard lock(mutex);
    detached = true;
    text.SetActive(false);
    text.CloseOutputFile();
    changeListener = nullptr;
}

bool ConsoleChannel::IsDetached() const {
    std::lock_guard lock(mutex);
    return detached;
}

// Expects the caller to hold the mutex, which is not recursive: a listener that wrote to the
// channel would deadlock.
void ConsoleChannel::Changed() {
    if (changeListener && text.HasPendingChange())
        changeListener();
}

int ConsoleRef::WriteString(std::string_view text) { return channel ? channel->WriteString(text) : 0; }

int ConsoleRef::consolePrintf(std::string_view text) { return channel ? channel->ConsolePrintf(text) : 0; }

int ConsoleRef::ConsolePrintf(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    const int result = VConsolePrintf(format, args);
    va_end(args);
    return result;
}

int ConsoleRef::VConsolePrintf(const char* format, std::va_list args) {
    // Also ensures a channel for the last call. If the window goes during formatting, the
    // channel's own test under the lock returns 0.
    if (!IsAlive())
        return 0;
    std::va_list again;
    // The measuring pass uses up args, so the second pass needs its own copy.
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, format, args);
    std::string formatted;
    if (length > 0) {
        formatted.resize(static_cast<std::size_t>(length));
        // The extra byte is the string's own terminator: for "%d" and 42, length is 2 and three
        // bytes are written.
        std::vsnprintf(formatted.data(), formatted.size() + 1, format, again);
    }
    va_end(again);
    if (length < 0)
        return -1;
    return channel->ConsolePrintf(formatted);
}

void ConsoleRef::Clear() {
    if (channel)
        channel->Clear();
}

void ConsoleRef::OpenOutputFile(const std::string& path) {
    if (channel)
        channel->OpenOutputFile(path);
}

void ConsoleRef::CloseOutputFile() {
    if (channel)
        channel->CloseOutputFile();
}

}  // namespace qel

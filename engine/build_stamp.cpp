// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/build_stamp.h"

#include <sys/stat.h>

#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <mutex>

namespace qel {

namespace {

constexpr const char* kFallbackStamp = "0.1b";
constexpr const char* kTerminateText = "term_func was called by terminate.";

std::mutex& boxMutex() {
    // Created at first use, so a callback can be set even during static initialisation.
    static std::mutex mutex;
    return mutex;
}

std::function<void(const std::string&)>& boxCallback() {
    static std::function<void(const std::string&)> callback;
    return callback;
}

}  // namespace

std::string buildStampOf(const std::string& path) {
    struct stat status {};
    if (path.empty() || ::stat(path.c_str(), &status) != 0)
        return kFallbackStamp;
    std::tm local{};
    if (!::localtime_r(&status.st_mtime, &local))
        return kFallbackStamp;
    // Five two-digit fields make ten characters; strftime returns 0 if the text does not fit,
    // which selects the fallback.
    char text[32];
    std::size_t length = std::strftime(text, sizeof text, "%y%m%d%H%M", &local);
    return length ? std::string(text, length) : std::string(kFallbackStamp);
}

std::string buildStampPath(std::string_view commandLine) {
    std::size_t last = commandLine.rfind('"');
    if (last == std::string_view::npos)
        return std::string(commandLine);
    // A line whose only quote is its first character gives an empty path; without this check `last
    // - 1` would wrap round to a huge length.
    if (last < 1)
        return {};
    return std::string(commandLine.substr(1, last - 1));
}

std::string buildStamp() {
    // The executable's own path; the process command line does not carry it
    // reliably here.
    char path[4096];
    // readlink writes no terminating zero, so the string is built from the returned length.
    ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return kFallbackStamp;
    return buildStampOf(std::string(path, static_cast<std::size_t>(length)));
}

void setTerminateBox(std::function<void(const std::string&)> showBox) {
    std::lock_guard lock(boxMutex());
    boxCallback() = std::move(showBox);
}

void terminateHandler() {
    std::fputs(kTerminateText, stdout);
    std::fputs("\n", stdout);
    std::fflush(stdout);
    std::function<void(const std::string&)> showBox;
    {
        // The callback is copied under the lock but called after its release, so it may call
        // setTerminateBox() without a deadlock.
        std::lock_guard lock(boxMutex());
        showBox = boxCallback();
    }
    if (showBox) {
        // An exception from the box must not leave the handler; swallowing it lets the process
        // reach its exit code.
        try {
            showBox(kTerminateText);
        } catch (...) {
        }
    }
    // _Exit runs no destructors and need not flush streams, hence the explicit flush above.
    std::_Exit(-1);
}

void installTerminateHandler() { std::set_terminate(&terminateHandler); }

}  // namespace qel

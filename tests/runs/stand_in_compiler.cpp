// SPDX-License-Identifier: GPL-3.0-or-later
// Stands in for vrk in the driver's tests.  What it does is chosen by the
// source file's name (its first argument): "lines.lcp" writes three lines,
// "burst.lcp" 1,500 bytes in one write, and so on.

#include <fcntl.h>
#include <unistd.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

// Goes straight to write, with no stdio buffer, so each call's bytes can reach the reader before
// the next pause. A write may take fewer bytes than asked, so the loop goes on from the first
// unwritten one; an error or a zero result ends the process with status 5.
void put(const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(1, text.data() + done, text.size() - done);
        if (n <= 0)
            std::exit(5);
        done += static_cast<std::size_t>(n);
    }
}

void pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Drops the folders, then keeps the leading lowercase letters: "/tmp/burst2.lcp" gives "burst". A
// name that starts with a digit or capital gives an empty string, which main answers as unknown.
std::string mode(const char* path) {
    std::string name = path;
    const auto slash = name.find_last_of('/');
    if (slash != std::string::npos)
        name = name.substr(slash + 1);
    std::size_t letters = 0;
    while (letters < name.size() && name[letters] >= 'a' && name[letters] <= 'z')
        ++letters;
    return name.substr(0, letters);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string what = argc > 1 ? mode(argv[1]) : "";
    if (what == "lines") {
        put("line one\n");
        put("line two\n");
        ::write(2, "line three on stderr\n", 21);
    } else if (what == "burst") {
        std::string text;
        for (int i = 0; text.size() < 1500; ++i)
            text += "burst line " + std::to_string(100 + i) + " ................................\n";
        put(text);
    } else if (what == "noeol") {
        put("Compiling --");
        pause(150);
        put("----");
        pause(150);
        put(" done");
    } else if (what == "silent") {
    } else if (what == "crash") {
        put("about to fail\n");
        std::abort();
    } else if (what == "args") {
        for (int i = 1; i < argc; ++i)
            put(std::string("[") + argv[i] + "]\n");
    } else if (what == "held") {
        // Runs until the test lets it end: until the other end of the FIFO
        // named after the source and ".release" has been opened and closed.
        put("started\n");
        const int release = ::open((std::string(argv[1]) + ".release").c_str(), O_RDONLY);
        char byte = 0;
        while (release >= 0 && ::read(release, &byte, 1) > 0) {
        }
    } else if (what == "slow") {
        put("started\n");
        pause(60000);
    } else {
        put("unknown\n");
        return 1;
    }
    return 0;
}

// SPDX-License-Identifier: GPL-3.0-or-later
// Peak resident memory of a vrk run per byte of its source, for sources of
// the shapes that cost the most nodes per byte: a long application chain
// ("x x x ..."), one lambda with very many binders, and a mixture with
// definitions, lambdas and parentheses.  Each compile runs as its own
// process; its peak comes from the kernel's accounting.
//
//   compiler_memory_bench [MEGABYTES]    default 20

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string chain(std::size_t bytes) {
    std::string s = "program";
    while (s.size() < bytes)
        s += " x";
    return s + "\n";
}

std::string binders(std::size_t bytes) {
    std::string s = "program ~";
    while (s.size() < bytes)
        s += "a ";
    return s + ".a\n";
}

std::string mixture(std::size_t bytes) {
    static const char* parts[] = {" x", " (~y.y x)", " _i", " (a b)", " (~u v.u)"};
    std::mt19937 random(1);
    std::string s = "define _i = ~x.x\nprogram x";
    while (s.size() < bytes)
        s += parts[random() % 5];
    return s + "\n";
}

// Peak resident bytes of one compile of `path`, or -1.
long long peakOf(const fs::path& path) {
    std::fflush(stdout);
    pid_t child = ::fork();
    if (child == 0) {
        std::freopen("/dev/null", "w", stdout);
        ::execl(VRK_EXECUTABLE, VRK_EXECUTABLE, "--no-warnings", path.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    struct rusage usage {};
    if (child < 0 || ::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return static_cast<long long>(usage.ru_maxrss) * 1024;
}

}  // namespace

int main(int argc, char** argv) {
    const std::size_t bytes = static_cast<std::size_t>(argc > 1 ? std::atof(argv[1]) : 20) * 1000 * 1000;
    const fs::path folder = fs::temp_directory_path() / ("compile_memory_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    struct Shape {
        const char* name;
        std::string (*make)(std::size_t);
    } shapes[] = {{"application chain", chain}, {"many binders", binders}, {"mixture", mixture}};
    bool within = true;
    std::printf("%-18s %12s %12s %14s\n", "source", "bytes", "peak bytes", "per source byte");
    for (const Shape& shape : shapes) {
        const fs::path source = folder / "source.lcp";
        const std::string text = shape.make(bytes);
        std::ofstream(source, std::ios::binary) << text;
        const long long peak = peakOf(source);
        const double ratio = peak < 0 ? -1 : double(peak) / double(text.size());
        std::printf("%-18s %12zu %12lld %14.1f\n", shape.name, text.size(), peak, ratio);
        within = within && peak >= 0 && ratio < 40;
    }
    fs::remove_all(folder);
    std::printf("%s\n",
                within ? "every shape under 40 bytes per source byte" : "OVER the target of 40 bytes per source byte");
    return within ? 0 : 1;
}

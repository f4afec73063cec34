// SPDX-License-Identifier: GPL-3.0-or-later
// Random and mutated workspace files: the reader either rejects them with its
// format error or returns data that writes and reads back the same.  Built
// with the address checker and given each input in a heap block of exactly
// its size, so any read past the end fails.  The largest single allocation is
// watched to catch sizes taken from a count the file cannot hold.

#include "core/workspace_file.h"

#include "workspace_bytes.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <random>

#include <gtest/gtest.h>

namespace {
std::atomic<std::size_t> s_largestAllocation{0};
}

void* operator new(std::size_t size) {
    std::size_t seen = s_largestAllocation.load();
    while (size > seen && !s_largestAllocation.compare_exchange_weak(seen, size)) {
    }
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

using namespace workspace_test;
using qel::workspace::FormatError;
using qel::workspace::readWorkspace;
using qel::workspace::WorkspaceData;
using qel::workspace::writeWorkspace;

namespace {

// An entry takes at least 8 bytes of the file and one record in memory.
constexpr std::size_t kBytesPerInputByte = sizeof(qel::workspace::EntryRecord) / 8 + 1;

void checkInput(const std::string& input) {
    auto block = std::make_unique<char[]>(input.size());
    std::copy(input.begin(), input.end(), block.get());
    const std::string_view exact(block.get(), input.size());
    s_largestAllocation = 0;
    try {
        const WorkspaceData data = readWorkspace(exact);
        ASSERT_LE(s_largestAllocation.load(), kBytesPerInputByte * input.size() + 1024);
        ASSERT_EQ(readWorkspace(writeWorkspace(data)), data);
    } catch (const FormatError&) {
        ASSERT_LE(s_largestAllocation.load(), kBytesPerInputByte * input.size() + 1024);
    }
}

std::vector<std::string> seeds() {
    const std::string wide = bytes({0xFF, 0xFE, 0xFF, 0x02, 'h', 0, 'i', 0});
    return {
        newWorkspaceFile(),
        listHeader(2) + entryClass() + le32(3) + wide + bytes({0xFF, 0x05, 0x00}) + "/a/b" + "c" + bytes({0x03, 0x80}) +
            le32(8) + bytes({0xFF, 0xFF, 0xFF}) + le32(2) + "in" + bytes({0x00}),
        bytes({0xFF, 0xFF, 0x00, 0x00, 0x07, 0x00}) + "CObList" + le16(0xFFFF) + le32(1) + entryClass() + le32(9) +
            bytes({0x00, 0x00}),
        bytes({0x00, 0x00}),
    };
}

TEST(WorkspaceFileFuzz, RandomBytesNeverCrashOrOverRead) {
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int round = 0; round < 20000; ++round) {
        std::string input(std::size_t(random() % 96), '\0');
        for (char& c : input)
            c = char(byte(random));
        // Mostly start like a real file, so that the deeper paths are reached.
        if (round % 2 == 0 && input.size() >= 15)
            input.replace(0, 13, listHeader(0).substr(0, 13));
        checkInput(input);
        if (HasFatalFailure())
            return;
    }
}

TEST(WorkspaceFileFuzz, MutatedFilesNeverCrashOrOverRead) {
    std::mt19937 random(77);
    const std::uint8_t interesting[] = {0x00, 0x01, 0x03, 0x7F, 0x80, 0xFE, 0xFF};
    for (const std::string& seed : seeds()) {
        for (int round = 0; round < 8000; ++round) {
            std::string input = seed;
            const int edits = 1 + int(random() % 4);
            for (int e = 0; e < edits && !input.empty(); ++e) {
                const std::size_t at = random() % input.size();
                switch (random() % 4) {
                case 0: input[at] = char(interesting[random() % std::size(interesting)]); break;
                case 1: input[at] = char(random()); break;
                case 2: input.erase(at, 1 + random() % 3); break;
                default: input.insert(at, 1, char(interesting[random() % std::size(interesting)])); break;
                }
            }
            if (random() % 8 == 0)
                input.resize(random() % (input.size() + 1));
            checkInput(input);
            if (HasFatalFailure())
                return;
        }
    }
}

}  // namespace

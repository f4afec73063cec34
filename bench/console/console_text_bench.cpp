// SPDX-License-Identifier: GPL-3.0-or-later
#include "console/console_channel.h"
#include "console/console_text.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

// Lines shaped like a reduction trace: mostly short, some wrapping, a few tabs.
std::vector<std::string> TraceLines() {
    std::vector<std::string> lines;
    for (int i = 0; i < 64; ++i) {
        std::string line = "step " + std::to_string(i) + ":\t(\\x.\\y.x y) ";
        line.append(static_cast<std::size_t>(20 + (i * 37) % 240), 'a' + static_cast<char>(i % 26));
        line += '\n';
        lines.push_back(line);
    }
    return lines;
}

void BM_AppendTraceLines(benchmark::State& state) {
    qel::ConsoleText text;
    text.SetActive(true);
    text.SetVisibleSize(120, 30);
    const std::vector<std::string> lines = TraceLines();
    std::size_t bytes = 0;
    // The same text object serves all iterations, so after the first one the lines are appended to
    // a console that already holds output.
    for (auto _ : state) {
        for (const std::string& line : lines) {
            text.WriteString(line);
            bytes += line.size();
        }
    }
    // The sum already covers all iterations, so it is not multiplied again.
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_AppendTraceLines);

// The same through the channel's lock and formatting, as a worker writes.
void BM_ConsolePrintfThroughHandle(benchmark::State& state) {
    auto channel = std::make_shared<qel::ConsoleChannel>();
    // The text belongs to the channel, so even the setup goes through WithText.
    channel->WithText([](qel::ConsoleText& t) {
        t.SetActive(true);
        t.SetVisibleSize(120, 30);
    });
    qel::ConsoleRef console(channel);
    int64_t bytes = 0;
    int step = 0;
    for (auto _ : state)
        bytes += console.ConsolePrintf("step %d: (\\x.\\y.x y) reduces to %s\n", ++step, "\\y.(\\x.x) y");
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_ConsolePrintfThroughHandle);

void BM_OneLargeWrite(benchmark::State& state) {
    qel::ConsoleText text;
    text.SetActive(true);
    text.SetVisibleSize(120, 30);
    std::string big;
    for (const std::string& line : TraceLines())
        big += line;
    // Doubling whole lines keeps a newline at the end and stops at 1,000,000 bytes or more, but
    // below 2,000,000.
    while (big.size() < 1000000)
        big += big;
    for (auto _ : state)
        text.WriteString(big);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(big.size()));
}
BENCHMARK(BM_OneLargeWrite);

}  // namespace

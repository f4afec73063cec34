#include "engine/interpreter.h"

#include "engine/build_stamp.h"
#include "engine/loader.h"
#include "engine/printing.h"
#include "core/file_kinds.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <new>

namespace qel {

namespace {

constexpr const char* kBannerHead = "Lambda Calculus Interpreter Engine V1.0 Build: ";
constexpr const char* kMakersLine = "Made by TRVA for the Qelwright environment.\n";

std::string format(const char* pattern, ...) {
    va_list args;
    va_start(args, pattern);
    va_list copy;
    va_copy(copy, args);
    int length = std::vsnprintf(nullptr, 0, pattern, copy);
    va_end(copy);
    std::string out(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
    if (length > 0) std::vsnprintf(out.data(), out.size() + 1, pattern, args);
    va_end(args);
    return out;
}

}  // namespace

// ---- Console and busy tracking -------------------------------------------

void CInterpreter::ConsoleSink::formatted(std::string_view text) {
    if (RunConsole* console = host_.console()) console->consolePrintf(text);
}

void CInterpreter::ConsoleSink::plain(std::string_view text) {
    if (RunConsole* console = host_.console()) console->writeString(text);
}

void CInterpreter::ConsoleSink::messageBox(std::string_view text) { host_.failure(Failure::IllegalEvaluation, text); }

CInterpreter::BusyScope::BusyScope(CInterpreter& owner) : owner_(owner) {
    std::lock_guard lock(owner_.busyMutex_);
    ++owner_.busy_;
    owner_.busyThread_ = std::this_thread::get_id();
}

CInterpreter::BusyScope::~BusyScope() {
    {
        std::lock_guard lock(owner_.busyMutex_);
        --owner_.busy_;
    }
    owner_.busyEnded_.notify_all();
}

// ---- Life cycle ------------------------------------------------------------

CInterpreter::CInterpreter(std::string fileName, RunHost& host) : host_(host), fileName_(std::move(fileName)) {
    reducer_.pauseGate = &pauseGate_;
}

CInterpreter::~CInterpreter() = default;

void CInterpreter::readSettings() {
    DebugPrint = host_.readInt(settings::DebugPrint);
    MaxSteps.store(host_.readUnsigned64(settings::MaxSteps));
    OutputFile = host_.readInt(settings::OutputFile);
    NormalOrder = host_.readInt(settings::NormalOrder);
    control_.maxObjects = host_.readInt(settings::MaxObjects);
    RetranslationNone = host_.readInt(settings::RetranslationNone);
    RetranslationLow = host_.readInt(settings::RetranslationLow);
    RetranslationDeep = host_.readInt(settings::RetranslationDeep);
    settings::Retranslation mode = settings::reconcile(RetranslationNone, RetranslationLow, RetranslationDeep);
    RetranslationNone = mode.none;
    RetranslationLow = mode.low;
    RetranslationDeep = mode.deep;
    ShowRenaming = host_.readInt(settings::ShowRenaming);

    reducer_.debugPrint = DebugPrint != 0;
    reducer_.showRenaming = ShowRenaming != 0;
}

engine::RetranslationMode CInterpreter::retranslationMode() const {
    if (RetranslationDeep) return engine::RetranslationMode::Deep;
    if (RetranslationLow) return engine::RetranslationMode::Low;
    return engine::RetranslationMode::None;
}

void CInterpreter::writeBanner() {
    sink_.formatted(kBannerHead);
    sink_.formatted(buildStamp() + "\n");
    sink_.formatted(kMakersLine);
}

bool CInterpreter::InitInstance() {
    BusyScope busy(*this);
    try {
        readSettings();
        writeBanner();
        engine::LoadResult result = engine::loadProgram(fileName_, graph_);
        if (result.loaded && !exitForced_) return true;
        if (!result.message.empty()) host_.failure(Failure::Load, result.message);
    } catch (...) {
        // Nothing of the run has started; it simply does not take place.
    }
    outcome_ = Outcome::NotRun;
    return false;
}

std::string CInterpreter::outputFilePath() const {
    return file_kinds::swapInName(fileName_, file_kinds::kCompiledProgram, file_kinds::kRunOutput);
}

std::string CInterpreter::programName() const {
    std::size_t cut = fileName_.find_last_of("/\\");
    return cut == std::string::npos ? fileName_ : fileName_.substr(cut + 1);
}

void CInterpreter::closeOutputFile() {
    if (RunConsole* console = host_.console()) console->closeOutputFile();
}

int CInterpreter::Run() {
    BusyScope busy(*this);
    if (exitForced_) return abandonRun();
    installTerminateHandler();
    // Until the run says otherwise, an end from outside breaks it off.
    outcome_ = Outcome::BrokenOff;
    host_.runStarted();
    try {
        return runProgram();
    } catch (const engine::CopyFailure&) {
        try {
            outcome_ = Outcome::Failed;
            host_.failure(Failure::CopyFailure, "Out of Memory.\n");
            closeOutputFile();
            ExitInstance();
        } catch (...) {
            std::_Exit(-1);
        }
        return 0;
    } catch (const std::bad_alloc&) {
        return failRun(Failure::OutOfMemory, "Out of Memory.\nPlease close the application as soon as possible.");
    } catch (const std::exception&) {
        return failRun(Failure::LibraryError,
                       "Unusual error detected.\nPlease close the application as soon as possible.");
    } catch (...) {
        return failRun(Failure::Unsupported,
                       "Unsupported error detected.\nPlease close the application as soon as possible.");
    }
}

int CInterpreter::failRun(Failure kind, const char* message) {
    outcome_ = Outcome::Failed;
    host_.failure(kind, message);
    // The console keeps an open output file until told otherwise, and would
    // write the next run into this one.
    closeOutputFile();
    ExitInstance();
    return 0;
}

int CInterpreter::abandonRun() {
    outcome_ = Outcome::BrokenOff;
    closeOutputFile();
    ExitInstance();
    return 0;
}

// The console says so when the output file could not be opened or written;
// the run goes on without it.
void CInterpreter::reportOutputFileError() {
    RunConsole* console = host_.console();
    if (!console) return;
    std::string reason = console->takeOutputFileError();
    if (!reason.empty())
        sink_.formatted(format("Can't write the output file %s: %s\n", outputFilePath().c_str(), reason.c_str()));
}

int CInterpreter::runProgram() {
    if (OutputFile) {
        if (RunConsole* console = host_.console()) console->openOutputFile(outputFilePath());
        reportOutputFileError();
    }
    sink_.formatted(NormalOrder ? "Strategy: normal order\n" : "Strategy: applicative order\n");
    sink_.formatted("Interpreting...\n");
    if (DebugPrint) {
        engine::writeTermLine(graph_, graph_.programTerm, ShowRenaming != 0, sink_);
    }

    std::time_t start = std::time(nullptr);
    reducer_.armStackGuard(stackBytes_, threadStack_);
    reducer_.events = host_.observesReduction() ? &host_ : nullptr;
    engine::Node* result = reducer_.reduce(graph_.programTerm, NormalOrder != 0);
    reducer_.events = nullptr;
    std::time_t end = std::time(nullptr);
    if (exitForced_) return abandonRun();
    if (DebugPrint) sink_.formatted("DEBUG final result\n");
    engine::writeTermLine(graph_, result, ShowRenaming != 0, sink_);

    const std::uint64_t steps = reducer_.stepCount;
    const std::uint64_t reductions = reducer_.reductionCount;
    auto brokenOff = [&] { return MaxSteps.load() == steps || stopRequested.load() != 0; };
    engine::RetranslationMode mode = retranslationMode();
    if (mode != engine::RetranslationMode::None && graph_.declarationCount >= 1 && !brokenOff())
        engine::retranslate(graph_, reducer_, result, mode, ShowRenaming != 0, sink_);
    if (exitForced_) return abandonRun();

    auto seconds = static_cast<long>(end - start);
    if (seconds == 0) seconds = 1;
    if (reducer_.stackExhausted()) sink_.formatted(kTooDeepMessage);
    if (control_.maxObjectsReached) sink_.formatted(format("Maximum objects reached: %d\n", control_.maxObjects));
    graph_.releaseTerm(result);

    const Ending ending = !brokenOff() ? Ending::Finished
                          : stopRequested.load() != 0 ? Ending::Stopped
                                                      : Ending::StepLimit;
    sink_.formatted(statisticsLine(programName(), steps, reductions, static_cast<int>(seconds), ending));
    outcome_ = ending == Ending::Finished ? Outcome::Finished : Outcome::BrokenOff;
    closeOutputFile();
    if (OutputFile) reportOutputFileError();  // a write that failed: the console only
    ExitInstance();
    return 1;
}

std::string CInterpreter::statisticsLine(const std::string& program, std::uint64_t steps, std::uint64_t reductions,
                                         int seconds, Ending ending) {
    const auto s = static_cast<unsigned long long>(steps);
    switch (ending) {
    case Ending::Finished:
        return format("%s - %llu step(s) - %llu reduction(s) - %d sec(s)\n", program.c_str(), s,
                      static_cast<unsigned long long>(reductions), seconds);
    case Ending::Stopped:
        return format("%s - %llu step(s) - %d sec(s) - break\n", program.c_str(), s, seconds);
    case Ending::StepLimit:
        break;
    }
    return format("%s - maximum %llu step(s) reached - break\n", program.c_str(), s);
}

int CInterpreter::ExitInstance() {
    std::lock_guard lock(exitMutex_);
    if (exited_) return 0;
    exited_ = true;
    installTerminateHandler();
    try {
        graph_.clear();
    } catch (...) {
        host_.failure(Failure::CleanUp, "Could not exit interpreter thread instance.");
    }
    host_.runEnded(outcome_.load());
    return 0;
}

bool CInterpreter::ForceExit() {
    MaxSteps.store(0);
    stopRequested.store(1);  // also ends a retranslation that is marking
    exitForced_ = true;
    pauseGate_.releaseAll();
    {
        std::unique_lock lock(busyMutex_);
        // Called from within the run itself (a host callback): the run unwinds
        // and cleans up on its own.
        if (busy_ > 0 && busyThread_ == std::this_thread::get_id()) return true;
        // A run held up where it looks at no stop request (a host call that
        // blocks, say) must not freeze the caller: after the wait the run is
        // left to unwind and clean up by itself when it can.
        if (!busyEnded_.wait_for(lock, kForceExitWait, [this] { return busy_ == 0; })) return false;
    }
    ExitInstance();
    return true;
}

}  // namespace qel

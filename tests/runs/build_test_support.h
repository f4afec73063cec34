// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the build tools' tests share: a console that records every call, the
// application's services without an application, a box catcher, a wait with
// a deadline, and compiling a lambda program with the real compiler.

#include "compiler/compiler.h"
#include "core/run_console.h"
#include "platform/message_box.h"
#include "platform/run_register.h"
#include "platform/settings_store.h"
#include "runs/app_services.h"
#include "runs/project_build.h"
#include "runs/run_registry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace qel::testing {

// A console that keeps the order of writes and clears.
class RecordingConsole final : public RunConsole {
public:
    struct Call {
        enum Kind { Write, Clear } kind;
        std::string text;
        bool operator==(const Call&) const = default;
    };

    int consolePrintf(std::string_view text) override { return record(Call::Write, text); }
    int writeString(std::string_view text) override { return record(Call::Write, text); }
    void openOutputFile(const std::string&) override {}
    void closeOutputFile() override {}
    void clear() override { record(Call::Clear, {}); }

    std::vector<Call> calls() const {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }
    // What a console would show now: the writes since the last clear.
    std::string shown() const {
        std::lock_guard lock(m_mutex);
        std::string text;
        for (const Call& call : m_calls)
            call.kind == Call::Clear ? text.clear() : void(text += call.text);
        return text;
    }

private:
    int record(Call::Kind kind, std::string_view text) {
        std::lock_guard lock(m_mutex);
        m_calls.push_back({kind, std::string(text)});
        return static_cast<int>(text.size());
    }
    mutable std::mutex m_mutex;
    std::vector<Call> m_calls;
};

// The register of what runs and a wait cursor, as the application object
// offers them to the build tools, while it lives.
class ApplicationServices final : public RunServices {
public:
    RunRegister& Runs() override { return m_runs; }
    void DoWaitCursor(int code) override {
        std::lock_guard lock(m_mutex);
        m_nWaitCursor += code == 1 ? 1 : (code == -1 && m_nWaitCursor > 0 ? -1 : 0);
    }
    CRunIndicator* RunIndicator() override { return nullptr; }
    std::vector<std::shared_ptr<KillableRun>> Threads() const { return m_runs.Threads(); }
    std::vector<std::shared_ptr<ChildProcess>> Processes() const { return m_runs.Processes(); }
    void KillAll() { m_runs.KillAll(); }

private:
    RunRegister m_runs;
    std::mutex m_mutex;
    int m_nWaitCursor = 0;
};

// Catches every message box while it lives; answers with `answer`.
class BoxCatcher {
public:
    explicit BoxCatcher(MessageResult answer = MessageResult::Ok) {
        setMessageHandler([this, answer](const Message& message) {
            std::lock_guard lock(m_mutex);
            m_boxes.push_back(message);
            return answer;
        });
    }
    ~BoxCatcher() { setMessageHandler({}); }
    std::vector<Message> boxes() const {
        std::lock_guard lock(m_mutex);
        return m_boxes;
    }
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (const Message& m : boxes())
            out.push_back(m.text.toStdString());
        return out;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<Message> m_boxes;
};

// Waits, processing the user-interface thread's events, until `done` holds
// or 20 seconds have passed.
inline bool waitFor(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// The end of a test with a workspace: its execution is stopped, every run
// anywhere has ended, and the step limit is the default again.
inline void endRuns(CBuildProject* project) {
    if (project && (project->Build().Interpreter() || project->Build().Checks())) {
        project->Build().Stop();
        waitFor([project] { return !project->Build().Interpreter() && !project->Build().Checks(); });
    }
    waitFor([] { return runs::threadCount() == 0; });
    settings::write(settings::MaxSteps, 10000);
}

// Writes `text` to `folder`/`name`; returns its path, empty when it cannot.
inline std::string writeFile(const QTemporaryDir& folder, const std::string& name, const std::string& text) {
    const QString path = QDir(folder.path()).filePath(QString::fromStdString(name));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(text.data(), static_cast<qint64>(text.size()));
    return path.toStdString();
}

// Writes `source` to `folder`/`name` and compiles it; returns the ".vrk" path.
inline std::string compileProgram(const QTemporaryDir& folder, const std::string& name, const std::string& source) {
    std::string arg0 = "vrk", arg1 = writeFile(folder, name, source);
    if (arg1.empty())
        return {};
    char* argv[] = {arg0.data(), arg1.data(), nullptr};
    std::ostringstream out, err;
    if (vrk::runCommandLine(2, argv, out, err) != 0)
        return {};
    return vrk::outputPathFor(arg1);
}

// Runs for ever: each step rebuilds the same application.
inline const char* const kEndlessProgram = "program (~x. x x) (~x. x x)\n";
// A check of the same, which runs until its step limit or a stop.
inline const char* const kEndlessCheck = "check [steps 18446744073709551615] (~x. x x) (~x. x x) diverges\n";

}  // namespace qel::testing

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Build menu of a workspace: Compile (F7), Build, Execute (F5), Pause and
// Stop, the run state they share with the run indicator and the
// window-closing check, and the launch of the compiler for the workspace.
//
// Each compiler run and each execution is a record of its own.  A compile
// that ends clears only its own part of the run state, never the
// interpreter's; an execution counts as going on until its thread is done
// with its last line and its output file.  The records reach the workspace
// through a shared book that the workspace detaches when it goes, and reach
// the console through its thread-safe handle, so a run that outlives its
// window writes nowhere instead of into freed memory.  The book publishes
// every change to the workspace document (CProject::SetRunState) on the
// user-interface thread, where the menus and the indicator follow it.
//
// CBuildProject is the workspace document with this menu.

#include "workspace/project.h"

#include <QDateTime>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qel {
class CheckSession;
class InterpreterRun;
class RunConsole;
class RunHost;
// The folders of the workspace's library entries as the compiler takes them.
std::vector<std::string> libraryFoldersOf(const CProject& project);
struct CheckReport;
}  // namespace qel

class CProjectBuild final {
public:
    explicit CProjectBuild(CProject& project);
    ~CProjectBuild();
    CProjectBuild(const CProjectBuild&) = delete;
    CProjectBuild& operator=(const CProjectBuild&) = delete;

    // The commands.  Compile and Execute act on the editor's file (saved
    // first), Build on the program selected in the tree; Pause holds or
    // continues the running execution, Stop ends it.
    void Compile();
    void Build();
    void Execute();
    void Pause();
    void Stop();
    // Runs the checks of the editor's test file, or of the test files beside
    // the editor's file or the program, and lists them in the console.  Stop
    // ends them.
    void Check();

    // What the Build menu offers now.  Compile and Execute need a file in
    // the editor and no execution going on; their texts then name the file
    // each would take ("&Compile NAME.lcp\tF7", "E&xecute NAME.vrk\tF5"),
    // else they are empty (the menu's own texts).  Build needs a program or
    // its "Input" selected in the tree.  Pause and Stop need an execution
    // that has not been asked to stop; Stop also ends checks.  While checks
    // run, Compile, Execute and Check wait.
    struct MenuState {
        bool compile = false;
        bool build = false;
        bool execute = false;
        bool pause = false;
        bool stop = false;
        bool check = false;   // a file in the editor and nothing running
        bool paused = false;  // the check mark of Pause
        QString compileText;
        QString executeText;
        QString checkText;  // "Chec&k NAME.lct\tF8" for a test file in the editor
        bool operator==(const MenuState&) const = default;
    };
    MenuState Menu() const;

    // What a compiler run is for: a Compile counts in the run state and tells
    // the editor when it ends; the compiles of a Build do neither.
    enum class CompileFor { Compile, Build };
    // Starts vrk on `sourcePath` with the stored options; 1 when it runs.
    int RunCompiler(const QString& sourcePath, CompileFor purpose);

    // Clears the console, writes `preamble` to it and runs the compiled
    // program at `compiledPath` as Execute runs one, so that Pause and Stop
    // act on it; `afterEnd` is called on the run's thread once the run is
    // over.  With `appendThrough` the console is not cleared and the run
    // writes through that console instead (which passes on what it chooses).
    // False when the interpreter could not be started (the user has been
    // told).
    bool StartExecution(const std::string& compiledPath, std::function<void()> afterEnd,
                        const std::string& preamble = {},
                        const std::shared_ptr<qel::RunConsole>& appendThrough = nullptr);
    void ClearConsole();

    // The running execution, or null.
    std::shared_ptr<qel::InterpreterRun> Interpreter() const;
    bool IsRunning() const;
    bool IsPaused() const;

    // Gives each execution a listener of its passes and reductions (the run
    // explorer); none by default, and then runs are not observed at all.
    using ObserverSource = std::function<std::shared_ptr<qel::RunHost>()>;
    void SetRunObserver(ObserverSource source) { m_observer = std::move(source); }
    // Pauses the running execution as the Pause command does.  The handle
    // may be called from the run's own thread (the run then holds at its
    // next step) and outlives the workspace harmlessly.
    std::function<void()> PauseHandle() const;
    // The compiled program that Execute would run now, or empty.
    QString CompiledProgramPath();
    // The folders of the workspace's library entries, searched by its
    // compiles before the library path.
    std::vector<std::string> LibraryFolders() const { return qel::libraryFoldersOf(m_project); }

    // The checks going on, or null; the report of the last Check that ended.
    std::shared_ptr<qel::CheckSession> Checks() const;
    std::shared_ptr<const qel::CheckReport> LastCheckReport() const { return m_lastCheckReport; }
    // Hears of each report on the user-interface thread (the run explorer).
    using CheckObserver = std::function<void(const std::shared_ptr<const qel::CheckReport>&)>;
    void SetCheckObserver(CheckObserver observer) { m_checkObserver = std::move(observer); }
    void ChecksEnded(std::shared_ptr<const qel::CheckReport> report);

    class RunBook;

private:
    // The file Compile or Execute acts on, from the editor's file: for
    // Compile a compiled program's source when "SwapVrkToLcp" is on, for
    // Execute a compiled program as it is (`compiled`); otherwise, when the
    // file is no lambda program and "UseLastShownProgram" is on, the
    // workspace's program to run (`substituted`: the editor is to show it).
    enum class ProgramFor { Compile, Execute };
    struct ProgramChoice {
        QString path;
        bool compiled = false;
        bool substituted = false;
    };
    ProgramChoice ChooseFor(const QString& editorPath, ProgramFor command) const;
    ProgramChoice ChooseProgram(ProgramFor command);
    // The compiled program a choice for Execute runs; empty for none.
    static QString CompiledProgramOf(const ProgramChoice& choice);
    // Step one of Compile and Execute: the editor saves its text, the file
    // is chosen, and the editor loads a substituted one.  Nothing when the
    // text could not be saved: the command would act on an older file, and
    // the console keeps the editor's message.
    std::optional<ProgramChoice> TakeEditorProgram(ProjectEditorView& editor, ProgramFor command);
    std::function<void()> EditorNotice();
    // Remembers the compiled program's time as a compile of `source` begins.
    void NoteCompileStart(const QString& source);
    // The console's first line for an execution of `compiledPath` that would
    // not run the source's latest text; empty when it would.
    QString StaleNote(const QString& compiledPath) const;

    CProject& m_project;
    std::shared_ptr<RunBook> m_book;
    // Per lambda program: its compiled program's time when its last compile
    // began (invalid when there was none).
    std::map<QString, QDateTime> m_compiledBefore;
    ObserverSource m_observer;
    CheckObserver m_checkObserver;
    std::shared_ptr<const qel::CheckReport> m_lastCheckReport;
};

// The workspace document with the Build menu.
class CBuildProject final : public CProject {
    Q_OBJECT
public:
    CBuildProject();
    ~CBuildProject() override;

    CProjectBuild& Build() { return m_build; }

private:
    CProjectBuild m_build;
};

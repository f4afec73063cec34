/*
 * Carries out a workspace's compile, build, execute, pause, stop and check commands and tracks
 * what is going on in a mutex-guarded book shared with the runs. A command saves the editor's
 * text, chooses a program from its path, records the run in the book and then starts it. A run
 * reports its end through a callback that holds the book weakly; the book drops the record and has
 * the document read the new state on the user-interface thread. Recording has to come before
 * starting, because a short run can end before the starting call returns.
 */
#include "runs/project_build.h"

#include "core/file_kinds.h"
#include "platform/message_box.h"
#include "platform/settings_store.h"
#include "platform/ui_thread.h"
#include "runs/app_services.h"
#include "runs/check_session.h"
#include "runs/compiler_command.h"
#include "runs/compiler_driver.h"
#include "runs/interpreter_run.h"
#include "runs/project_checks.h"
#include "workspace/project_file.h"

#include <QFileInfo>
#include <mutex>

namespace {

namespace kinds = qel::file_kinds;
constexpr std::string_view kLambdaProgram = kinds::kLambdaProgram;
constexpr std::string_view kCompiledProgram = kinds::kCompiledProgram;

// Whether the file name (not its folders) holds `marker`.
bool nameHas(const QString& path, std::string_view marker) { return kinds::nameContains(path.toStdString(), marker); }

// The path up to the first `marker` of its file name, followed by `replacement`.
QString swapAt(const QString& path, std::string_view marker, std::string_view replacement) {
    return QString::fromStdString(kinds::swapInName(path.toStdString(), marker, replacement));
}

// The file name without its folders.
QString fileName(const QString& path) { return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1); }

void box(const QString& text) { qel::showMessage(text, qel::MessageIcon::Warning); }

}  // namespace

// The run state of one workspace, shared by the document and its runs.
class CProjectBuild::RunBook : public std::enable_shared_from_this<RunBook> {
public:
    // Handed out as a whole copy. The shared pointers in a copy keep the run or the check session
    // alive while a caller works with it, even if the book has dropped it meanwhile.
    struct State {
        std::shared_ptr<qel::InterpreterRun> interpreter;
        bool interpreterRunning = false;  // executing and not paused
        bool interpreterPaused = false;
        int compiles = 0;  // compiles (not builds) in progress
        std::shared_ptr<qel::CheckSession> checks;
        // A paused execution does not count here: with no compiles and no checks, a paused run
        // gives false although `interpreter` is still set. Code that must know whether a run
        // exists at all has to test the pointer.
        bool running() const { return compiles > 0 || (interpreter && interpreterRunning) || checks; }
        bool paused() const { return interpreter && interpreterPaused; }
    };

    explicit RunBook(CProject* project) : m_pProject(project) {}

    // On the user-interface thread, where the document is destroyed.
    void Detach() {
        // Runs on other threads read the pointer through Project(), so it is cleared under the
        // same lock. Whatever they deliver afterwards finds null and is dropped.
        std::lock_guard lock(m_mutex);
        m_pProject = nullptr;
    }
    State Get() const {
        std::lock_guard lock(m_mutex);
        return m_state;
    }
    template <class Change>
    void Update(Change&& change) {
        {
            // The change runs with the mutex held, and the mutex is not recursive, so it must not
            // call Get() or Update(). Publish() stays outside this block for the same reason: on
            // the user-interface thread it may run at once and takes the lock again.
            std::lock_guard lock(m_mutex);
            change(m_state);
        }
        Publish();
    }
    // Tells the workspace's editor that a compile has ended; on the
    // user-interface thread.
    void NotifyEditor() {
        // The lock is released before the pointer is used. That holds only on the user-interface
        // thread, where the document is also destroyed and so cannot go in between.
        if (CProject* project = Project())
            if (ProjectEditorView* editor = project->GetEditorView())
                editor->OnCompilerDone();
    }
    void CompileEnded() {
        // A surplus end leaves the count at 0 instead of -1, which would make the next compile
        // count as none.
        Update([](State& s) { s.compiles = std::max(0, s.compiles - 1); });
    }
    // The report reaches the document on the user-interface thread.
    void ChecksEnded(const qel::CheckSession* session, const std::shared_ptr<const qel::CheckReport>& report) {
        Update([session](State& s) {
            // Compares identities, so the late end of an older session leaves a newer one in
            // place.
            if (s.checks.get() == session)
                s.checks.reset();
        });
        // A session that could not be started comes here with a null report: its record goes, but
        // the document hears of no result.
        if (!report)
            return;
        // The lambda shares ownership of the report but holds the book weakly, so a queued
        // delivery does not keep the book alive. The cast is needed because Build() belongs to
        // CBuildProject, not to CProject.
        qel::onUiThread([weak = weak_from_this(), report] {
            if (auto book = weak.lock())
                if (auto* project = dynamic_cast<CBuildProject*>(book->Project()))
                    project->Build().ChecksEnded(report);
        });
    }
    void ExecutionEnded(const qel::InterpreterRun* run) {
        Update([run](State& s) {
            // As with checks, a run that is no longer the recorded one changes nothing. Otherwise
            // the pointer and both flags are reset in one locked step, so no reader sees a paused
            // state without a run.
            if (s.interpreter.get() != run)
                return;
            s.interpreter.reset();
            s.interpreterRunning = false;
            s.interpreterPaused = false;
        });
    }

private:
    CProject* Project() const {
        std::lock_guard lock(m_mutex);
        return m_pProject;
    }
    // The document learns of the change on the user-interface thread (at
    // once when the change was made there).
    void Publish() {
        // The state is not captured here but read when the call is delivered. If several changes
        // queue up, the document is shown the latest state rather than replaying old ones.
        qel::onUiThread([weak = weak_from_this()] {
            if (auto book = weak.lock())
                if (CProject* project = book->Project())
                    project->SetRunState(book->WorkspaceState());
        });
    }
    WorkspaceRunState WorkspaceState() const {
        const State state = Get();
        WorkspaceRunState shown;
        shown.compiling = state.compiles > 0;
        // Broader than running(): a paused execution still counts as executing, and so do checks.
        shown.executing = state.interpreter != nullptr || state.checks != nullptr;
        shown.paused = state.paused();
        shown.stopRequested = (state.interpreter && state.interpreter->IsStopRequested()) ||
                              (state.checks && state.checks->IsStopRequested());
        return shown;
    }

    // Guards both m_pProject and m_state; mutable so that the const readers can lock it.
    mutable std::mutex m_mutex;
    CProject* m_pProject;
    State m_state;
};

CProjectBuild::CProjectBuild(CProject& project) : m_project(project), m_book(std::make_shared<RunBook>(&project)) {
    qel::installCheckLineJumps();
}

// Does not stop a run in progress. The run goes on with its own references, and its reports find
// no document.
CProjectBuild::~CProjectBuild() { m_book->Detach(); }

std::shared_ptr<qel::InterpreterRun> CProjectBuild::Interpreter() const { return m_book->Get().interpreter; }
std::shared_ptr<qel::CheckSession> CProjectBuild::Checks() const { return m_book->Get().checks; }
bool CProjectBuild::IsRunning() const { return m_book->Get().running(); }
bool CProjectBuild::IsPaused() const { return m_book->Get().paused(); }

// ---- what the menu offers ----

CProjectBuild::MenuState CProjectBuild::Menu() const {
    MenuState menu;
    const RunBook::State state = m_book->Get();
    // The texts follow the last editor and the state the last tree, the
    // commands act on the first ones; a workspace has one of each unless
    // New Window made more.
    const ProjectEditorView* editor = m_project.GetLastEditorView();
    const QString path = editor ? editor->GetFilePath() : QString();
    if (!path.isEmpty()) {
        // The texts name what the commands would take now; where that is
        // no program they keep the menu's own text.
        const QString compiled = CompiledProgramOf(ChooseFor(path, ProgramFor::Execute));
        if (const QString source = ChooseFor(path, ProgramFor::Compile).path; nameHas(source, kLambdaProgram))
            menu.compileText = QStringLiteral("&Compile ") + fileName(source) + QStringLiteral("\tF7");
        if (!compiled.isEmpty())
            menu.executeText = QStringLiteral("E&xecute ") + fileName(compiled) + QStringLiteral("\tF5");
        // Tests the pointers, not running(), so a paused execution also keeps the three commands
        // off. A compile in progress does not.
        menu.compile = menu.execute = menu.check = !state.interpreter && !state.checks;
        if (nameHas(path, vrk::kTestFileMarker))
            menu.checkText = QStringLiteral("Chec&k ") + QFileInfo(path).fileName() + QStringLiteral("\tF8");
    }
    const ProjectTreeView* tree = m_project.GetLastTreeView();
    const CProjectFile* entry = tree ? tree->GetSelectedEntry() : nullptr;
    menu.build = entry && (entry->GetKind() == EntryKind::Program || entry->GetKind() == EntryKind::InputCategory);
    // The record stays until the run's thread has ended, so between a stop request and that end
    // the pointer is still set; the second test turns Pause off in that time.
    menu.pause = state.interpreter && !state.interpreter->IsStopRequested();
    menu.stop = menu.pause || (state.checks && !state.checks->IsStopRequested());
    menu.paused = state.paused();
    return menu;
}

// ---- commands ----

CProjectBuild::ProgramChoice CProjectBuild::ChooseFor(const QString& editorPath, ProgramFor command) const {
    // For an editor on demo.vrk, Execute takes that file and reads no setting. Compile turns it
    // into demo.lcp when SwapVrkToLcp is on, and the next test then finds a lambda program and
    // substitutes nothing. With that setting off and UseLastShownProgram on, Compile takes the
    // last shown program instead.
    ProgramChoice choice;
    choice.path = editorPath;
    if (nameHas(choice.path, kCompiledProgram)) {
        if (command == ProgramFor::Execute) {
            choice.compiled = true;
            return choice;
        }
        if (qel::settings::read(qel::settings::SwapVrkToLcp) != 0)
            choice.path = swapAt(choice.path, kCompiledProgram, kLambdaProgram);
    }
    if (!nameHas(choice.path, kLambdaProgram) && qel::settings::read(qel::settings::UseLastShownProgram) != 0) {
        // The workspace's program to run: the editor's file, or the last
        // lambda program shown when there is one.
        if (!editorPath.isEmpty() && !m_project.GetLastShownProgram().isEmpty())
            choice.path = m_project.GetLastShownProgram();
        else
            choice.path = editorPath;
        // Set even when no program has been shown yet and the path is still the editor's own. The
        // caller then reloads the same file, which it has just saved.
        choice.substituted = true;
    }
    return choice;
}

CProjectBuild::ProgramChoice CProjectBuild::ChooseProgram(ProgramFor command) {
    const ProjectEditorView* editor = m_project.GetEditorView();
    return ChooseFor(editor ? editor->GetFilePath() : QString(), command);
}

QString CProjectBuild::CompiledProgramOf(const ProgramChoice& choice) {
    if (choice.compiled)
        return choice.path;
    return nameHas(choice.path, kLambdaProgram) ? swapAt(choice.path, kLambdaProgram, kCompiledProgram) : QString();
}

std::optional<CProjectBuild::ProgramChoice> CProjectBuild::TakeEditorProgram(ProjectEditorView& editor,
                                                                            ProgramFor command) {
    // Saving has to come first: the compiler and the interpreter work from files on disk, and
    // loading a substituted program below would replace the editor's text.
    if (!editor.SaveFile())
        return std::nullopt;
    ProgramChoice choice = ChooseProgram(command);
    if (choice.substituted)
        editor.LoadFile(choice.path);
    return choice;
}

void CProjectBuild::Compile() {
    ProjectEditorView* editor = m_project.GetEditorView();
    if (!editor)
        return;
    const std::optional<ProgramChoice> choice = TakeEditorProgram(*editor, ProgramFor::Compile);
    if (!choice)
        return;
    const QString path = choice->path;
    ClearConsole();
    // Begins as 1 so that a file of the wrong kind skips the failure branch at the end, which
    // would take back a count that was never added.
    int started = 1;
    if (!nameHas(path, kLambdaProgram)) {
        box(path + QStringLiteral(" is no lcp File"));
    } else {
        // The time must be noted before the launch; afterwards the compiled file could already be
        // the new one, and a good compile would look like a failed one.
        NoteCompileStart(path);
        try {
            // Counted before the launch because the compiler's end can be reported before
            // RunCompiler returns. Counting afterwards would go from 0 to 0 on the early end and
            // then to 1, and the workspace would seem to be compiling for good.
            m_book->Update([](RunBook::State& s) { ++s.compiles; });
            started = RunCompiler(path, CompileFor::Compile);
        } catch (...) {
            box(QStringLiteral("Can't compile project file.\n"));
            started = 0;
        }
    }
    if (ProjectEditorView* first = m_project.GetEditorView())
        first->ScanDefinitions();
    // Reached with 0 when the launch was refused or threw. No end will be reported for a compile
    // that did not begin, so the count is given back here.
    if (started == 0) {
        m_book->CompileEnded();
        box(QStringLiteral("Compile Error 4711"));
    }
}

void CProjectBuild::Build() {
    const CProjectFile* selected = m_project.GetSelectedEntry();
    const CProjectFileList* list = m_project.GetFileList();
    if (!selected || !list)
        return;
    // The entry is found by its address, not by its name, so entries with equal names are not
    // confused. A selection that is not in the list ends the command.
    auto it = std::find_if(list->begin(), list->end(), [selected](const auto& e) { return e.get() == selected; });
    if (it == list->end())
        return;
    // Moves to the first entry after the "Input" category. For the list Program, Input, a, b,
    // Program with the first entry selected, the walk stops at index 1, steps to 2, and the loop
    // below takes a and b and ends at the next program. With "Input" selected the walk does not
    // move before that step.
    if (selected->GetKind() == EntryKind::Program || selected->GetKind() == EntryKind::InputCategory) {
        while (it != list->end() && (*it)->GetKind() != EntryKind::InputCategory)
            ++it;
        if (it != list->end())
            ++it;
    }
    // The paths are taken first: a compile's messages must not change the
    // list under the walk.
    QStringList inputs;
    for (; it != list->end() && (*it)->GetKind() == EntryKind::InputFile; ++it)
        inputs << (*it)->GetPath();
    for (const QString& input : inputs) {
        ClearConsole();
        NoteCompileStart(input);
        // Caught per input, so one that cannot be launched does not keep the remaining ones from
        // being compiled.
        try {
            RunCompiler(input, CompileFor::Build);
        } catch (...) {
            box(QStringLiteral("Can't compile project file.\n"));
        }
        if (ProjectEditorView* editor = m_project.GetEditorView())
            editor->ScanDefinitions();
    }
}

void CProjectBuild::Execute() {
    ProjectEditorView* editor = m_project.GetEditorView();
    if (!editor)
        return;
    const std::optional<ProgramChoice> choice = TakeEditorProgram(*editor, ProgramFor::Execute);
    if (!choice)
        return;
    QString path = choice->path;
    // A compiled program is run as it is; a lambda program is mapped to its compiled name,
    // demo.lcp to demo.vrk. Whether that file exists is not tested here.
    if (!choice->compiled) {
        if (!nameHas(path, kLambdaProgram)) {
            box(path + QStringLiteral(" is no lcp File"));
            return;
        }
        path = swapAt(path, kLambdaProgram, kCompiledProgram);
    }
    // Said first; the run goes on as asked.
    StartExecution(path.toStdString(), {}, StaleNote(path).toStdString());
}
bool CProjectBuild::StartExecution(const std::string& compiledPath, std::function<void()> afterEnd,
                                   const std::string& preamble, const std::shared_ptr<qel::RunConsole>& appendThrough) {
    if (!appendThrough)
        ClearConsole();
    const std::shared_ptr<qel::RunConsole> console = m_project.Console();
    // The preamble goes to the workspace's own console even when the run itself writes through
    // `appendThrough`.
    if (!preamble.empty() && console)
        console->consolePrintf(preamble);
    // Held weakly because the book owns the run and the run owns this callback: a strong pointer
    // would form a cycle that keeps both alive.
    std::weak_ptr<RunBook> book = m_book;
    auto ended = [book, afterEnd](const qel::InterpreterRun* run) {
        if (auto live = book.lock())
            live->ExecutionEnded(run);
        // Called after the book has dropped the run, so the callback may start the next execution
        // without its record being cleared by this end. It is also called when the workspace is
        // already gone.
        if (afterEnd)
            afterEnd();
    };
    auto run =
        std::make_shared<qel::InterpreterRun>(compiledPath,
                                              qel::InterpreterRun::Links{appendThrough ? appendThrough : console, ended,
                                                                         m_observer ? m_observer() : nullptr});
    // Recorded before Start(): a run that ended at once would otherwise find no record to clear,
    // and the one written afterwards would block the menu for good.
    m_book->Update([&run](RunBook::State& s) {
        s.interpreter = run;
        s.interpreterRunning = true;
        s.interpreterPaused = false;
    });
    try {
        run->Start();
    } catch (...) {
        // The thread did not start, so its end callback will not come and the record is removed by
        // hand. `afterEnd` is not called in this case; the caller learns of it from the false
        // result.
        m_book->ExecutionEnded(run.get());
        qel::showMessage(QStringLiteral("The interpreter could not be started."), qel::MessageIcon::Error);
        return false;
    }
    return true;
}

void CProjectBuild::Pause() {
    const RunBook::State state = m_book->Get();
    if (!state.interpreter)
        return;
    // One command for both directions: a running execution is held, a held one goes on.
    if (state.interpreterRunning) {
        m_book->Update([](RunBook::State& s) {
            s.interpreterRunning = false;
            s.interpreterPaused = true;
        });
        state.interpreter->Suspend();
        qel::app::runIndicatorPause();
    } else {
        m_book->Update([](RunBook::State& s) {
            s.interpreterRunning = true;
            s.interpreterPaused = false;
        });
        qel::app::runIndicatorStart();
        state.interpreter->Resume();
    }
}

QString CProjectBuild::CompiledProgramPath() { return CompiledProgramOf(ChooseProgram(ProgramFor::Execute)); }

std::function<void()> CProjectBuild::PauseHandle() const {
    std::weak_ptr<RunBook> weak = m_book;
    return [weak] {
        auto book = weak.lock();
        if (!book)
            return;
        const RunBook::State state = book->Get();
        // Unlike Pause(), this does not toggle: a run that is already paused stays paused. A run
        // asked to stop is left alone, since holding it would keep it from ending.
        if (!state.interpreter || !state.interpreterRunning || state.interpreter->IsStopRequested())
            return;
        // Only asks for the pause. When called on the run's own thread it returns, and the thread
        // holds at its next step, so the update and the indicator call below still happen.
        state.interpreter->Suspend();
        book->Update([](RunBook::State& s) {
            s.interpreterRunning = false;
            s.interpreterPaused = true;
        });
        qel::app::runIndicatorPause();
    };
}

// A paused run is resumed so that it can end; Pause keeps its check mark
// until the run is over.
void CProjectBuild::Stop() {
    const RunBook::State state = m_book->Get();
    if (state.checks) {
        state.checks->RequestStop();
        // Changes nothing in the state, but Update() also publishes, and the document then reads
        // the session's stop request anew.
        m_book->Update([](RunBook::State&) {});  // the menus see the stop
    }
    if (!state.interpreter)
        return;
    // The request must precede Resume() below: a paused run then meets it at its next step instead
    // of carrying on with the program.
    state.interpreter->RequestStop();
    // Sets the running flag but leaves interpreterPaused alone, so both are true until
    // ExecutionEnded() clears them.
    m_book->Update([resume = !state.interpreterRunning](RunBook::State& s) {
        if (resume)
            s.interpreterRunning = true;
    });
    // Reads the copy taken at the start, which still says the run was paused; the book's own flag
    // has just been changed.
    if (!state.interpreterRunning)
        state.interpreter->Resume();
}

// ---- checks ----

void CProjectBuild::Check() {
    ProjectEditorView* editor = m_project.GetEditorView();
    const RunBook::State state = m_book->Get();
    // SaveFile() stands last so that the file is written only when checks can really begin; a
    // failed save ends the command too.
    if (!editor || state.interpreter || state.checks || !editor->SaveFile())
        return;
    const QString editorFile = editor->GetFilePath();
    const QString program = ChooseProgram(ProgramFor::Execute).path;
    const QStringList tests = qel::testFilesFor(editorFile, program);
    ClearConsole();
    const std::shared_ptr<qel::RunConsole> console = m_project.Console();
    if (tests.isEmpty()) {
        if (console)
            console->writeString(qel::noTestFilesLine(editorFile, program).toStdString());
        return;
    }
    std::weak_ptr<RunBook> book = m_book;
    auto ended = [book](const qel::CheckSession* session, const std::shared_ptr<const qel::CheckReport>& report) {
        if (auto live = book.lock())
            live->ChecksEnded(session, report);
    };
    auto session =
        std::make_shared<qel::CheckSession>(qel::checkFilesOf(tests), qel::compilerStandardDirs(),
                                            qel::storedCheckSettings(), qel::CheckSession::Links{console, ended});
    // Recorded before Start() for the same reason as an execution. On a failed start the null
    // report below removes the record and leaves the last report as it was.
    m_book->Update([&session](RunBook::State& s) { s.checks = session; });
    try {
        session->Start();
    } catch (...) {
        m_book->ChecksEnded(session.get(), nullptr);
        qel::showMessage(QStringLiteral("The checks could not be started."), qel::MessageIcon::Error);
    }
}

void CProjectBuild::ChecksEnded(std::shared_ptr<const qel::CheckReport> report) {
    m_lastCheckReport = std::move(report);
    // Passes the member, because the parameter has been moved from and is empty by now.
    if (m_checkObserver)
        m_checkObserver(m_lastCheckReport);
}

// ---- stale programs ----

void CProjectBuild::NoteCompileStart(const QString& source) {
    if (!nameHas(source, kLambdaProgram))
        return;
    const QFileInfo compiled(swapAt(source, kLambdaProgram, kCompiledProgram));
    // An invalid time stands for "no compiled program yet". Once the first compile succeeds, the
    // file's valid time differs from it, so StaleNote() does not take that compile for a failed
    // one.
    m_compiledBefore[source] = compiled.exists() ? compiled.lastModified() : QDateTime();
}

// The compiler writes nothing when it fails, so a compiled program that is
// still the one from before the last compile began means that compile failed.
QString CProjectBuild::StaleNote(const QString& compiledPath) const {
    if (!nameHas(compiledPath, kCompiledProgram))
        return {};
    const QString source = swapAt(compiledPath, kCompiledProgram, kLambdaProgram);
    const QFileInfo compiled(compiledPath);
    const QFileInfo program(source);
    // Without both files there is nothing to compare, so a missing compiled program gets no note
    // here.
    if (!compiled.isFile() || !program.isFile())
        return {};
    const auto before = m_compiledBefore.find(source);
    // If the compiled file dates from 10:00 when a compile begins, 10:00 is noted; a failure
    // leaves it at 10:00 and the note appears, while a success moves it to, say, 10:05. While a
    // counted compile is still going the times match as well, hence the test for 0.
    if (before != m_compiledBefore.end() && m_book->Get().compiles == 0 && compiled.lastModified() == before->second)
        return QStringLiteral("The last compile of %1 failed: %2 is from an earlier one.\n")
            .arg(program.fileName(), compiled.fileName());
    // Reached when the last compile is not known to have failed; catches a source saved after it
    // was compiled. Equal times count as up to date.
    if (compiled.lastModified() < program.lastModified())
        return QStringLiteral("%1 is older than %2: compile it with F7 to run your changes.\n")
            .arg(compiled.fileName(), program.fileName());
    return {};
}

// ---- the compiler launch ----

int CProjectBuild::RunCompiler(const QString& sourcePath, CompileFor purpose) {
    // The workspace's library folders come first, so that what the tree
    // shows under "Libraries" is what an include finds.
    std::vector<std::string> unnamed;
    // `unnamed` receives the folders that could not be passed on; they are reported below, before
    // the compiler starts, so that a failing include can be understood.
    const qel::CompilerSettings settings =
        qel::withLibraryFolders(qel::readCompilerSettings(), qel::libraryFoldersOf(m_project), &unnamed);
    const qel::CompilerCommand command =
        qel::makeCompilerCommand(qel::programFolder(), sourcePath.toStdString(), settings);
    qel::CompilerRunLinks links;
    links.console = m_project.Console();
    if (links.console)
        for (const std::string& folder : unnamed)
            links.console->consolePrintf("The library folder " + folder +
                                         " is not searched: its name holds \":\" or \";\".\n");
    const bool compile = purpose == CompileFor::Compile;
    if (compile) {
        links.compilerDone = EditorNotice();
        std::weak_ptr<RunBook> book = m_book;
        // Lowers the count that Compile() raised. This function does not raise it, so a caller
        // that passes CompileFor::Compile has to do so first.
        links.runEnded = [book] {
            if (auto live = book.lock())
                live->CompileEnded();
        };
    }
    return qel::startCompiler(command, std::move(links), compile ? qel::EndNotice::ToEditor : qel::EndNotice::None);
}

void CProjectBuild::ClearConsole() {
    if (m_project.Console())
        m_project.Console()->clear();
}

// The editor learns that a compile has ended from a call carried to the
// user-interface thread; a workspace closed in the meantime is simply not
// told.
std::function<void()> CProjectBuild::EditorNotice() {
    if (!m_project.GetEditorView())
        return {};
    std::weak_ptr<RunBook> book = m_book;
    // Captures the book rather than the editor view: the view is looked up on delivery, so one
    // closed in the meantime is not touched.
    return [book] {
        qel::onUiThread([book] {
            if (auto live = book.lock())
                live->NotifyEditor();
        });
    };
}

std::vector<std::string> qel::libraryFoldersOf(const CProject& project) {
    std::vector<std::string> folders;
    for (const QString& folder : project.LibraryFolders())
        folders.push_back(folder.toStdString());
    return folders;
}

// ---- the document ----

CBuildProject::CBuildProject() : m_build(*this) {}
// The m_build member is destroyed before the CProject base, so the book is detached while the base
// part of the document is still whole.
CBuildProject::~CBuildProject() = default;

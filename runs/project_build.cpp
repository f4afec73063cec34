// SPDX-License-Identifier: GPL-3.0-or-later
#include "runs/project_build.h"

#include "console/cio_view.h"
#include "core/file_kinds.h"
#include "platform/idle_updater.h"
#include "platform/message_box.h"
#include "platform/settings_store.h"
#include "platform/win_app.h"
#include "runs/build_console.h"
#include "runs/compiler_command.h"
#include "runs/compiler_driver.h"
#include "runs/interpreter_run.h"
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

// The file name without its folders and without its last extension.
QString bareName(const QString& path) {
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

void box(const QString& text) { qel::showMessage(text, qel::MessageIcon::Warning); }

CRunIndicator* runIndicator() {
    CWinApp* application = CWinApp::instance();
    return application ? application->m_pRunIndicator : nullptr;
}

}  // namespace

// The run state of one workspace, shared by the document and its runs.
class CProjectBuild::RunBook {
public:
    struct State {
        std::shared_ptr<qel::InterpreterRun> interpreter;
        bool interpreterRunning = false;  // executing and not paused
        bool interpreterPaused = false;
        int compiles = 0;  // compiles (not builds) in progress
        bool running() const { return compiles > 0 || (interpreter && interpreterRunning); }
        bool paused() const { return interpreter && interpreterPaused; }
    };

    explicit RunBook(CProject* project) : m_pProject(project) {}

    void Detach() {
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
            std::lock_guard lock(m_mutex);
            change(m_state);
            if (m_pProject) {
                m_pProject->m_bRunning = m_state.running() ? 1 : 0;
                m_pProject->m_bPaused = m_state.paused() ? 1 : 0;
            }
        }
        // The menus and the indicator follow at the next refresh.
        qel::requestIdleUpdate();
    }
    // Tells the workspace's editor that a compile has ended; on the
    // user-interface thread, where the document is also destroyed.
    void NotifyEditor() {
        CProject* project = nullptr;
        {
            std::lock_guard lock(m_mutex);
            project = m_pProject;
        }
        if (project)
            if (ProjectEditorView* editor = project->GetEditorView())
                editor->OnCompilerDone();
    }
    void CompileEnded() {
        Update([](State& s) { s.compiles = std::max(0, s.compiles - 1); });
    }
    void ExecutionEnded(const qel::InterpreterRun* run) {
        Update([run](State& s) {
            if (s.interpreter.get() != run)
                return;
            s.interpreter.reset();
            s.interpreterRunning = false;
            s.interpreterPaused = false;
        });
    }

private:
    mutable std::mutex m_mutex;
    CProject* m_pProject;
    State m_state;
};

CProjectBuild::CProjectBuild(CProject& project) : m_project(project), m_book(std::make_shared<RunBook>(&project)) {}

CProjectBuild::~CProjectBuild() { m_book->Detach(); }

std::shared_ptr<qel::InterpreterRun> CProjectBuild::Interpreter() const { return m_book->Get().interpreter; }
bool CProjectBuild::IsRunning() const { return m_book->Get().running(); }
bool CProjectBuild::IsPaused() const { return m_book->Get().paused(); }

bool CProjectBuild::OnCommand(int id) {
    switch (id) {
    case kCompile: OnCompile(); return true;
    case kBuild: OnBuild(); return true;
    case kExecute: OnExecute(); return true;
    case kPause: OnPause(); return true;
    case kStop: OnStop(); return true;
    default: return false;
    }
}

bool CProjectBuild::OnUpdateCommand(CCmdUI& ui) {
    switch (ui.m_nID) {
    case kCompile: UpdateCompileOrExecute(ui, "&Compile ", ".lcp", "\tF7"); return true;
    case kExecute: UpdateCompileOrExecute(ui, "E&xecute ", ".vrk", "\tF5"); return true;
    case kBuild: UpdateBuild(ui); return true;
    case kPause: UpdatePause(ui); return true;
    case kStop: {
        const RunBook::State state = m_book->Get();
        ui.Enable(state.interpreter && !state.interpreter->IsStopRequested());
        return true;
    }
    default: return false;
    }
}

bool CProjectBuild::CanCloseFrame() {
    if (!m_book->Get().interpreter)
        return true;
    box(QStringLiteral("There is still a thread running.\nCan't close now."));
    return false;
}

// ---- update handlers ----

void CProjectBuild::UpdateCompileOrExecute(CCmdUI& ui, const char* prefix, const char* extension, const char* key) {
    ProjectEditorView* editor = qel::lastViewOfKind<ProjectEditorView>(m_project);
    const QString path = editor ? editor->GetFilePath() : QString();
    if (path.isEmpty()) {
        ui.Enable(false);
        return;
    }
    ui.SetText(QLatin1String(prefix) + bareName(path) + QLatin1String(extension) + QLatin1String(key));
    ui.Enable(!m_book->Get().interpreter);
}

void CProjectBuild::UpdateBuild(CCmdUI& ui) {
    ProjectTreeView* tree = qel::lastViewOfKind<ProjectTreeView>(m_project);
    const CProjectFile* entry = tree ? tree->GetSelectedEntry() : nullptr;
    ui.Enable(entry && (entry->GetKind() == EntryKind::Program || entry->GetKind() == EntryKind::InputCategory));
}

void CProjectBuild::UpdatePause(CCmdUI& ui) {
    const RunBook::State state = m_book->Get();
    ui.Enable(state.interpreter && !state.interpreter->IsStopRequested());
    ui.SetCheck(state.paused() ? 1 : 0);
    m_project.ApplyPendingTitle();
    if (CRunIndicator* bar = runIndicator())
        bar->Sync(state.running(), state.paused());
}

// ---- commands ----

void CProjectBuild::OnCompile() {
    ProjectEditorView* editor = m_project.GetEditorView();
    if (!editor)
        return;
    QString path = editor->GetFilePath();
    editor->SaveFile();
    const bool useLastShown = qel::settings::read(qel::settings::UseLastShownProgram) != 0;
    if (qel::settings::read(qel::settings::SwapVrkToLcp) != 0 && nameHas(path, kCompiledProgram))
        path = swapAt(path, kCompiledProgram, kLambdaProgram);
    if (!nameHas(path, kLambdaProgram) && useLastShown) {
        path = m_project.GetProgramToRun();
        editor->LoadFile(path);
    }
    ClearConsole();
    int started = 1;
    if (nameHas(path, kLambdaProgram))
        NoteCompileStart(path);
    if (!nameHas(path, kLambdaProgram)) {
        box(path + QStringLiteral(" is no lcp File"));
    } else {
        try {
            m_book->Update([](RunBook::State& s) { ++s.compiles; });
            started = RunCompiler(path, CompileFor::Compile);
        } catch (...) {
            box(QStringLiteral("Can't compile project file.\n"));
            started = 0;
        }
    }
    if (ProjectEditorView* first = m_project.GetEditorView())
        first->ScanDefinitions();
    if (started == 0) {
        m_book->CompileEnded();
        box(QStringLiteral("Compile Error 4711"));
    }
}

void CProjectBuild::OnBuild() {
    const CProjectFile* selected = m_project.GetSelectedEntry();
    const CProjectFileList* list = m_project.GetFileList();
    if (!selected || !list)
        return;
    auto it = std::find_if(list->begin(), list->end(), [selected](const auto& e) { return e.get() == selected; });
    if (it == list->end())
        return;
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
        try {
            RunCompiler(input, CompileFor::Build);
        } catch (...) {
            box(QStringLiteral("Can't compile project file.\n"));
        }
        if (ProjectEditorView* editor = m_project.GetEditorView())
            editor->ScanDefinitions();
    }
}

void CProjectBuild::OnExecute() {
    ProjectEditorView* editor = m_project.GetEditorView();
    if (!editor)
        return;
    QString path = editor->GetFilePath();
    editor->SaveFile();
    const bool useLastShown = qel::settings::read(qel::settings::UseLastShownProgram) != 0;
    if (!nameHas(path, kCompiledProgram)) {
        if (!nameHas(path, kLambdaProgram) && useLastShown) {
            path = m_project.GetProgramToRun();
            editor->LoadFile(path);
        }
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
                                   const std::string& preamble) {
    ClearConsole();
    if (!preamble.empty() && m_project.m_pConsoleView)
        m_project.m_pConsoleView->consolePrintf(preamble);
    std::weak_ptr<RunBook> book = m_book;
    auto run = std::make_shared<qel::InterpreterRun>(compiledPath,
                                                     qel::InterpreterRun::Links{WorkerConsole(),
                                                                                [book, afterEnd](
                                                                                    const qel::InterpreterRun* ended) {
                                                                                    if (auto live = book.lock())
                                                                                        live->ExecutionEnded(ended);
                                                                                    if (afterEnd)
                                                                                        afterEnd();
                                                                                },
                                                                                m_observer ? m_observer() : nullptr});
    m_book->Update([&run](RunBook::State& s) {
        s.interpreter = run;
        s.interpreterRunning = true;
        s.interpreterPaused = false;
    });
    try {
        run->Start();
    } catch (...) {
        m_book->ExecutionEnded(run.get());
        qel::showMessage(QStringLiteral("The interpreter could not be started."), qel::MessageIcon::Error);
        return false;
    }
    return true;
}

void CProjectBuild::OnPause() {
    const RunBook::State state = m_book->Get();
    if (!state.interpreter)
        return;
    if (state.interpreterRunning) {
        m_book->Update([](RunBook::State& s) {
            s.interpreterRunning = false;
            s.interpreterPaused = true;
        });
        state.interpreter->Suspend();
        if (CRunIndicator* bar = runIndicator())
            bar->Pause();
    } else {
        m_book->Update([](RunBook::State& s) {
            s.interpreterRunning = true;
            s.interpreterPaused = false;
        });
        if (CRunIndicator* bar = runIndicator())
            bar->Start();
        state.interpreter->Resume();
    }
}

QString CProjectBuild::CompiledProgramPath() {
    ProjectEditorView* editor = m_project.GetEditorView();
    QString path = editor ? editor->GetFilePath() : QString();
    if (nameHas(path, kCompiledProgram))
        return path;
    if (!nameHas(path, kLambdaProgram) && qel::settings::read(qel::settings::UseLastShownProgram) != 0)
        path = m_project.GetProgramToRun();
    return nameHas(path, kLambdaProgram) ? swapAt(path, kLambdaProgram, kCompiledProgram) : QString();
}

std::function<void()> CProjectBuild::PauseHandle() const {
    std::weak_ptr<RunBook> weak = m_book;
    return [weak] {
        auto book = weak.lock();
        if (!book)
            return;
        const RunBook::State state = book->Get();
        if (!state.interpreter || !state.interpreterRunning || state.interpreter->IsStopRequested())
            return;
        state.interpreter->Suspend();
        book->Update([](RunBook::State& s) {
            s.interpreterRunning = false;
            s.interpreterPaused = true;
        });
        qel::onUiThread([] {
            if (CRunIndicator* bar = runIndicator())
                bar->Pause();
        });
    };
}

void CProjectBuild::OnStop() {
    const RunBook::State state = m_book->Get();
    if (!state.interpreter)
        return;
    state.interpreter->RequestStop();
    if (!state.interpreterRunning) {
        state.interpreter->Resume();
        m_book->Update([](RunBook::State& s) { s.interpreterRunning = true; });
    }
}

// ---- stale programs ----

void CProjectBuild::NoteCompileStart(const QString& source) {
    if (!nameHas(source, kLambdaProgram))
        return;
    const QFileInfo compiled(swapAt(source, kLambdaProgram, kCompiledProgram));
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
    if (!compiled.isFile() || !program.isFile())
        return {};
    const auto before = m_compiledBefore.find(source);
    if (before != m_compiledBefore.end() && m_book->Get().compiles == 0 && compiled.lastModified() == before->second)
        return QStringLiteral("The last compile of %1 failed: %2 is from an earlier one.\n")
            .arg(program.fileName(), compiled.fileName());
    if (compiled.lastModified() < program.lastModified())
        return QStringLiteral("%1 is older than %2: compile it with F7 to run your changes.\n")
            .arg(compiled.fileName(), program.fileName());
    return {};
}

// ---- the compiler launch ----

int CProjectBuild::RunCompiler(const QString& sourcePath, CompileFor purpose) {
    const qel::CompilerCommand command = qel::makeCompilerCommand(qel::programFolder(), sourcePath.toStdString());
    qel::CompilerRunLinks links;
    links.console = WorkerConsole();
    const bool compile = purpose == CompileFor::Compile;
    if (compile) {
        links.compilerDone = EditorNotice();
        std::weak_ptr<RunBook> book = m_book;
        links.runEnded = [book] {
            if (auto live = book.lock())
                live->CompileEnded();
        };
    } else {
        links.runEnded = [] { qel::requestIdleUpdate(); };
    }
    return qel::startCompiler(command, std::move(links), compile ? qel::EndNotice::ToEditor : qel::EndNotice::None);
}

void CProjectBuild::ClearConsole() {
    if (m_project.m_pConsoleView)
        m_project.m_pConsoleView->Clear();
}

// Where worker threads write: the console window's handle, nothing while the
// workspace has not found its console yet.
std::shared_ptr<qel::BuildConsole> CProjectBuild::WorkerConsole() {
    if (!m_project.m_pConsoleView)
        return nullptr;
    if (auto* console = qel::firstViewOfKind<CIoView>(m_project))
        return qel::makeBuildConsole(console->Handle());
    return nullptr;
}

// The editor learns that a compile has ended from a call carried to the
// user-interface thread; a workspace closed in the meantime is simply not
// told.
std::function<void()> CProjectBuild::EditorNotice() {
    if (!m_project.GetEditorView())
        return {};
    std::weak_ptr<RunBook> book = m_book;
    return [book] {
        qel::onUiThread([book] {
            if (auto live = book.lock())
                live->NotifyEditor();
        });
    };
}

// ---- the document ----

CBuildProject::CBuildProject() : m_build(*this) {}
CBuildProject::~CBuildProject() = default;

bool CBuildProject::OnCommand(int id) { return m_build.OnCommand(id) || CProject::OnCommand(id); }

bool CBuildProject::OnUpdateCommand(CCmdUI& ui) { return m_build.OnUpdateCommand(ui) || CProject::OnUpdateCommand(ui); }

bool CBuildProject::CanCloseFrame(QWidget* frame) { return m_build.CanCloseFrame() && CProject::CanCloseFrame(frame); }

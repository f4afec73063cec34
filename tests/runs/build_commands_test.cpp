// SPDX-License-Identifier: GPL-3.0-or-later
// The Build menu in a workspace window: texts and states, a compile and an
// execution of a sample, pause, resume and stop, closing during a run, and
// the exit prompt's killing.

#include "build_test_support.h"
#include "console/cio_view.h"
#include "editor/input_window.h"
#include "platform/settings_store.h"
#include "platform/worker_thread.h"
#include "resources/resource_ids.h"
#include "resources/strings.h"
#include "runs/compiler_command.h"
#include "runs/compiler_driver.h"
#include "runs/interpreter_run.h"
#include "runs/project_build.h"
#include "runs/run_indicator_bar.h"
#include "runs/run_registry.h"
#include "samples_window.h"
#include "shell/child_frame.h"
#include "shell/main_frame.h"
#include "shell/qel_app.h"
#include "workspace/project_file.h"
#include "workspace/tree/project_view.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTreeWidgetItemIterator>

namespace qel {
namespace {

using qel::ViewKind;
using res::ID_BUILD;
using res::ID_COMPILE;
using res::ID_EXECUTE;
using res::ID_PAUSE;
using res::ID_STOP;

// The samples workspace open in a window, its console noted as the
// workspace's console.
class BuildWindow : public testing::SamplesWindow {
protected:
    void SetUp() override {
        settings::write(settings::MaxSteps, 10000);
        settings::write(settings::UseLastShownProgram, 1);
        settings::write(settings::SwapVrkToLcp, 1);
        SamplesWindow::SetUp();
        if (HasFatalFailure())
            return;
        project->OnViewActivated(ViewKind::Console);
        ASSERT_NE(project->Console(), nullptr);
    }

    QString writeSample(const QString& name, const QByteArray& text) const {
        QFile file(samplePath(name));
        file.open(QIODevice::WriteOnly);
        file.write(text);
        return samplePath(name);
    }
    void show(const QString& path) { project->ShowFileInEditor(path, kNoTreeItem); }
    QString editorFile() const { return project->GetEditorView()->GetFilePath(); }
    QString editorText() const { return window()->EditorView()->EditorText(); }
    QString fileText(const QString& path) const {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
    }

    bool consoleShows(const std::string& text) const { return consoleText().find(text) != std::string::npos; }
    // Selects the first tree item whose entry passes `wanted`.
    const CProjectFile* select(const std::function<bool(const CProjectFile&, const QString&)>& wanted) {
        CProjectView* tree = window()->TreeView();
        for (QTreeWidgetItemIterator it(tree->treeWidget()); *it; ++it) {
            const tree::TreeItem* item = tree::asTreeItem(*it);
            if (item && item->entry() && wanted(*item->entry(), (*it)->text(0))) {
                tree->treeWidget()->setCurrentItem(*it);
                return item->entry();
            }
        }
        return nullptr;
    }
    const CProjectFile* select(const QString& label, std::int32_t kind) {
        return select([&](const CProjectFile& e, const QString& text) { return e.GetKind() == kind && text == label; });
    }
    const CProjectFile* select(const CProjectFile* entry) {
        return select([&](const CProjectFile& e, const QString&) { return &e == entry; });
    }

    bool compile(const QString& path) {
        show(path);
        project->Build().Compile();
        return testing::waitFor([this] { return idle() && runs::threadCount() == 0; });
    }
    bool executeUntilEnd() {
        project->Build().Execute();
        return testing::waitFor([this] { return idle(); });
    }
    // Starts an execution that runs until it is stopped.
    std::shared_ptr<InterpreterRun> startEndlessRun() {
        if (!compile(writeSample("endless.lcp", testing::kEndlessProgram)))
            return nullptr;
        settings::write(settings::MaxSteps, 2'000'000'000);
        project->Build().Execute();
        auto run = project->Build().Interpreter();
        if (!run || !testing::waitFor([&] { return run->Interpreter().stepCount() > 1000; }))
            return nullptr;
        return run;
    }
};

TEST_F(BuildWindow, MenuTextsFollowTheEditorsFile) {
    EXPECT_FALSE(update(ID_COMPILE).enabled) << "no file in the editor";
    EXPECT_FALSE(update(ID_EXECUTE).enabled);

    // The texts name what F7 and F5 would take: the last shown program for
    // a file that is none, the source of a compiled program for Compile.
    struct Row {
        QString file;
        int useLastShown;
        QString compile, execute;
    } rows[] = {
        {QStringLiteral("README"), 1, QStringLiteral("&Compile\tF7"), QStringLiteral("E&xecute\tF5")},
        {QStringLiteral("factorial.lcp"), 1, QStringLiteral("&Compile factorial.lcp\tF7"),
         QStringLiteral("E&xecute factorial.vrk\tF5")},
        {QStringLiteral("numerals.lcl"), 1, QStringLiteral("&Compile factorial.lcp\tF7"),
         QStringLiteral("E&xecute factorial.vrk\tF5")},
        {QStringLiteral("notes.v2.txt"), 1, QStringLiteral("&Compile factorial.lcp\tF7"),
         QStringLiteral("E&xecute factorial.vrk\tF5")},
        {QStringLiteral("fak.vrk"), 1, QStringLiteral("&Compile fak.lcp\tF7"), QStringLiteral("E&xecute fak.vrk\tF5")},
        {QStringLiteral("numerals.lcl"), 0, QStringLiteral("&Compile\tF7"), QStringLiteral("E&xecute\tF5")},
    };
    for (const Row& row : rows) {
        settings::write(settings::UseLastShownProgram, row.useLastShown);
        show(writeSample(row.file, "x\n"));
        frame->updateMenus();
        const Shown compile = update(ID_COMPILE);
        const Shown execute = update(ID_EXECUTE);
        EXPECT_EQ(compile.text, row.compile) << row.file.toStdString();
        EXPECT_EQ(execute.text, row.execute) << row.file.toStdString();
        EXPECT_TRUE(compile.enabled && execute.enabled) << row.file.toStdString();
    }
    settings::write(settings::UseLastShownProgram, 1);
    EXPECT_FALSE(update(ID_PAUSE).enabled);
    EXPECT_FALSE(update(ID_STOP).enabled);
    EXPECT_FALSE(update(ID_BUILD).enabled) << "nothing selected in the tree";
}

// Build compiles every input file of the selected program at once, from
// the program's entry or its "Input" folder, and leaves the run state alone.
TEST_F(BuildWindow, BuildCompilesAllInputsOfTheSelectedProgram) {
    const QString extra = writeSample("extra.lcp", "program (~x. x) (~y. y)\n");
    const CProjectFile* lists = select(QStringLiteral("lists"), EntryKind::Program);
    ASSERT_NE(lists, nullptr);
    const CProjectFileList& entries = *project->GetFileList();
    auto input = std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.get() == lists; });
    while (input != entries.end() && (*input)->GetKind() != EntryKind::InputCategory)
        ++input;
    ASSERT_NE(input, entries.end());
    // The insertion may move the list, so the entry is kept, not the iterator.
    const CProjectFile* inputCategory = input->get();
    project->InsertFile(QStringLiteral("extra.lcp"), extra, EntryKind::InputCategory, inputCategory);

    struct Row {
        QString label;
        std::int32_t kind;
        bool enabled;
    } rows[] = {{QStringLiteral("lists"), EntryKind::Program, true},
                {QStringLiteral("Input"), EntryKind::InputCategory, true},
                {QStringLiteral("lists.lcp"), EntryKind::InputFile, false},
                {QStringLiteral("Libraries"), EntryKind::LibraryCategory, false}};
    for (const Row& row : rows) {
        ASSERT_NE(select(row.label, row.kind), nullptr) << row.label.toStdString();
        EXPECT_EQ(update(ID_BUILD).enabled, row.enabled) << row.label.toStdString();
    }

    for (const CProjectFile* from : {lists, inputCategory}) {
        QFile::remove(samplePath("lists.vrk"));
        QFile::remove(samplePath("extra.vrk"));
        ASSERT_EQ(select(from), from);
        project->Build().Build();
        EXPECT_FALSE(project->Build().IsRunning());
        ASSERT_TRUE(testing::waitFor([] { return runs::threadCount() == 0; }));
        EXPECT_TRUE(QFileInfo::exists(samplePath("lists.vrk"))) << from->GetKind();
        EXPECT_TRUE(QFileInfo::exists(samplePath("extra.vrk"))) << from->GetKind();
    }
}

TEST_F(BuildWindow, CompileThenExecuteShowsTheResult) {
    ASSERT_TRUE(compile(samplePath("factorial.lcp")));
    EXPECT_TRUE(QFileInfo::exists(samplePath("factorial.vrk")));
    EXPECT_FALSE(consoleShows(CPollingThread::kStartMessage)) << "cleared at the compiler's first output";

    ASSERT_TRUE(executeUntilEnd());
    EXPECT_FALSE(consoleShows("factorial.lcp")) << "the console was cleared for the run:\n" << consoleText();
    EXPECT_TRUE(consoleShows("Strategy: normal order\nInterpreting...\n(~f.(~x.(f (f (f (f (f (f x))))))))\n"))
        << consoleText();
    EXPECT_TRUE(consoleShows("factorial.vrk - ")) << consoleText();
    EXPECT_FALSE(project->Build().IsRunning());
    EXPECT_TRUE(update(ID_COMPILE).enabled);
}

// A library entry of the workspace lies in a folder of its own: the compile
// and the editor's live check find it there.
TEST_F(BuildWindow, TheWorkspacesLibrariesAreTheOnesTheCompilerUses) {
    const QString folder = QFileInfo(samplePath("")).dir().filePath(QStringLiteral("../mylibs"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString library = QDir(folder).filePath(QStringLiteral("mine.lcl"));
    {
        QFile file(library);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("define _mine = ~x. ~y. x\n");
    }
    const CProjectFileList& entries = *project->GetFileList();
    const auto category = std::find_if(entries.begin(), entries.end(),
                                       [](const auto& e) { return e->GetKind() == EntryKind::LibraryCategory; });
    ASSERT_NE(category, entries.end());
    project->InsertFile(QStringLiteral("mine.lcl"), library, EntryKind::LibraryCategory, category->get());
    const QString program = writeSample("usesmine.lcp", "include \"mine.lcl\"\nprogram _mine (~a. a) (~b. b)\n");

    ASSERT_TRUE(compile(program));
    EXPECT_TRUE(QFileInfo::exists(samplePath("usesmine.vrk"))) << consoleText();
    CInputWindow* editor = window()->EditorView();
    editor->CheckNow();
    ASSERT_TRUE(testing::waitFor([editor] { return editor->IsLiveCheckCurrent(); }));
    EXPECT_TRUE(editor->LiveMarks().isEmpty()) << editor->LiveMarks().front().text.toStdString();
    EXPECT_EQ(project->Build().LibraryFolders().front(), QFileInfo(folder).absoluteFilePath().toStdString());
}

// The library path after the workspace's folders; a folder the path cannot
// name is left out and said so.
TEST(CompilerCommand, WorkspaceLibraryFoldersComeBeforeTheLibraryPath) {
    CompilerSettings settings;
    settings.libraryPath = "/home/u/lambda";
    std::vector<std::string> left;
    const CompilerSettings searched = withLibraryFolders(settings, {"/ws/lib", "/odd:name", "/ws/more"}, &left);
    EXPECT_EQ(searched.libraryPath, "/ws/lib;/ws/more;/home/u/lambda");
    EXPECT_EQ(left, std::vector<std::string>{"/odd:name"});
    EXPECT_EQ(withLibraryFolders({}, {"/ws/lib"}).libraryPath, "/ws/lib");
    EXPECT_EQ(withLibraryFolders(settings, {}).libraryPath, "/home/u/lambda");
}

// An execution whose compiled program is not the source's latest says so
// first and runs all the same.
TEST_F(BuildWindow, StaleProgramsSaySoBeforeTheRun) {
    const QString source = writeSample("stale.lcp", "program (~x. x) (~y. y)\n");
    ASSERT_TRUE(compile(source));
    ASSERT_TRUE(executeUntilEnd());
    // A freshly compiled program must run without either notice, otherwise the checks below would
    // prove nothing.
    EXPECT_EQ(consoleText().find("stale.vrk is"), std::string::npos) << consoleText();
    EXPECT_EQ(consoleText().find("failed"), std::string::npos) << consoleText();

    // The source changed after its compile.
    {
        QFile file(source);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // Ten seconds past the compiled file's time make the source clearly newer, however coarse
        // the file system's clock is and however fast the test runs. The file has to be open for
        // its time to be set, and the block closes it before the run.
        file.setFileTime(QFileInfo(samplePath("stale.vrk")).lastModified().addSecs(10),
                         QFileDevice::FileModificationTime);
    }
    ASSERT_TRUE(executeUntilEnd());
    // rfind with position 0 can match only at the very start, so this checks that the notice is
    // the first thing in the console and not merely somewhere in it.
    EXPECT_EQ(consoleText().rfind("stale.vrk is older than stale.lcp: compile it with F7 to run your changes.\n", 0),
              0u)
        << consoleText();
    EXPECT_TRUE(consoleShows("stale.vrk - ")) << consoleText();

    // Its next compile failed.
    writeSample("stale.lcp", "program (~x. \n");
    // The compile ends with an error, yet compile() returns true because it waits only for the
    // end. The stale.vrk of the earlier compile is what runs next.
    ASSERT_TRUE(compile(source));
    ASSERT_TRUE(executeUntilEnd());
    // The failed compile is what the first line must report here, not the age of the compiled
    // file.
    EXPECT_EQ(consoleText().rfind("The last compile of stale.lcp failed: stale.vrk is from an earlier one.\n", 0), 0u)
        << consoleText();
    EXPECT_TRUE(consoleShows("stale.vrk - ")) << consoleText();
}

// A compiled program in the editor: Compile compiles its source (which has
// changed since), the editor rereads the new compiled program, and Execute
// runs it as it is.
TEST_F(BuildWindow, CompiledProgramInTheEditor) {
    const QString source = writeSample("swap.lcp", "program (~x. x) (~y. y)\n");
    ASSERT_TRUE(compile(source));
    // The new source uses the letter b, which the first did not, so the text in the editor and the
    // result both show which version was compiled.
    writeSample("swap.lcp", "program (~a. a) (~b. b b)\n");
    ASSERT_TRUE(compile(samplePath("swap.vrk")));
    EXPECT_EQ(editorFile(), samplePath("swap.vrk"));
    // The editor may reread the file a little after the compile has ended, hence a wait and not a
    // direct check.
    EXPECT_TRUE(testing::waitFor([&] { return editorText().contains(QLatin1Char('b')); }))
        << "the editor still shows the compiled program of before:\n"
        << editorText().toStdString();
    EXPECT_EQ(editorText(), fileText(samplePath("swap.vrk")));
    ASSERT_TRUE(executeUntilEnd());
    // Applying (~a. a) to (~b. b b) leaves (~b. b b), so a result that begins with ~b comes from
    // the changed source. The old program would have given ~y. y.
    EXPECT_TRUE(consoleShows("Interpreting...\n(~b.")) << consoleText();
    EXPECT_TRUE(consoleShows("swap.vrk - ")) << consoleText();
}

// A text the editor could not save is neither compiled nor run from the
// older file: the console keeps why, and once the file can be written again
// the next command saves it and goes on.
TEST_F(BuildWindow, AnUnsavedTextIsNeitherCompiledNorRun) {
    const QString source = writeSample("kept.lcp", "program (~x. x) a\n");
    ASSERT_TRUE(compile(source));
    const QString compiled = fileText(samplePath("kept.vrk"));
    CInputWindow* editor = window()->EditorView();
    editor->moveCursor(QTextCursor::End);
    editor->insertPlainText(QStringLiteral("// changed\n"));
    const auto writable = QFile::permissions(source);
    ASSERT_TRUE(QFile::setPermissions(source, QFileDevice::ReadOwner | QFileDevice::ReadOther));
    testing::BoxCatcher boxes;
    project->Build().Compile();
    project->Build().Execute();
    EXPECT_TRUE(idle());
    EXPECT_FALSE(project->Build().Interpreter());
    EXPECT_TRUE(consoleShows("Can't save file.\n")) << consoleText();
    EXPECT_EQ(fileText(samplePath("kept.vrk")), compiled);

    ASSERT_TRUE(QFile::setPermissions(source, writable));
    project->Build().Compile();
    ASSERT_TRUE(testing::waitFor([this] { return idle() && runs::threadCount() == 0; }));
    EXPECT_TRUE(fileText(source).contains(QStringLiteral("// changed"))) << fileText(source).toStdString();
    EXPECT_TRUE(consoleShows("written to")) << consoleText();
}

TEST_F(BuildWindow, NoLambdaProgramIsRefused) {
    settings::write(settings::UseLastShownProgram, 0);
    const QString notes = writeSample("notes.txt", "some notes\n");
    show(notes);
    testing::BoxCatcher boxes;
    project->Build().Compile();
    project->Build().Execute();
    EXPECT_EQ(boxes.texts(), (std::vector<std::string>{(notes + " is no lcp File").toStdString(),
                                                       (notes + " is no lcp File").toStdString()}));
    EXPECT_FALSE(project->Build().IsRunning());
    EXPECT_FALSE(project->Build().Interpreter());
}

// Only the file name tells a program: two programs in a folder named like one
// each compile and run into their own files inside it, and a text file there
// is no program.
TEST_F(BuildWindow, FolderNamedLikeAProgramMisleadsNothing) {
    QDir(samplePath({})).mkdir(QStringLiteral("set.lcp.vrk"));
    for (const char* name : {"one", "two"}) {
        const QString base = samplePath(QStringLiteral("set.lcp.vrk/") + QLatin1String(name));
        ASSERT_TRUE(compile(
            writeSample(QStringLiteral("set.lcp.vrk/%1.lcp").arg(QLatin1String(name)), "program (~x. x) (~y. y)\n")));
        EXPECT_TRUE(QFileInfo::exists(base + QStringLiteral(".vrk"))) << name;
        ASSERT_TRUE(executeUntilEnd());
        EXPECT_TRUE(consoleShows(std::string(name) + ".vrk - ")) << consoleText();
        EXPECT_TRUE(QFileInfo::exists(base + QStringLiteral(".lco"))) << name;
    }
    EXPECT_FALSE(QFileInfo::exists(samplePath(QStringLiteral("set.vrk"))));
    EXPECT_FALSE(QFileInfo::exists(samplePath(QStringLiteral("set.lco"))));

    settings::write(settings::UseLastShownProgram, 0);
    const QString notes = writeSample(QStringLiteral("set.lcp.vrk/notes.txt"), "some notes\n");
    show(notes);
    testing::BoxCatcher boxes;
    project->Build().Execute();
    EXPECT_EQ(boxes.texts(), (std::vector<std::string>{(notes + " is no lcp File").toStdString()}));
}

// With the last shown program in use, Execute from a text file loads the
// program into the editor and runs its compiled form.
TEST_F(BuildWindow, ExecuteFallsBackToTheLastShownProgram) {
    // Compiling shows factorial.lcp in the editor first, which makes it the last shown program
    // when the notes take its place.
    ASSERT_TRUE(compile(samplePath("factorial.lcp")));
    show(writeSample("notes.txt", "some notes\n"));
    ASSERT_TRUE(executeUntilEnd());
    EXPECT_EQ(editorFile(), samplePath("factorial.lcp"));
    EXPECT_TRUE(consoleShows("factorial.vrk - ")) << consoleText();
}

TEST_F(BuildWindow, PauseResumeAndStopDuringALongRun) {
    auto run = startEndlessRun();
    ASSERT_TRUE(run);
    EXPECT_FALSE(update(ID_COMPILE).enabled);
    EXPECT_FALSE(update(ID_EXECUTE).enabled);

    project->Build().Pause();
    Shown pause = update(ID_PAUSE);
    EXPECT_TRUE(pause.enabled);
    EXPECT_EQ(pause.check, 1);
    EXPECT_TRUE(project->Build().IsPaused());
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const std::uint64_t heldAt = run->Interpreter().stepCount();
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_EQ(run->Interpreter().stepCount(), heldAt);

    project->Build().Pause();
    EXPECT_EQ(update(ID_PAUSE).check, 0);
    ASSERT_TRUE(testing::waitFor([&] { return run->Interpreter().stepCount() > heldAt + 1000; }));

    // Stop while paused resumes the run; Pause and Stop are off at once.
    project->Build().Pause();
    project->Build().Stop();
    EXPECT_FALSE(update(ID_PAUSE).enabled);
    EXPECT_FALSE(update(ID_STOP).enabled);
    ASSERT_TRUE(testing::waitFor([this] { return idle(); }));
    EXPECT_TRUE(consoleShows("endless.vrk - ")) << consoleText();
    EXPECT_TRUE(consoleShows(" sec(s) - break\n")) << consoleText();
    EXPECT_FALSE(project->Build().IsRunning());
    EXPECT_FALSE(project->Build().IsPaused());
}

// A Stop ends the run whenever it comes after Execute: before the run's
// thread has begun, while it is paused before it got far, and in the middle
// of its reduction.
TEST_F(BuildWindow, AStopAtAnyMomentAfterExecuteEndsTheRun) {
    ASSERT_TRUE(compile(writeSample("endless.lcp", testing::kEndlessProgram)));
    settings::write(settings::MaxSteps, 2'000'000'000);
    enum class Moment { AtOnce, PausedAtOnce, WhileReducing };
    for (Moment moment : {Moment::AtOnce, Moment::PausedAtOnce, Moment::WhileReducing}) {
        SCOPED_TRACE(static_cast<int>(moment));
        project->Build().Execute();
        auto run = project->Build().Interpreter();
        ASSERT_TRUE(run);
        if (moment == Moment::PausedAtOnce)
            project->Build().Pause();
        if (moment == Moment::WhileReducing) {
            ASSERT_TRUE(testing::waitFor([&] { return run->Interpreter().stepCount() > 1000; }));
        }
        project->Build().Stop();
        EXPECT_FALSE(update(ID_STOP).enabled);
        ASSERT_TRUE(testing::waitFor([this] { return idle(); })) << consoleText();
        EXPECT_TRUE(consoleShows(" - break\n")) << consoleText();
    }
}

TEST_F(BuildWindow, ClosingDuringARunIsRefused) {
    ASSERT_TRUE(startEndlessRun());
    testing::BoxCatcher boxes;
    EXPECT_FALSE(window()->close());
    EXPECT_FALSE(frame->CloseWorkspace(project));
    EXPECT_EQ(boxes.texts(), (std::vector<std::string>(2, "There is still a thread running.\nCan't close now.")));
    EXPECT_EQ(frame->ChildFrames().size(), 1);
}

// A compile that ends during an execution leaves the execution's state alone.
TEST_F(BuildWindow, CompileEndingDuringAnExecutionKeepsTheRun) {
    auto run = startEndlessRun();
    ASSERT_TRUE(run);
    ASSERT_EQ(project->Build().RunCompiler(samplePath("factorial.lcp"), CProjectBuild::CompileFor::Compile), 1);
    ASSERT_TRUE(testing::waitFor([] { return runs::threadCount() == 1; }));
    EXPECT_EQ(project->Build().Interpreter(), run);
    EXPECT_TRUE(project->Build().IsRunning());
    testing::BoxCatcher boxes;
    EXPECT_FALSE(window()->close());
}

// Closing the window while its compiler runs: the runner writes nowhere.
TEST_F(BuildWindow, WindowClosedWhileItsCompilerRuns) {
    show(samplePath("lists.lcp"));
    project->Build().Compile();
    ASSERT_TRUE(frame->CloseWorkspace(project));
    project = nullptr;
    EXPECT_TRUE(testing::waitFor([] { return runs::threadCount() == 0 && runs::processCount() == 0; }));
}

// A compile whose window closes before it ends: the window's refreshes have
// joined the indicator's users, and nothing is left to bring it back to rest
// but the end of the last run.  The compile is the stand-in compiler's, found
// on PATH, which runs until the test lets it end.
TEST_F(BuildWindow, IndicatorComesToRestAfterAClosedWindowsCompile) {
    const QString source = writeSample("held.lcp", "program ~x. x\n");
    const std::string release = source.toStdString() + ".release";
    ASSERT_EQ(::mkfifo(release.c_str(), 0600), 0);
    QTemporaryDir compilerFolder;
    ASSERT_TRUE(QFile::link(QStringLiteral(STAND_IN_COMPILER), compilerFolder.filePath("vrk")));
    show(source);
    auto* bar = dynamic_cast<CRunIndicatorBar*>(CQelApp::instance()->RunIndicator());
    ASSERT_NE(bar, nullptr);

    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(compilerFolder.path()));
    project->Build().Compile();
    qputenv("PATH", path);
    ASSERT_TRUE(testing::waitFor([&] { return bar->users() >= 2; }));
    ASSERT_EQ(runs::threadCount(), 1);
    ASSERT_TRUE(frame->CloseWorkspace(project));
    project = nullptr;
    int releaseEnd = -1;  // opens once the compiler waits at the other end
    ASSERT_TRUE(testing::waitFor([&] { return (releaseEnd = ::open(release.c_str(), O_WRONLY | O_NONBLOCK)) >= 0; }));
    ::close(releaseEnd);
    ASSERT_TRUE(testing::waitFor([] { return runs::threadCount() == 0; }));
    EXPECT_TRUE(testing::waitFor([&] { return bar->shownIcon() == RunIndicatorState::kIdleIcon; }));
    EXPECT_EQ(bar->users(), 0);
    EXPECT_FALSE(bar->isAnimationTimerActive());
}

// An exception that escapes a body ends only its thread: the owner reads the
// failure kind and, in a program with windows (this one's application object
// is the environment's), the exception's text shows in a box.
TEST(WorkerThread, ReportsAnEscapedExceptionInsteadOfSwallowingIt) {
    struct Case {
        std::function<void()> body;
        ThreadFailure failure;
        std::string text;
    };
    const std::vector<Case> cases = {
        {[] {}, ThreadFailure::None, ""},
        {[] { throw std::runtime_error("the table is full"); }, ThreadFailure::Exception, "the table is full"},
        {[] { throw std::bad_alloc(); }, ThreadFailure::OutOfMemory, "out of memory"},
        {[] { throw 42; }, ThreadFailure::Exception, "unknown exception"},
    };
    for (const Case& c : cases) {
        testing::BoxCatcher boxes;
        auto thread = WorkerThread::start(c.body, {});
        ASSERT_TRUE(thread->wait(20000));
        EXPECT_EQ(thread->failure(), c.failure) << c.text;
        if (c.text.empty()) {
            EXPECT_TRUE(boxes.texts().empty());
        } else {
            ASSERT_EQ(boxes.texts().size(), 1u);
            EXPECT_NE(boxes.texts().front().find(c.text), std::string::npos) << boxes.texts().front();
            EXPECT_EQ(boxes.boxes().front().icon, MessageIcon::Error);
        }
    }
}

// The exit prompt counts a running compiler and its runner, and Yes ends both.
TEST(ExitPrompt, KillsARunningCompiler) {
    CQelApp& application = *CQelApp::instance();
    auto console = std::make_shared<testing::RecordingConsole>();
    ASSERT_EQ(startCompiler({STAND_IN_COMPILER, {"/work/slow.lcp"}, {}}, {console, {}, {}}, EndNotice::ToEditor), 1);
    ASSERT_TRUE(testing::waitFor([&] { return console->shown() == "started\n"; }));

    testing::BoxCatcher boxes(MessageResult::Yes);
    application.ExitPrompt();
    ASSERT_EQ(boxes.texts().size(), 1u);
    EXPECT_EQ(boxes.texts()[0],
              "There are still some Threads/Process runing.\nProcess : 1\nThread(s): 1\nDo you want to kill them?");
    EXPECT_TRUE(application.Processes().empty());
    EXPECT_TRUE(application.Threads().empty());
    application.ExitPrompt();
    EXPECT_EQ(boxes.texts().size(), 1u) << "nothing is left to ask about";
}

// Closing the program during an execution goes to the exit prompt (the
// workspace window alone would refuse), and Yes ends the run and closes.
TEST(ExitPrompt, ClosingTheProgramDuringAnExecutionOffersToKillIt) {
    QTemporaryDir folder;
    ASSERT_TRUE(testing::copySamplesAndLibrary(folder.path()));
    QTemporaryDir programs;
    const std::string endless = testing::compileProgram(programs, "endless.lcp", testing::kEndlessProgram);
    ASSERT_FALSE(endless.empty());
    settings::write(settings::MaxSteps, 2'000'000'000);

    CQelApp& application = *CQelApp::instance();
    ASSERT_TRUE(application.InitInstance({folder.filePath("samples/samples.qel")}));
    ASSERT_EQ(application.MainFrame()->Workspaces().size(), 1);
    auto* project = dynamic_cast<CBuildProject*>(application.MainFrame()->Workspaces().front());
    ASSERT_NE(project, nullptr);
    project->ShowFileInEditor(QString::fromStdString(endless), kNoTreeItem);
    project->Build().Execute();
    auto run = project->Build().Interpreter();
    ASSERT_TRUE(run);
    ASSERT_TRUE(testing::waitFor([&] { return run->Interpreter().stepCount() > 1000; }));
    settings::write(settings::MaxSteps, 10000);

    testing::BoxCatcher boxes(MessageResult::Yes);
    EXPECT_TRUE(application.OnCloseMainWindow());
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{exitPromptText(0, 1).toStdString()});
    EXPECT_TRUE(run->IsFinished());
    EXPECT_TRUE(application.Threads().empty());
    EXPECT_TRUE(application.MainFrame()->Workspaces().empty());
    application.ExitInstance();
    EXPECT_EQ(boxes.texts().size(), 1u) << "nothing is left to ask about at exit";
}

}  // namespace
}  // namespace qel

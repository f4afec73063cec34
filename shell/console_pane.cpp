// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/console_pane.h"

#include "compiler/source_index.h"
#include "console/cio_view.h"
#include "editor/byte_text.h"
#include "editor/eval_line.h"
#include "editor/input_window.h"
#include "platform/settings_store.h"
#include "runs/evaluation.h"
#include "runs/memory_compile.h"
#include "runs/project_build.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Builds the pane that holds the console and, for a project that can build, an evaluation line
// under it. A link object, owned by that line, carries a submitted term together with the editor's
// text and the earlier typed definitions to the project's build, and stores the definitions that
// come back. While a run exists the line is disabled; the project's run state signal enables it
// again and may return the focus. The same sources and definitions feed the line's completions.
constexpr const char* kHistoryValue = "EvalHistory";

// Joins one evaluation line to its workspace.
class EvalLineLink final : public QObject {
public:
    EvalLineLink(CEvalLine* line, CBuildProject* project, CInputWindow* editor)
        : QObject(line), m_pLine(line), m_pProject(project), m_pEditor(editor) {
        line->SetHistoryStore(
            {[this] { return qel::settings::readString(Section(), kHistoryValue, ""); },
             [this](const std::string& text) { qel::settings::writeString(Section(), kHistoryValue, text); }});
        connect(line, &CEvalLine::evaluateRequested, this, &EvalLineLink::Evaluate);
        line->SetCompletions([this](const QString& prefix) { return Completions(prefix); });
        line->installEventFilter(this);
        connect(project, &CProject::runStateChanged, this, &EvalLineLink::FollowRunState);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The line belongs to the console: focusing it makes the workspace
        // find its console, where the run will write.
        if (watched == m_pLine && event->type() == QEvent::FocusIn)
            m_pProject->OnViewActivated(qel::ViewKind::Console);
        // The focus event is only observed: the base filter lets it through, so the line still
        // gets it.
        return QObject::eventFilter(watched, event);
    }

private:
    // Worked out at each read and write, so the history follows the workspace key of that moment.
    std::string Section() const {
        return std::string(qel::settings::kProjects) + m_pProject->GetWorkspaceKey().toStdString();
    }

    std::vector<vrk::RootSource> Sources() const {
        if (!m_pEditor || !m_pEditor->isEnabled())
            return {};
        // Taken from the editor and not from the disk, so unsaved changes count, in the bytes the
        // file's format gives them.
        const QByteArray bytes = qel::encodeText(m_pEditor->EditorText(), m_pEditor->FileFormat());
        return qel::evaluationSources(m_pEditor->GetFilePath().toStdString(), bytes.toStdString());
    }

    // The names the term would see: the ones typed here, and the editor's
    // when the term sees its file, else the standard library's.
    QList<QPair<QString, QString>> Completions(const QString& prefix) {
        QList<QPair<QString, QString>> list = FileCompletions(prefix);
        for (const auto& [name, line] : qel::typedDefinitions(m_pProject->GetEvalDefinitions())) {
            const QString typed = QString::fromStdString(name);
            if (!typed.startsWith(prefix))
                continue;
            // A typed definition replaces an entry of the same name: if the file and the typed
            // lines both define id, the list shows id once, with the typed text.
            list.removeIf([&](const auto& entry) { return entry.first == typed; });
            list.append({typed, QString::fromStdString(line)});
        }
        std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        return list;
    }

    QList<QPair<QString, QString>> FileCompletions(const QString& prefix) {
        // Sources that are not empty also prove that the editor still exists, so it needs no check
        // of its own here.
        if (!Sources().empty())
            return m_pEditor->CompletionsFor(prefix);
        const vrk::Options options = qel::compilerOptionsFromSettings(vrk::kTermName);
        const std::string library = vrk::findStandardLibrary(options, qel::compilerStandardDirs()).generic_string();
        // The library is read through a one-line source that includes it, and is indexed anew at
        // each call.
        const vrk::SourceIndex index =
            vrk::indexSource(vrk::kTermName, "include \"" + library + "\"\n", options, qel::compilerStandardDirs());
        QList<QPair<QString, QString>> list;
        for (const vrk::DefinitionSite& site : index.definitions) {
            const QString name = QString::fromStdString(site.name);
            if (name.startsWith(prefix))
                list.append({name, QString::fromStdString(site.text)});
        }
        return list;
    }

    void Evaluate(const QString& line) {
        CProjectBuild& build = m_pProject->Build();
        if (build.Interpreter())
            return;
        if (!m_pProject->Console())
            m_pProject->OnViewActivated(qel::ViewKind::Console);
        const qel::EvaluationOutcome outcome = qel::evaluateLine(build, m_pProject->Console(), line.toStdString(),
                                                                 Sources(), m_pProject->GetEvalDefinitions());
        // Stored before looking at whether a run started, so definitions are kept even when
        // nothing runs; without a new set the old ones stay.
        if (outcome.definitions)
            m_pProject->SetEvalDefinitions(*outcome.definitions);
        if (outcome.started) {
            // Asked before the line is disabled, since a disabled widget loses the focus.
            const bool focused = m_pLine->hasFocus();
            m_pLine->setEnabled(false);
            // Where Qt moved the focus away from the disabled line; it comes
            // back when the run is over unless the user has moved it since.
            m_pFocusTaker = focused ? QApplication::focusWidget() : nullptr;
            m_bRefocus = focused;
        } else if (outcome.error.column > 0) {
            m_pLine->PointAt(outcome.error.column, outcome.error.length);
        }
    }

    void FollowRunState() {
        const bool idle = !m_pProject->Build().Interpreter();
        // The signal may come without a change between idle and running; then the line already has
        // the right state and the focus is left alone.
        if (idle == m_pLine->isEnabled())
            return;
        m_pLine->setEnabled(idle);
        // If the focus went to the console when the run started and is still there, the line takes
        // it back; if the user has since clicked into the editor, it stays there. Two null
        // pointers, no focus then and none now, also count as unmoved.
        if (idle && m_bRefocus && QApplication::focusWidget() == m_pFocusTaker.data())
            m_pLine->setFocus(Qt::OtherFocusReason);
        if (idle)
            m_bRefocus = false;
    }

    CEvalLine* m_pLine;
    CBuildProject* m_pProject;
    QPointer<CInputWindow> m_pEditor;
    QPointer<QWidget> m_pFocusTaker;
    bool m_bRefocus = false;
};

}  // namespace

QWidget* createConsolePane(CIoView* console, CProject* project, CInputWindow* editor) {
    auto* pane = new QWidget();
    pane->setObjectName(QStringLiteral("ConsolePane"));
    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The stretch of 1 gives spare height to the console; the evaluation line, added without one,
    // keeps its own. The layout also makes the pane the console's parent.
    layout->addWidget(console, 1);
    if (auto* build = dynamic_cast<CBuildProject*>(project)) {
        auto* line = new CEvalLine(pane);
        layout->addWidget(line);
        // No pointer is kept: the line is the link's parent and deletes it.
        new EvalLineLink(line, build, editor);
    }
    return pane;
}

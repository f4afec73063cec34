// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The step view of the run explorer: a program reduced one beta step at a
// time, leftmost outermost, as the textbooks do it.  Beside the list of
// steps it shows the term before a step with the redex marked (the
// abstraction, the occurrences of its variable, the argument) and the term
// after it with the copies of the argument marked, each as text and as a
// picture.  Step, Step 10 and Run to end take the leftmost-outermost redex;
// a click on any redex in the text or the picture of the term now contracts
// that one instead, a step chosen by hand and listed as such.  Back undoes
// the last step.  A term too large to read whole is drawn around its redex.

#include "explorer/model/run_recorder.h"
#include "explorer/model/step_session.h"

#include <QWidget>
#include <memory>
#include <optional>

class QAbstractItemModel;
class QAction;
class QLabel;
class QListView;
class QTimer;
class QToolBar;

namespace qel::explorer {

class StepList;
class StepText;
class TermPicture;

class StepView final : public QWidget {
    Q_OBJECT
public:
    // Terms of more nodes than this are drawn around the node they are about.
    static constexpr std::size_t kReadableNodes = 160;

    explicit StepView(QWidget* parent = nullptr);
    ~StepView() override;

    // Steps `program` from its start, unless it is the term stepped already;
    // `declarations` name its subterms.  Null: nothing to step.
    void setProgram(TermPtr program, const std::vector<NamedTerm>& declarations);
    const TermPtr& program() const { return m_program; }
    // A line about the recorded run itself, shown above the steps.
    void setRunSummary(const QString& text);

    void step();
    void stepTen();
    void runToEnd();  // or stops a Run to end that goes on
    void back();
    // The step of the redex around node `node` of the term now, chosen by
    // hand; false when there is none.
    bool chooseAt(std::uint32_t node);

    // For tests and screenshots.
    const StepSession* session() const { return m_session.get(); }
    StepText* beforeText() const { return m_beforeText; }
    StepText* afterText() const { return m_afterText; }
    TermPicture* beforePicture() const { return m_beforePicture; }
    TermPicture* afterPicture() const { return m_afterPicture; }
    QListView* stepList() const { return m_list; }
    QString statusText() const;
    bool runningToEnd() const;

signals:
    // Step was asked for with nothing to step: a run is to record the program.
    void runWanted();

private:
    // What the two panes show: a step taken, or the next one (`record`
    // then holds the term now and what Step would make of it).
    struct Shown {
        StepRecord record;
        bool next = false;
    };

    QToolBar* buildToolBar();
    QWidget* buildPane(const QString& name, QLabel*& heading, StepText*& text);
    static TermPicture* buildPicture(const QString& name, QWidget* parent);
    void takeSteps(std::uint64_t count);
    void runChunk();
    void afterChange(const QString& note = {});
    void showSelected();
    void showBefore(const Shown& shown);
    void showAfter(const Shown& shown);
    std::optional<Shown> selected();
    Shown nextStep();
    void updateActions();
    std::vector<std::string> namesOf(const TermSnapshot& term) const;

    TermPtr m_program;
    std::vector<NamedTerm> m_declarations;
    std::unique_ptr<StepSession> m_session;
    std::uint64_t m_pendingSteps = 0;  // asked for before there was a program
    std::optional<Shown> m_next;       // cached for the term now
    std::uint64_t m_runLeft = 0;       // of a Run to end
    QTimer* m_runTimer;

    QToolBar* m_bar = nullptr;
    QAction* m_stepAction = nullptr;
    QAction* m_tenAction = nullptr;
    QAction* m_runAction = nullptr;
    QAction* m_backAction = nullptr;
    QAction* m_treeAction = nullptr;
    QAction* m_namesAction = nullptr;
    QLabel* m_summary = nullptr;
    QListView* m_list = nullptr;
    StepList* m_model = nullptr;
    QLabel* m_beforeHeading = nullptr;
    QLabel* m_afterHeading = nullptr;
    StepText* m_beforeText = nullptr;
    StepText* m_afterText = nullptr;
    TermPicture* m_beforePicture = nullptr;
    TermPicture* m_afterPicture = nullptr;
    QLabel* m_status = nullptr;
};

// The step view's line about a recorded run: how its own steps ended, or,
// for a pass-based run, that the view steps the program another way.
QString stepsSummary(const Recording& run);

}  // namespace qel::explorer

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The run explorer's page that runs the workspace's compiled program under
// each strategy (normal order, applicative order, leftmost outermost),
// quietly and with the run settings an execution would have now, and shows
// the outcomes side by side.  The table belongs to the workspace and program
// it ran for: it empties as soon as another one is current.

#include "explorer/model/strategy_run.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <vector>

class CProject;
class QLabel;
class QPushButton;
class QTableWidget;

namespace qel::explorer {

class ComparePage final : public QWidget {
    Q_OBJECT
public:
    // The strategies in the order of the table's columns.
    static const std::vector<Strategy>& strategies();

    explicit ComparePage(QWidget* parent = nullptr);

    // The workspace whose program is compared (null: none).
    void followWorkspace(CProject* project);
    // Starts the runs; the table fills when they have ended.
    void compare();
    QTableWidget* table() const { return m_table; }
    QLabel* note() const { return m_note; }

signals:
    void finished();

private:
    // What a comparison ran for.
    struct Subject {
        QPointer<CProject> project;
        QString program;
        bool operator==(const Subject& other) const { return project == other.project && program == other.program; }
    };
    Subject current() const;
    void forgetIfStale();
    void showResults(const Subject& ranFor, const std::vector<StrategyResult>& results);
    void fillColumn(int column, const StrategyResult& result);
    void markSmaller(const std::vector<StrategyResult>& results);
    void updateButton();

    QPointer<CProject> m_project;
    QMetaObject::Connection m_titleWatch;
    Subject m_shown;  // what the table holds; no project: nothing
    bool m_busy = false;
    QPushButton* m_button = nullptr;
    QLabel* m_note = nullptr;
    QTableWidget* m_table = nullptr;
};

}  // namespace qel::explorer

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The evaluation line under a workspace's console: the user types a term (or
// a definition or a command) and Return asks for it to be evaluated.  Up and
// Down walk the lines typed before, which the line keeps through a store of
// its workspace's.

#include "console/eval_history.h"
#include "editor/name_completer.h"

#include <QLineEdit>
#include <functional>
#include <string>

class CEvalLine final : public QLineEdit {
    Q_OBJECT
public:
    // Where the history lives; read at the start of each walk and each
    // evaluation, written after each evaluation.
    struct HistoryStore {
        std::function<std::string()> load;
        std::function<void(const std::string&)> save;
    };

    explicit CEvalLine(QWidget* parent = nullptr);

    void SetHistoryStore(HistoryStore store) { m_store = std::move(store); }

    // The definition names the term can use that begin with a prefix, each
    // with a hint; typing "_" offers them.
    using Completions = qel::NameCompleter::Names;
    void SetCompletions(Completions completions) { m_completions = std::move(completions); }

    // Selects `length` characters from `column` (from 1) and takes the focus:
    // where a compile error in the typed term lies.
    void PointAt(int column, int length);

signals:
    // Return on a term that is not blank; the term has entered the history.
    void evaluateRequested(const QString& term);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // Draws the hint while the line is empty.
    void paintEvent(QPaintEvent* event) override;

private:
    void submit();
    void updateCompletion();
    void insertCompletion(const QString& name);
    int wordStart() const;
    void step(bool back);
    qel::EvalHistory LoadHistory() const;

    HistoryStore m_store;
    Completions m_completions;
    qel::NameCompleter* m_pCompleter = nullptr;
    QString m_hint;  // what an empty line shows
    qel::EvalHistory m_walk;
    bool m_bWalking = false;
};

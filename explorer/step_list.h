// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The list of the step view: one row per step a session keeps (its number,
// its redex, and whether it was chosen by hand), then a row for the step
// that comes next.

#include "explorer/model/step_session.h"

#include <QAbstractListModel>
#include <unordered_map>

namespace qel::explorer {

class StepList final : public QAbstractListModel {
    Q_OBJECT
public:
    explicit StepList(QObject* parent = nullptr);

    // Rows follow `session`, which outlives the list's use of it (null:
    // no rows); call changed() after every step and Back.
    void setSession(const StepSession* session);
    void changed();

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // The step of a row; null for the last row, the step to come.
    const StepRecord* recordAt(int row) const;
    int nextRow() const { return rowCount() - 1; }

private:
    QString redexText(const StepRecord& record) const;
    QString nextText() const;

    const StepSession* m_session = nullptr;
    mutable std::unordered_map<std::uint64_t, QString> m_texts;  // by step number
};

// A term's text cut to `most` characters, with "…" where it was cut.
QString shortText(const std::string& text, int most);

}  // namespace qel::explorer

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The list a completer offers for definition names: each row shows the name
// and the first line of its definition, and completes to the name alone.

#include <QtCore/qnamespace.h>
#include <QList>
#include <QPair>
#include <QString>

class QStandardItemModel;

namespace qel {

// The item role that holds the name a row completes to.
constexpr int kCompletionNameRole = Qt::UserRole + 1;

enum class CompletionHints { InRowOnly, AlsoAsToolTip };

// Replaces the rows of `model` with `names` (name, definition text).
void fillNameCompletions(QStandardItemModel& model, const QList<QPair<QString, QString>>& names, CompletionHints hints);

}  // namespace qel

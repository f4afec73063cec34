// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/name_completions.h"

#include <QStandardItemModel>

namespace qel {

// Rebuilds a completer's model with one item per pair, showing name and first definition line
// while a separate role keeps the bare name.
void fillNameCompletions(QStandardItemModel& model, const QList<QPair<QString, QString>>& names,
                         CompletionHints hints) {
    model.clear();
    for (const auto& [name, hint] : names) {
        auto* item = new QStandardItem(name + QStringLiteral("    ") + hint.section(QLatin1Char('\n'), 0, 0));
        item->setData(name, kCompletionNameRole);
        // The tooltip is rich text, so the definition is escaped and <pre> keeps its line breaks.
        if (hints == CompletionHints::AlsoAsToolTip)
            item->setToolTip(QStringLiteral("<pre>%1</pre>").arg(hint.toHtmlEscaped()));
        model.appendRow(item);
    }
}

}  // namespace qel

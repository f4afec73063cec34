// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The list of definition names that the editor and the evaluation line offer
// as a name is typed: it opens when "_" is typed (or is asked for), narrows
// as the name grows, and each row shows a name with the first line of its
// definition.  Choosing a row hands its name to the widget.

#include <QList>
#include <QObject>
#include <QPair>
#include <QRect>
#include <QString>
#include <functional>

class QCompleter;
class QKeyEvent;
class QStandardItemModel;
class QWidget;

namespace qel {

class NameCompleter final : public QObject {
    Q_OBJECT
public:
    // The names that begin with a prefix, each with its definition text.
    using Names = std::function<QList<QPair<QString, QString>>(const QString& prefix)>;
    // Whether a row's tooltip shows the whole definition as well.
    enum class Hints { InRowOnly, AlsoAsToolTip };

    NameCompleter(QWidget* widget, Hints hints, int rows);

    // Follows the name being typed, `prefix`: opens the list on "_" or on
    // `explicitRequest`, narrows it while it is open, and hides it when
    // nothing fits or the text before the caret is no name.  `area` is
    // where the list opens (empty: under the whole widget).
    void Update(const QString& prefix, bool explicitRequest, const Names& names, const QRect& area = {});
    void Hide();
    bool IsShown() const;

    // What a key means while the list is shown.
    enum class Key {
        NotForTheList,   // the list is hidden, or the key is the widget's
        TakenByTheList,  // the list chooses or closes with it (the event is ignored)
        NameTypedInFull  // Return on a name that needs no completion; the list has closed
    };
    Key HandleKey(QKeyEvent* event);

signals:
    void chosen(const QString& name);

private:
    void Fill(const QList<QPair<QString, QString>>& names);

    QCompleter* m_pCompleter;
    QStandardItemModel* m_pModel;
    Hints m_hints;
};

}  // namespace qel

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main window's text keys (Undo, Cut, Copy, Paste, Select All with all
// their accelerators, Alt+Backspace among them) act on a one-line text field
// that has the keyboard, such as the evaluation line or a label being
// renamed in the tree, instead of on the workspace's active view.

#include <QKeySequence>
#include <QList>
#include <QObject>

class QKeyEvent;
class QLineEdit;
class QWidget;

class CTextFieldKeys final : public QObject {
    Q_OBJECT
public:
    // Watches the keys typed into the fields of `window`.
    explicit CTextFieldKeys(QWidget* window);
    ~CTextFieldKeys() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Edit { Undo, Cut, Copy, Paste, SelectAll };
    struct Binding {
        QKeySequence keys;
        Edit edit;
    };
    QLineEdit* fieldFor(QObject* watched) const;
    const Binding* bindingFor(const QKeyEvent& key) const;
    static void apply(QLineEdit& field, Edit edit);

    QWidget* m_pWindow;
    QList<Binding> m_bindings;
};

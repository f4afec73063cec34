// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/text_field_keys.h"

#include "resources/menus.h"
#include "resources/resource_ids.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

using namespace qel::res;

// Carries out the editing accelerators on the focused one-line field of one window. The
// constructor collects the key bindings from the accelerator table and installs an
// application-wide event filter. For each key event the filter finds the field, then the binding,
// and either claims the key or applies the edit.
CTextFieldKeys::CTextFieldKeys(QWidget* window) : QObject(window), m_pWindow(window) {
    const std::pair<int, Edit> edits[] = {{ID_EDIT_UNDO, Edit::Undo},
                                          {ID_EDIT_CUT, Edit::Cut},
                                          {ID_EDIT_COPY, Edit::Copy},
                                          {ID_EDIT_PASTE, Edit::Paste},
                                          {ID_EDIT_SELECT_ALL, Edit::SelectAll}};
    // An id may occur several times in the table, and each occurrence gives its own binding, so
    // alternative keys for one edit all work.
    for (const Accelerator& accelerator : accelerators())
        for (const auto& [id, edit] : edits)
            if (accelerator.id == id)
                m_bindings.append(
                    {QKeySequence(QString::fromLatin1(accelerator.key), QKeySequence::PortableText), edit});
    qApp->installEventFilter(this);
}

CTextFieldKeys::~CTextFieldKeys() { qApp->removeEventFilter(this); }

QLineEdit* CTextFieldKeys::fieldFor(QObject* watched) const {
    auto* field = qobject_cast<QLineEdit*>(watched);
    // A field in a dialog has the dialog as its window(), so its keys are left alone even when the
    // dialog belongs to this window.
    if (!field || !field->hasFocus() || field->window() != m_pWindow)
        return nullptr;
    return field;
}

// The pointer returned points into m_bindings, which is filled only in the constructor and so
// stays valid.
const CTextFieldKeys::Binding* CTextFieldKeys::bindingFor(const QKeyEvent& key) const {
    const QKeySequence typed(key.keyCombination());
    for (const Binding& binding : m_bindings)
        if (binding.keys.matches(typed) == QKeySequence::ExactMatch)
            return &binding;
    return nullptr;
}

void CTextFieldKeys::apply(QLineEdit& field, Edit edit) {
    switch (edit) {
    case Edit::Undo: field.undo(); break;
    case Edit::Cut: field.cut(); break;
    case Edit::Copy: field.copy(); break;
    case Edit::Paste: field.paste(); break;
    case Edit::SelectAll: field.selectAll(); break;
    }
}

// The field claims the key before the window's shortcut sees it, then
// carries it out on itself.
bool CTextFieldKeys::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress)
        return false;
    QLineEdit* field = fieldFor(watched);
    if (!field)
        return false;
    const Binding* binding = bindingFor(*static_cast<QKeyEvent*>(event));
    if (!binding)
        return false;
    // Qt sends ShortcutOverride before it tries shortcuts. Accepting it makes the key arrive as an
    // ordinary KeyPress, which comes back through this filter and does the edit.
    if (event->type() == QEvent::ShortcutOverride) {
        event->accept();
        return true;
    }
    apply(*field, binding->edit);
    // Stops the key here, so that the field does not handle it a second time.
    return true;
}

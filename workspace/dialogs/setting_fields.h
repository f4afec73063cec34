// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one mapping between a settings page's controls and the store: each
// field names a key of the settings table, how its value is held and the
// control that shows it.  A field's value travels store -> value -> control
// when a dialog opens, and control -> value -> store when it closes.

#include "core/settings_table.h"

#include <QString>
#include <cstdint>

class QWidget;

namespace qel {

enum class FieldKind {
    Flag,          // a 32-bit integer; a check box or radio button, ticked when not 0
    InvertedFlag,  // the same, ticked when 0 ("Optimize" edits NoOptimizing)
    Text,          // a string in a line edit
    Number32,      // an unsigned 32-bit integer as decimal text in a line edit
    Number64,      // an unsigned 64-bit integer as decimal text in a line edit
    Kept,          // a 32-bit integer with no control: written back as it was read
};

struct SettingField {
    const settings::Key* key;
    FieldKind kind;
    QWidget* control = nullptr;  // a QAbstractButton for flags, a QLineEdit for text and numbers
};

// A field's value between the store and the control.
struct FieldValue {
    std::uint64_t number = 0;  // 32-bit integers as their 32 bits
    QString text;
};

FieldValue readField(const SettingField& field);
void writeField(const SettingField& field, const FieldValue& value);

void showField(const SettingField& field, const FieldValue& value);
// Takes the control's value into `value`.  Returns false, leaving `value` as
// it was, when a number field's text is no unsigned decimal number that fits.
bool takeField(const SettingField& field, FieldValue& value);

}  // namespace qel

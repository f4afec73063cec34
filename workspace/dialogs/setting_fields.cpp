// SPDX-License-Identifier: GPL-3.0-or-later
#include "workspace/dialogs/setting_fields.h"

#include "platform/settings_store.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <cstdint>
#include <limits>
#include <optional>

namespace qel {
namespace {

namespace s = settings;

// Moves a setting between the store, a `FieldValue` and its control, converting by the field's
// kind. `readField` and then `showField` carry it to the control, `takeField` and then
// `writeField` back. No function here touches both store and control, so a value can be held in
// between until it is written.
bool isNumber(FieldKind kind) { return kind == FieldKind::Number32 || kind == FieldKind::Number64; }

std::uint64_t largest(FieldKind kind) {
    return kind == FieldKind::Number64 ? std::numeric_limits<std::uint64_t>::max()
                                       : std::numeric_limits<std::uint32_t>::max();
}

// Digits only (surrounding blanks aside), at most `maximum`.
std::optional<std::uint64_t> parseUnsigned(const QString& input, std::uint64_t maximum) {
    const QString text = input.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    // Signs, inner blanks and digits of other scripts are refused here, before Qt converts the
    // text.
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    bool ok = false;
    const qulonglong n = text.toULongLong(&ok);
    // `ok` is false beyond 64 bits; the second test holds 32-bit fields to their range, so
    // 4294967296 fails there.
    if (!ok || n > maximum)
        return std::nullopt;
    return n;
}

}  // namespace

FieldValue readField(const SettingField& field) {
    FieldValue value;
    switch (field.kind) {
    case FieldKind::Text: value.text = QString::fromStdString(s::readText(*field.key)); break;
    case FieldKind::Number64: value.number = s::readUnsigned64(*field.key); break;
    // Going through 32 bits turns a stored -1 into 4294967295; widened directly it would become
    // 18446744073709551615, which a 32-bit field could not take back.
    default: value.number = static_cast<std::uint32_t>(s::read(*field.key)); break;
    }
    return value;
}

void writeField(const SettingField& field, const FieldValue& value) {
    switch (field.kind) {
    case FieldKind::Text: s::writeText(*field.key, value.text.toStdString()); break;
    case FieldKind::Number64: s::writeUnsigned64(*field.key, value.number); break;
    default: s::write(*field.key, static_cast<std::int32_t>(static_cast<std::uint32_t>(value.number))); break;
    }
}

void showField(const SettingField& field, const FieldValue& value) {
    if (auto* button = qobject_cast<QAbstractButton*>(field.control))
        button->setChecked(field.kind == FieldKind::InvertedFlag ? value.number == 0 : value.number != 0);
    else if (auto* edit = qobject_cast<QLineEdit*>(field.control))
        edit->setText(field.kind == FieldKind::Text ? value.text
                                                    : QString::number(static_cast<qulonglong>(value.number)));
}

bool takeField(const SettingField& field, FieldValue& value) {
    if (auto* button = qobject_cast<QAbstractButton*>(field.control)) {
        const bool ticked = button->isChecked();
        // A ticked inverted flag gives 0. A plain flag stored as 2 comes back as 1, since a tick
        // holds no more.
        value.number = (field.kind == FieldKind::InvertedFlag ? !ticked : ticked) ? 1 : 0;
    } else if (auto* edit = qobject_cast<QLineEdit*>(field.control)) {
        if (!isNumber(field.kind)) {
            value.text = edit->text();
            return true;
        }
        const std::optional<std::uint64_t> number = parseUnsigned(edit->text(), largest(field.kind));
        if (!number)
            return false;
        value.number = *number;
    }
    // A `Kept` field without a control also gets here, its value still as read.
    return true;
}

}  // namespace qel

// SPDX-License-Identifier: GPL-3.0-or-later
#include "workspace/dialogs/settings_sheets.h"

#include "workspace/dialogs/settings_pages.h"

CBuildSettings::CBuildSettings(QWidget* parent) : SettingsDialog(QStringLiteral("Build Settings"), parent) {
    auto* general = new CBuildSettingsPage1;
    addPage(general, general->fields());
    auto* compiler = new CBuildSettingsPage2;
    addPage(compiler, compiler->fields());
    auto* interpreter = new CBuildSettingsPage3;
    addPage(interpreter, interpreter->fields());
}

CProjectOptionSheet::CProjectOptionSheet(QWidget* parent)
    : SettingsDialog(QStringLiteral("Workspace Properties"), parent) {
    auto* general = new CProjectOptionPage1;
    addPage(general, general->fields());
    addPage(new CProjectOptionPage2, {});
}

namespace qel {
namespace {

namespace s = settings;

// The page shows exactly one depth: deep wins over low, low over none.
void reduceRetranslation(SettingsDialog& dialog) {
    const auto flag = [&](const s::Key& key) { return std::int32_t(dialog.value(key).number); };
    const s::Retranslation depth =
        s::reconcile(flag(s::RetranslationNone), flag(s::RetranslationLow), flag(s::RetranslationDeep));
    dialog.value(s::RetranslationNone).number = std::uint32_t(depth.none);
    dialog.value(s::RetranslationLow).number = std::uint32_t(depth.low);
    dialog.value(s::RetranslationDeep).number = std::uint32_t(depth.deep);
}

// The page has a button per strategy, the store two flags for the normal
// orders: leftmost outermost holds only together with NormalOrder, so that a
// reader without it runs the pass-based normal order.  Shown, the normal
// order's button stands for the pass-based one alone.
void splitStrategy(SettingsDialog& dialog) {
    FieldValue& normal = dialog.value(s::NormalOrder);
    FieldValue& leftmost = dialog.value(s::LeftmostOutermost);
    const bool chosen = s::leftmostChosen(std::int32_t(normal.number), std::int32_t(leftmost.number));
    leftmost.number = chosen ? 1 : 0;
    if (chosen)
        normal.number = 0;
}

// Choosing leftmost outermost stores NormalOrder 1 beside it; choosing
// either of the others has cleared its button, and so its flag.
void joinStrategy(SettingsDialog& dialog) {
    if (dialog.value(s::LeftmostOutermost).number != 0)
        dialog.value(s::NormalOrder).number = 1;
}

}  // namespace

// OK and Cancel both write every value back; Cancel's values are those of
// the last page change or Apply.
void runBuildSettings(QWidget* parent, const std::function<void()>& refreshStrategy) {
    CBuildSettings dialog(parent);
    dialog.readStore();
    reduceRetranslation(dialog);
    splitStrategy(dialog);
    dialog.exec();
    joinStrategy(dialog);
    dialog.writeStore();
    if (refreshStrategy)
        refreshStrategy();
}

void runProjectOptions(QWidget* parent) {
    CProjectOptionSheet dialog(parent);
    dialog.readStore();
    dialog.exec();
    dialog.writeStore();
}

}  // namespace qel

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Small pieces the explorer's pages share: counts written as the user reads
// them, and the Build menu of a workspace.

#include "runs/project_build.h"

#include <QLocale>
#include <QString>
#include <cstdint>

namespace qel::explorer {

// 12345 as "12,345".
inline QString number(std::int64_t value) { return QLocale(QLocale::English).toString(static_cast<qlonglong>(value)); }

// The steps a pass took, from the steps done before it and after it:
// "steps 11–20", "step 20", or "no steps" for a pass that took none.
inline QString stepRange(std::int64_t before, std::int64_t after) {
    if (after <= before)
        return QStringLiteral("no steps");
    if (after == before + 1)
        return QStringLiteral("step %1").arg(number(after));
    return QStringLiteral("steps %1\u2013%2").arg(number(before + 1), number(after));
}

// The Build menu of a workspace that has one, else null.
inline CProjectBuild* buildOf(CProject* project) {
    auto* build = dynamic_cast<CBuildProject*>(project);
    return build ? &build->Build() : nullptr;
}

}  // namespace qel::explorer

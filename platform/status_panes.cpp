// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/status_panes.h"

namespace {
// Publishes the most recently constructed panes object through one pointer, which the free
// functions test before use. Destroying an older object leaves a newer one's pointer in place.
CStatusPanes* s_panes = nullptr;
}

CStatusPanes::CStatusPanes() { s_panes = this; }

CStatusPanes::~CStatusPanes() {
    if (s_panes == this)
        s_panes = nullptr;
}

CStatusPanes* CStatusPanes::instance() { return s_panes; }

namespace qel {
void setStatusPaneText(int index, const QString& text) {
    if (s_panes)
        s_panes->SetPaneText(index, text);
}
QString statusPaneText(int index) { return s_panes ? s_panes->GetPaneText(index) : QString(); }
}  // namespace qel

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The setup's message boxes: caption "QEL - Setup", an OK button and the
// message's icon.  Tests replace the boxes with a handler.

#include "setup/installation.h"

#include <functional>

class QWidget;

namespace setup {

inline constexpr char kSetupCaption[] = "QEL - Setup";

void showSetupMessage(const SetupMessage& message, QWidget* parent);

// An empty handler restores the real boxes.
void setSetupMessageHandler(MessageSink handler);

}  // namespace setup

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The setup program: one modal dialog, and the program ends with it.

#include <QApplication>

namespace setup {

class CSetupApp final : public QApplication {
    Q_OBJECT
public:
    CSetupApp(int& argc, char** argv);

    // Shows the dialog until it is closed; returns the program's exit code.
    int Run();
};

}  // namespace setup

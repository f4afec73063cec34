// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The setup's about box: icon, program name and version, makers and authors.

#include <QDialog>

namespace setup {

class CAboutDlg final : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);
};

}  // namespace setup

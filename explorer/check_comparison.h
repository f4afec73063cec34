// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The run explorer's page for the checks of the last Check: the failed
// checks in a list, and the chosen one with what it should have given and
// what it gave side by side, each as text, decoded value and picture, the
// first subterm where the two part marked in both.

#include "explorer/term_picture.h"

#include <QWidget>
#include <memory>
#include <string>

class QComboBox;
class QLabel;
class QTextBrowser;

namespace qel {
struct CheckReport;
struct CheckedItem;
}  // namespace qel

namespace qel::explorer {

class CheckComparison final : public QWidget {
    Q_OBJECT
public:
    explicit CheckComparison(QWidget* parent = nullptr);

    // Shows the report's first failed check; null: nothing was checked yet.
    void setReport(std::shared_ptr<const CheckReport> report);
    // Shows the failed check at `line` of `testFile`; false when the report
    // holds no such failure.
    bool showCheck(const std::string& testFile, int line);
    bool hasFailures() const;
    void setKind(PictureKind kind);

    // For tests and the screenshot.
    const CheckedItem* shownCheck() const { return m_shown; }
    TermPicture* expectedPicture() const { return m_expected.picture; }
    TermPicture* gotPicture() const { return m_got.picture; }
    QString expectedText() const;
    QString gotText() const;
    QString headingText() const;

private:
    // One side: what it is, its decoded value, its text and its picture.
    struct Side {
        QLabel* title = nullptr;
        QLabel* value = nullptr;
        QTextBrowser* text = nullptr;
        TermPicture* picture = nullptr;
    };
    Side buildSide(const QString& name, QWidget* parent);
    void show(const CheckedItem* item);
    void fillList();

    std::shared_ptr<const CheckReport> m_report;
    const CheckedItem* m_shown = nullptr;
    QComboBox* m_failures = nullptr;
    QLabel* m_heading = nullptr;
    Side m_expected;
    Side m_got;
};

}  // namespace qel::explorer

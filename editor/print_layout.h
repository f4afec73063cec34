// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The editor's text laid out on printer pages: a header line with a rule under
// it at the top of each page, the text in the body, and a footer line with a
// rule above it at the bottom.  Header and footer use the printer's default
// font; the body uses the editor's font.

#include <QFont>
#include <QRectF>
#include <QString>
#include <memory>

class QPainter;
class QPagedPaintDevice;
class QTextDocument;

namespace qel {

class PrintLayout {
public:
    PrintLayout(const QTextDocument& source, const QFont& bodyFont, QPagedPaintDevice* device, QString header,
                QString footer);
    ~PrintLayout();
    PrintLayout(const PrintLayout&) = delete;
    PrintLayout& operator=(const PrintLayout&) = delete;

    int pageCount() const;
    // The page (from 1) that holds the character at `position`.
    int pageOfPosition(int position) const;
    // Draws page `page` (from 1) with the painter open on the device.
    void paintPage(QPainter& painter, int page) const;
    // Prints pages `from` to `to` (from 1; 0 and 0 print all), with a new
    // page between them.  Returns false when the device could not be painted.
    bool print(int from = 0, int to = 0) const;

private:
    QPagedPaintDevice* m_pDevice;
    QString m_strHeader;
    QString m_strFooter;
    QFont m_headerFont;
    std::unique_ptr<QTextDocument> m_pBody;
    QRectF m_pageArea;
    QRectF m_bodyArea;
    int m_nLineHeight = 0;
};

// The one-line credit at the foot of every printed page.
inline constexpr const char* kPrintFooter = "Printed with Qelwright, the lambda calculus workbench";

}  // namespace qel

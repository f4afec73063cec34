// SPDX-License-Identifier: GPL-3.0-or-later
// Writes typical compiler and interpreter output into a console, double-clicks
// one compiler message (which highlights it) and saves the window as a PNG.
//
//   console_snapshot OUT.png [WIDTH HEIGHT]

#include "console/cio_view.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: console_snapshot OUT.png [WIDTH HEIGHT]\n");
        return 2;
    }
    CIoView view;
    // Both numbers are needed: with WIDTH alone argc is 3 and the size stays 900 by 300.
    view.resize(argc > 3 ? std::atoi(argv[2]) : 900, argc > 3 ? std::atoi(argv[3]) : 300);
    view.show();

    view.WriteString("Init ok...\n");
    view.WriteString("Compiling samples/church.lcp\n");
    view.WriteString("'samples/church.lcp' (12,5): unknown name 'succ'\n");
    view.WriteString("'samples/church.lcp' (17,22): definition 'plus' is never used\n");
    view.WriteString("2 messages.\n\n");
    view.WriteString("Strategy: normal order\n");
    view.ConsolePrintf("Result:\t\\f.\\x.f (f (f (f x)))\n");
    view.WriteString("Retranslation:\tfour\n");
    // Sixty openings and sixty closings balance around one x. With its label the line has 258
    // characters, which would fit one row of 900 pixels only at under 3.5 pixels each.
    std::string term = "\\f.\\x.";
    for (int i = 0; i < 60; ++i)
        term += "f (";
    term += "x";
    term.append(60, ')');
    view.WriteString("Long term: " + term + "\n");
    view.ConsolePrintf("Steps: %d  Objects: %d  Time: %.2f s\n", 1234, 56789, 0.04);

    QElapsedTimer settle;
    settle.start();
    // No exec() runs here, so this loop delivers the show, layout and paint events before the
    // click.
    while (settle.elapsed() < 200)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    // Two and a half rows below the top margin is the middle of the third row, the "unknown name"
    // message, provided the view is at its top and neither line above wraps.
    const QPointF at(40, CIoView::kTopMargin + 2 * view.LineHeight() + view.LineHeight() / 2);
    QMouseEvent click(QEvent::MouseButtonDblClick, at, view.viewport()->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    // sendEvent returns only after the click is handled, so the event can live on the stack.
    QApplication::sendEvent(view.viewport(), &click);
    settle.restart();
    while (settle.elapsed() < 100)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    // The suffix of OUT selects the image format; a failed save gives exit status 1.
    return view.grab().save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
}

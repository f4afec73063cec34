// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's artwork.  Every picture is an SVG drawn for a 16-pixel grid
// (the run indicator's for 24 pixels) and is rendered at whatever size and
// device pixel ratio it is asked for, so icons stay sharp on high-DPI screens.
//
// Names (the file names without ".svg"):
//   application  qel
//   tree         tree-root, folder-closed, folder-open, file, definition
//   run          run-idle, run-frame-0 .. run-frame-7, run-paused
//   commands     new-workspace, open-workspace, save-workspace, new-file,
//                open-file, save-file, cut, copy, paste, print, about,
//                context-help, compile, build, execute, pause, stop,
//                build-settings

#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QStringList>

namespace qel::icons {

// The icon of that name; a null icon for an unknown name.
QIcon named(const QString& name);

// The icon of a menu or toolbar command (57600 New Workspace, 32785 Compile
// ...); a null icon for a command that has no picture.
QIcon forCommand(int commandId);

// The icon of an icon resource number: IDI_APPLICATION, the tree pictures
// (IDI_TREE_ROOT to IDI_FILE and IDI_DEFINITION), and the run indicator's
// IDI_RUN_IDLE, eight frames from IDI_RUN_FIRST_FRAME and IDI_RUN_PAUSED.  A
// null icon for any other number.
QIcon forResource(int iconId);

// The resource path of a name (":/qel/icons/NAME.svg"), e.g. for a style sheet.
QString path(const QString& name);

// The application icon.
QIcon application();

// The splash picture, 520 x 317 device-independent pixels, rendered for the
// given device pixel ratio.
QPixmap splash(qreal devicePixelRatio = 1.0);

// Every name that has a picture.
QStringList names();

}  // namespace qel::icons

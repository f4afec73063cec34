// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The setup's pictures, drawn from the SVG files compiled into the program so
// that no image plug-in is needed where it runs.

#include <QIcon>
#include <QPixmap>

namespace setup {

QIcon setupIcon();             // the environment's icon, for the windows
QPixmap setupPicture();        // the picture beside the options, 162 x 202
QPixmap iconPixmap(int size);  // the icon at one size, for the about box

}  // namespace setup

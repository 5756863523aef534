#pragma once

#include <QIcon>
#include <QPixmap>

class QPainter;
class QRect;

// Pictures of the program, drawn rather than stored so that they stay sharp at any scale.

// Toolbar and menu icon of a command (a CommandId); a null icon for commands without one.
QIcon CommandIcon(int commandId);
// The program's icon: a transmitter with a sky-blue sensor head.
QIcon ProgramIcon();
// The 410 x 300 start-up picture.
QPixmap SplashPixmap();
// The demo plant floor plan, drawn into `rect` (designed for 320 x 200).
void DrawPlantPicture(QPainter& painter, const QRect& rect);

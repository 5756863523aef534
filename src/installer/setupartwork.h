#pragma once

#include "installer/setuprules.h"

#include <QPixmap>

// Pictures of the setup and the uninstaller, drawn so that the two programs need no image
// files of their own.

// The 420 x 100 banner at the top of every page; `subtitle` names the program's task.
QPixmap SetupBanner(const QString& subtitle);
// The picture of the shortcut page: the language's flag beside a desktop with the program's
// shortcut on it.
QPixmap ShortcutPicture(SetupLanguage language);

#pragma once

#include <QString>

class IUserInterface;

// Puts the chosen picture in place of the plant picture of `folder`, keeping the previous
// one as "plant_old.bmp". Tells the user when the file is not a bitmap or cannot be copied.
// Returns true when the plant picture was replaced.
bool ReplacePlantBitmap(const QString& folder, const QString& chosen, IUserInterface& ui);

// Starts `editor` on the picture and returns at once; the path is handed over as one
// argument, never through a shell. False when the program could not be started.
bool StartPictureEditor(const QString& editor, const QString& picture);

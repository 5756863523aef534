#pragma once

#include <QString>

// A Stratovue installed system-wide (the Debian package) cannot keep its files beside the
// program: /usr is read-only for users. It ships its starting files in <prefix>/share/stratovue
// and works in a folder of each user's own, filled from them on the first start.

// The shipped starting files for a program in `programFolder` (<prefix>/bin), or an empty text
// when the program was not installed that way (a build, or a folder made by StratovueSetup).
QString SharedDefaultsFolder(const QString& programFolder);

// The user's own folder: $XDG_DATA_HOME/Stratovue, normally ~/.local/share/Stratovue.
QString UserDataFolder();

// Copies every file of `defaults` (subfolders included) that `folder` does not hold yet, so
// the user's settings, instrument list and recordings are never replaced. False when the
// folder cannot be made or a file cannot be copied.
bool SeedUserDataFolder(const QString& defaults, const QString& folder);

// Start-up: for a system-wide program, makes the user's folder the current folder (the
// program folder); otherwise leaves the current folder as it is. False when the user's folder
// could not be prepared.
bool EnterUserDataFolderIfInstalled();

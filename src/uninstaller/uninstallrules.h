#pragma once

#include <QString>
#include <QStringList>

// What UnInstall_Stratovue may remove, without any widget. The uninstall list is a plain file
// that anyone may have edited, so a listed path is removed only when it is a regular file
// (never a folder, never a symbolic link, never reached through one) that lies inside the
// installation folder or the "Ventrix" menu folder, or is one of the setup's own files
// elsewhere: the desktop shortcut and the two files that make the menu folder a submenu.
struct SUninstallScope
{
    QString strInstallFolder;
    QString strMenuFolder;
    QStringList aSingleFiles; // desktop shortcut, .directory and .menu file
    QString strKeep;          // the running uninstaller: left for the user to remove
    QString ListPath() const; // the uninstall list in the installation folder
};

// The scope of the user running the uninstaller in `installFolder`.
SUninstallScope UserScope(const QString& installFolder, const QString& keep);

bool MayRemove(const QString& listedPath, const SUninstallScope& scope);

struct SUninstallResult
{
    bool bListFound = false;
    QStringList aRemoved;
    QStringList aRefused; // listed paths outside the rule, left in place
};

// Removes every listed file the rule allows, then the list itself and "License.txt" of the
// installation folder, then the menu folder if it is empty. Without a list nothing changes.
SUninstallResult Uninstall(const SUninstallScope& scope);

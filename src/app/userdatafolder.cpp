/*
 * Prepares a per-user data folder when the program runs from an installed layout.
 * EnterUserDataFolderIfInstalled resolves the executable through /proc/self/exe and looks for
 * ../share/stratovue beside it. It copies any shipped files the user lacks into
 * $XDG_DATA_HOME/Stratovue or ~/.local/share/Stratovue, then makes that folder current. Without a
 * shared folder nothing changes and the program stays in its start folder.
 */
#include "app/userdatafolder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

QString SharedDefaultsFolder(const QString& programFolder)
{
    const QString defaults = QDir::cleanPath(programFolder + QStringLiteral("/../share/stratovue"));
    // An empty string means no shared folder was found.
    return QFileInfo(defaults).isDir() ? defaults : QString();
}

QString UserDataFolder()
{
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    // An unset or relative XDG_DATA_HOME is ignored, as the XDG base-directory rules require.
    if (!QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return QDir::cleanPath(base) + QStringLiteral("/Stratovue");
}

bool SeedUserDataFolder(const QString& defaults, const QString& folder)
{
    if (!QDir().mkpath(folder))
        return false;
    bool ok = true;
    const QDir from(defaults);
    QDirIterator it(defaults, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString target = folder + QLatin1Char('/') + from.relativeFilePath(source);
        // Files the user already has are never overwritten, not even a dangling link, so seeding
        // on every start keeps their edits.
        if (QFileInfo::exists(target) || QFileInfo(target).isSymLink())
            continue;
        QDir().mkpath(QFileInfo(target).absolutePath());
        // The shipped files are read-only; the user's copies must be writable.
        ok = QFile::copy(source, target) &&
             QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                               QFile::ReadOther) &&
             ok;
    }
    return ok;
}

bool EnterUserDataFolderIfInstalled()
{
    const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    const QString defaults = SharedDefaultsFolder(QFileInfo(program).absolutePath());
    if (defaults.isEmpty())
        return true;
    const QString folder = UserDataFolder();
    // The folder becomes current only if seeding fully succeeded.
    const bool ok = SeedUserDataFolder(defaults, folder) && QDir::setCurrent(folder);
    if (!ok)
        std::fprintf(stderr, "Stratovue: cannot prepare the folder %s\n", qPrintable(folder));
    return ok;
}

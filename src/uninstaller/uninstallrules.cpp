#include "uninstaller/uninstallrules.h"

#include "installer/setuprules.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// The folder as the file system sees it, symbolic links resolved; empty when missing.
QString RealFolder(const QString& folder)
{
    return folder.isEmpty() ? QString() : QFileInfo(folder).canonicalFilePath();
}

bool Inside(const QString& realPath, const QString& realFolder)
{
    return !realFolder.isEmpty() && realPath.startsWith(realFolder + QLatin1Char('/'));
}

} // namespace

QString SUninstallScope::ListPath() const
{
    return strInstallFolder + QLatin1Char('/') + QLatin1String(kUninstallList);
}

SUninstallScope UserScope(const QString& installFolder, const QString& keep)
{
    const SSetupPlaces places = UserPlaces(installFolder);
    SUninstallScope scope;
    scope.strInstallFolder = places.strInstallFolder;
    scope.strMenuFolder = places.strMenuFolder;
    scope.aSingleFiles = {places.DesktopShortcut(), places.strDirectoryFile, places.strMenuFile};
    scope.strKeep = keep;
    return scope;
}

bool MayRemove(const QString& listedPath, const SUninstallScope& scope)
{
    // Only full, plain paths: a relative path would depend on the current folder, and ".."
    // could walk out of the folder it names.
    if (!QDir::isAbsolutePath(listedPath) || QDir::cleanPath(listedPath) != listedPath)
        return false;
    const QFileInfo info(listedPath);
    if (info.isSymLink() || !info.isFile())
        return false;
    // Compared by real place: a symbolic link among the folders on the way that leads out
    // of the allowed folders leaves the file outside them.
    const QString real = info.canonicalFilePath();
    if (real.isEmpty())
        return false;
    if (!scope.strKeep.isEmpty() && real == QFileInfo(scope.strKeep).canonicalFilePath())
        return false;
    if (Inside(real, RealFolder(scope.strInstallFolder)) ||
        Inside(real, RealFolder(scope.strMenuFolder)))
        return true;
    for (const QString& single : scope.aSingleFiles) {
        const QFileInfo allowed(single);
        if (RealFolder(allowed.absolutePath()) + QLatin1Char('/') + allowed.fileName() == real)
            return true;
    }
    return false;
}

SUninstallResult Uninstall(const SUninstallScope& scope)
{
    SUninstallResult result;
    const QString list = scope.ListPath();
    const QStringList paths = ReadUninstallList(list, &result.bListFound);
    if (!result.bListFound)
        return result;
    auto remove = [&result, &scope](const QString& path) {
        if (!MayRemove(path, scope)) {
            result.aRefused << path;
            return;
        }
        if (QFile::remove(path))
            result.aRemoved << path;
    };
    for (const QString& path : paths)
        remove(path);
    const QString license = scope.strInstallFolder + QLatin1Char('/') + QLatin1String(kLicenseFile);
    if (QFileInfo::exists(license))
        remove(license);
    remove(list);
    // Succeeds only when the folder is empty: nothing of another program is lost.
    if (!scope.strMenuFolder.isEmpty())
        QDir().rmdir(scope.strMenuFolder);
    return result;
}

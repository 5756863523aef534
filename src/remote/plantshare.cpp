/*
 * Maps a path named by the server onto a file under the local share root, then copies that file
 * over the folder's plant picture. Resolving normalises the path, joins it to the canonical root,
 * and refuses it when either the cleaned path or its symlink-resolved form leaves the root.
 * Copying bounds the size, checks that the bytes decode, and writes them through a save file that
 * replaces the target only on commit.
 */
#include "remote/plantshare.h"

#include "resources/plantbitmap.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

namespace {
// A plant picture is meant to be 320 x 200 pixels; anything far larger is not one.
constexpr qint64 kMaxPictureBytes = 32 * 1024 * 1024;
} // namespace

QString ResolvePlantSharePath(const QString& root, const QString& serverPath, EPlantShare* pResult)
{
    EPlantShare dummy = EPlantShare::Copied;
    // Writing through a local when the caller passes null lets every exit set the result without a
    // check.
    EPlantShare& result = pResult ? *pResult : dummy;
    const QString canonicalRoot = root.isEmpty() ? QString() : QFileInfo(root).canonicalFilePath();
    if (canonicalRoot.isEmpty() || !QFileInfo(canonicalRoot).isDir()) {
        result = EPlantShare::NoRoot;
        return QString();
    }
    QString relative = serverPath.trimmed();
    relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:"));
    relative.remove(drive);
    while (relative.startsWith(QLatin1Char('/')))
        relative.remove(0, 1);
    // cleanPath folds "..": root "/mnt/share" with "C:\plant\..\..\etc\x" gives
    // "plant/../../etc/x", joined as "/mnt/etc/x", which fails the prefix test below as Escapes.
    const QString joined = QDir::cleanPath(canonicalRoot + QLatin1Char('/') + relative);
    const QString inside =
        canonicalRoot.endsWith(QLatin1Char('/')) ? canonicalRoot : canonicalRoot + QLatin1Char('/');
    if (relative.isEmpty() || !joined.startsWith(inside)) {
        result = EPlantShare::Escapes;
        return QString();
    }
    const QFileInfo info(joined);
    if (!info.exists()) {
        result = EPlantShare::NotAFile;
        return QString();
    }
    // Symbolic links inside the share may not point out of it.
    const QString canonical = info.canonicalFilePath();
    if (!canonical.startsWith(inside)) {
        result = EPlantShare::Escapes;
        return QString();
    }
    if (!QFileInfo(canonical).isFile()) {
        result = EPlantShare::NotAFile;
        return QString();
    }
    result = EPlantShare::Copied;
    return canonical;
}

EPlantShare CopySharedPlantPicture(const QString& root, const QString& serverPath,
                                   const QString& folder)
{
    EPlantShare result = EPlantShare::Copied;
    const QString source = ResolvePlantSharePath(root, serverPath, &result);
    if (source.isEmpty())
        return result;
    QFile file(source);
    if (file.size() > kMaxPictureBytes || !file.open(QIODevice::ReadOnly))
        return EPlantShare::NotAFile;
    // The bytes that were checked are the bytes that are written.
    const QByteArray bytes = file.read(kMaxPictureBytes + 1);
    // Reading one byte past the limit catches a file that grew after the size check.
    if (bytes.size() > kMaxPictureBytes || DecodeBitmap(bytes).isNull())
        return EPlantShare::NotABitmap;
    QSaveFile target(FindFileIgnoringCase(folder, QLatin1String(PLANT_BITMAP)));
    if (!target.open(QIODevice::WriteOnly) || target.write(bytes) != bytes.size()) {
        target.cancelWriting();
        return EPlantShare::WriteFailed;
    }
    return target.commit() ? EPlantShare::Copied : EPlantShare::WriteFailed;
}

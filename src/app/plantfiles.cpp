#include "app/plantfiles.h"

#include "base/userinterface.h"
#include "resources/plantbitmap.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>

namespace {
bool ReadWhole(const QString& from, QByteArray* pBytes)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        return false;
    *pBytes = source.readAll();
    return source.error() == QFile::NoError;
}

// Writes through a temporary file, so a failed write never leaves half a picture behind.
bool WriteReplacing(const QString& to, const QByteArray& bytes)
{
    QSaveFile target(to);
    if (!target.open(QIODevice::WriteOnly))
        return false;
    if (target.write(bytes) != bytes.size()) {
        target.cancelWriting();
        return false;
    }
    return target.commit();
}

bool CopyReplacing(const QString& from, const QString& to)
{
    QByteArray bytes;
    return ReadWhole(from, &bytes) && WriteReplacing(to, bytes);
}
} // namespace

bool ReplacePlantBitmap(const QString& folder, const QString& chosen, IUserInterface& ui)
{
    if (QFileInfo(chosen).suffix().compare(QLatin1String("bmp"), Qt::CaseInsensitive) != 0) {
        ui.Message(QStringLiteral("ERROR: bad file extention."), MsgIcon::Error);
        return false;
    }
    // The plant picture keeps the name it has on disk, whatever its case, so that there is
    // only ever one of it.
    const QString current = FindFileIgnoringCase(folder, QLatin1String(PLANT_BITMAP_WRITTEN));
    const QString backup = FindFileIgnoringCase(folder, QLatin1String(PLANT_BITMAP_BACKUP));
    const bool hadPicture = QFileInfo::exists(current);
    // Choosing the plant picture itself would otherwise back it up and copy it onto itself.
    if (hadPicture &&
        QFileInfo(chosen).canonicalFilePath() == QFileInfo(current).canonicalFilePath())
        return CopyReplacing(current, backup);
    // The chosen picture is read before the backup is written: choosing "plant_old.bmp" to go
    // back to the previous picture must not overwrite it with the current one first.
    QByteArray picture;
    const bool readable = ReadWhole(chosen, &picture);
    // A file that only calls itself a bitmap would leave the view blank: it replaces nothing.
    if (readable && DecodeBitmap(picture).isNull()) {
        ui.Message(QStringLiteral("ERROR: Unable to load selected file.\n%1 is not a Windows "
                                  "bitmap that Stratovue can show (a .bmp picture). "
                                  "The plant picture stays as it was.")
                       .arg(QDir::toNativeSeparators(chosen)),
                   MsgIcon::Exclamation);
        return false;
    }
    if (hadPicture)
        CopyReplacing(current, backup);
    if (!readable || !WriteReplacing(current, picture)) {
        ui.Message(QStringLiteral("ERROR: Unable to load selected file."), MsgIcon::Exclamation);
        return false;
    }
    return true;
}

bool StartPictureEditor(const QString& editor, const QString& picture)
{
    if (editor.isEmpty())
        return false;
    return QProcess::startDetached(editor, {picture});
}

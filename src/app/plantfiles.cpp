#include "app/plantfiles.h"

#include "app/plantbitmap.h"
#include "app/userinterface.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>

namespace {
// Copies through a temporary file, so a failed copy never leaves half a picture behind.
bool CopyReplacing(const QString& from, const QString& to)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = source.readAll();
    if (source.error() != QFile::NoError)
        return false;
    QSaveFile target(to);
    if (!target.open(QIODevice::WriteOnly))
        return false;
    if (target.write(bytes) != bytes.size()) {
        target.cancelWriting();
        return false;
    }
    return target.commit();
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
    if (hadPicture)
        CopyReplacing(current, backup);
    if (!CopyReplacing(chosen, current)) {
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

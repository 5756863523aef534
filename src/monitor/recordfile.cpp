/*
 * Builds the names and text lines of the .idn recording files from an address, codes, a time and
 * display strings. Every address is written zero-padded to at least three digits.
 */
#include "monitor/recordfile.h"

namespace {
const QLatin1String IDN_EXT(".idn");
}

QString RecordWorkingFileName(int address)
{
    // For example, address 5 gives "Instr005.idn"; an address above 999 keeps all its digits.
    return QString::asprintf("Instr%.3d.idn", address);
}

QString RecordHeaderLine(const QString& userCode, const QString& serialNum, int address)
{
    return QStringLiteral("USERCODE=") + userCode + QStringLiteral("#SERIAL NUM=") + serialNum +
           QString::asprintf("#ADDRESS=%.3d", address);
}

QString RecordTimeStamp(const QDateTime& time)
{
    return time.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
}

QString RecordDataLine(const QDateTime& time, const QString& temp, const QString& hum,
                       const QString& dew, const QString& press, const QString& speed)
{
    const QChar sep(u'#');
    return RecordTimeStamp(time) + sep + temp + sep + hum + sep + dew + sep + press + sep + speed;
}

QString RecordSaveDefaultName(int address)
{
    return QString::asprintf("Zephyrix_Instr%.3d", address);
}

QString RecordSavePath(const QString& chosenPath)
{
    // Only the file name is rewritten: a folder whose name holds ".idn" must not change the
    // folder the user chose.
    const int slash = chosenPath.lastIndexOf(u'/');
    // Only '/' separates folders. With no slash, lastIndexOf gives -1, so the folder is empty and
    // the name is the whole path. For example, "/a/b.idn.txt" becomes folder "/a/" and name
    // "b.txt", giving "/a/b.txt.idn".
    const QString folder = chosenPath.left(slash + 1);
    QString name = chosenPath.mid(slash + 1);
    name.remove(IDN_EXT, Qt::CaseSensitive);
    return folder + name + IDN_EXT;
}

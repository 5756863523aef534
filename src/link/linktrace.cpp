/*
 * Keeps a timestamped text trace of bus traffic, one line per call, with each line written through
 * Append. Append rotates the file when the next line would push it past the limit. Start truncates
 * the file before its first note, and every writer puts the local time first and ends with CR LF.
 */
#include "link/linktrace.h"

#include "base/textfile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

QByteArray CLinkTrace::TimeStamp()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")).toLatin1();
}

void CLinkTrace::Start()
{
    // Opening with truncation and closing at once leaves an empty file; a failed open is ignored
    // and the note still goes out.
    QFile file(m_strPath);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.close();
    Note(QStringLiteral("start connection"));
}

void CLinkTrace::Note(const QString& text)
{
    Append(TimeStamp() + ' ' + text.toLatin1() + "\r\n");
}

void CLinkTrace::Sent(const QByteArray& frame)
{
    Append(TimeStamp() + ' ' + "Send command: " + ' ' + frame + ' ' + ' ' + "\r\n");
}

void CLinkTrace::Response(const QByteArray& line)
{
    Append(TimeStamp() + ' ' + "Response: " + ' ' + line + "\r\n");
}

void CLinkTrace::Timeout(const QString& message)
{
    Append(TimeStamp() + ' ' + "Timeout: " + ' ' + message.toLatin1() + "\r\n");
}

QString CLinkTrace::OldPath() const
{
    const QFileInfo info(m_strPath);
    // For "logs/debug.txt" this gives "logs/debug.1.txt".
    return info.dir().filePath(info.completeBaseName() + QStringLiteral(".1.") + info.suffix());
}

void CLinkTrace::Append(const QByteArray& bytes)
{
    if (m_strPath.isEmpty())
        return;
    // Rotated between lines, so both files hold whole lines only.
    if (QFileInfo(m_strPath).size() + bytes.size() > m_nRotateBytes) {
        // The old file is removed first because QFile::rename does not overwrite an existing file.
        const QString old = OldPath();
        QFile::remove(old);
        QFile::rename(m_strPath, old);
    }
    AppendToFile(m_strPath, bytes);
}

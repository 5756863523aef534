#include "link/linktrace.h"

#include "base/textfile.h"

#include <QDateTime>
#include <QFile>

QByteArray CLinkTrace::TimeStamp()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")).toLatin1();
}

void CLinkTrace::Start()
{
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

void CLinkTrace::Append(const QByteArray& bytes)
{
    if (!m_strPath.isEmpty())
        AppendToFile(m_strPath, bytes);
}

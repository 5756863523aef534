/*
 * Reads and writes the program's text files. Settings files come back as byte pieces of bounded
 * length; data files are written with a CR before every LF and read back with trailing white space
 * removed. Each append opens and closes the file.
 */
#include "base/textfile.h"

#include <QFile>
#include <QStringList>

QList<QByteArray> ReadSettingsLines(const QString& path, int limit, bool* pOk)
{
    QList<QByteArray> lines;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (pOk)
            *pOk = false;
        return lines;
    }
    if (pOk)
        *pOk = true;
    while (!file.atEnd()) {
        // readLine(maxSize) stops after a LF or after maxSize - 1 bytes, as fgets does.
        QByteArray piece = file.readLine(qint64(limit) + 1);
        // An empty read that is not at the end ends the loop instead of repeating forever.
        if (piece.isEmpty())
            break;
        // Removes every trailing CR and LF, so CR CR LF endings leave none; a piece cut at the
        // limit has none to remove.
        while (!piece.isEmpty() && (piece.endsWith('\n') || piece.endsWith('\r')))
            piece.chop(1);
        // Example: with limit 127, a line of exactly 127 characters yields its text and then an
        // empty piece that held only its LF.
        lines.append(piece);
    }
    return lines;
}

QByteArray ToTextMode(const QByteArray& text)
{
    QByteArray out;
    out.reserve(text.size() + 8);
    for (char c : text) {
        // Example: "a\r\n" becomes "a\r\r\n"; existing CR bytes are kept.
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

bool AppendToFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    const bool written = file.write(bytes) == bytes.size();
    // Closing flushes buffered bytes, so a failed final write shows only in error() after close.
    file.close();
    return written && file.error() == QFile::NoError;
}

bool AppendTextModeLine(const QString& path, const QString& line)
{
    // Example: "x" reaches the file as x CR CR LF.
    return AppendToFile(path, ToTextMode(line.toLatin1() + "\r\n"));
}

QStringList ReadTextLines(const QString& path, bool* pOk)
{
    QStringList lines;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (pOk)
            *pOk = false;
        return lines;
    }
    if (pOk)
        *pOk = true;
    const QByteArray all = file.readAll();
    const QList<QByteArray> raw = all.split('\n');
    for (int i = 0; i < raw.size(); ++i) {
        if (i == raw.size() - 1 && raw.at(i).isEmpty())
            break; // the file's final line end
        QString text = QString::fromLatin1(raw.at(i));
        int end = text.size();
        // isSpace takes CR along with blanks and tabs, so CR LF and CR CR LF both read back as the
        // bare text.
        while (end > 0 && text.at(end - 1).isSpace())
            --end;
        text.truncate(end);
        lines.append(text);
    }
    return lines;
}

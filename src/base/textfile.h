#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Settings files are read the way a fixed line buffer reads them: at most `limit` characters at
// a time, a longer physical line arriving as several pieces. Each piece keeps no line end.
// *pOk is false when the file cannot be opened.
QList<QByteArray> ReadSettingsLines(const QString& path, int limit, bool* pOk = nullptr);

// Data files (recordings, logs, the uninstall list) are text-mode files of the original
// program: every "\n" it wrote reached the disk as CR LF, so a line written as text + CR LF
// ends in CR CR LF. Stored files and other tools rely on those bytes.
QByteArray ToTextMode(const QByteArray& text);

// Opens the file for appending, writes the bytes and closes it again, so that other programs
// can read the file while it grows. Returns false when the file cannot be opened or written.
bool AppendToFile(const QString& path, const QByteArray& bytes);

// Appends one data-file line: text + CR LF through text mode, i.e. text + CR CR LF.
bool AppendTextModeLine(const QString& path, const QString& line);

// Reader side of data files: lines split at LF, trailing white space (CR included) removed.
QStringList ReadTextLines(const QString& path, bool* pOk = nullptr);

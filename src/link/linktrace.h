#pragma once

#include <QByteArray>
#include <QString>

inline constexpr const char* TRACE_FILE = "debug.txt";

// "debug.txt": what went over the bus and when. Each line is appended with its own open,
// write and close, so the file can be read while it grows and a crash loses nothing written.
class CLinkTrace
{
public:
    CLinkTrace() = default;
    explicit CLinkTrace(const QString& path) : m_strPath(path) {}

    void SetPath(const QString& path) { m_strPath = path; }
    QString Path() const { return m_strPath; }

    // Empties the file and writes "start connection".
    void Start();
    // "%s %s\r\n"
    void Note(const QString& text);
    // "%s %s %s %s %s\r\n" with the frame, which brings its own CR LF.
    void Sent(const QByteArray& frame);
    // "%s %s %s\r\n"
    void Response(const QByteArray& line);
    void Timeout(const QString& message);

    // "%Y/%m/%d %H:%M:%S", local time.
    static QByteArray TimeStamp();

private:
    void Append(const QByteArray& bytes);

    QString m_strPath;
};

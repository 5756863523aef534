#pragma once

#include <QByteArray>
#include <QString>

inline constexpr const char* TRACE_FILE = "debug.txt";
// The trace is rotated when it reaches this size: "debug.txt" becomes "debug.1.txt" (the one
// old file kept) and a new "debug.txt" starts. Five readings a second make about 50 MB a day.
inline constexpr qint64 TRACE_ROTATE_BYTES = 10 * 1024 * 1024;

// "debug.txt": what went over the bus and when. Each line is appended with its own open,
// write and close, so the file can be read while it grows and a crash loses nothing written.
class CLinkTrace
{
public:
    CLinkTrace() = default;
    explicit CLinkTrace(const QString& path) : m_strPath(path) {}

    void SetPath(const QString& path) { m_strPath = path; }
    QString Path() const { return m_strPath; }
    // "debug.1.txt" beside "debug.txt".
    QString OldPath() const;
    // Tests only: rotate at a smaller size. Production keeps TRACE_ROTATE_BYTES.
    void SetRotateBytesForTests(qint64 bytes) { m_nRotateBytes = bytes; }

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
    qint64 m_nRotateBytes = TRACE_ROTATE_BYTES;
};

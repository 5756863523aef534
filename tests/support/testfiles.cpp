/*
 * Writes and reads whole files for tests, and lays out a program folder of three configuration
 * files with CRLF line ends.
 */
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QtTest>

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    // On failure these macros record it and return from this helper only, so the calling test
    // function keeps running.
    QCOMPARE(file.write(bytes), bytes.size());
}

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    // A missing or unreadable file gives an empty array, which looks the same as an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void PrepareBusFolder(const QString& folder, const QString& device, const QByteArray& netConfig,
                      int serverPort, bool bServerMode)
{
    const QDir dir(folder);
    WriteFile(dir.filePath(QStringLiteral("Stratovue.ini")),
              "SERVER_PORT=" + QByteArray::number(serverPort) + "\r\nCOM1=" + device.toLocal8Bit() +
                  "\r\n");
    WriteFile(dir.filePath(QStringLiteral("Connection.ini")),
              QByteArray("CONN_MODE=0\r\nCOM_PORT=1\r\nCOM_BAUDRATE=9600\r\nSERVER_MODE=") +
                  (bServerMode ? "1" : "0") + "\r\n");
    WriteFile(dir.filePath(QStringLiteral("NetConfig.ini")), netConfig);
}

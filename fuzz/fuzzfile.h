#pragma once

// For targets whose parser takes a path: the input written to one file, rewritten every run.
// The file lives in memory (/dev/shm) where the system has it, so a run costs no disk write.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

inline QString FuzzInputFile(const QString& name, const std::uint8_t* data, std::size_t size)
{
    static QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists()
                                 ? QStringLiteral("/dev/shm/stratovue-fuzz-XXXXXX")
                                 : QDir::tempPath() + QStringLiteral("/stratovue-fuzz-XXXXXX"));
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    file.write(reinterpret_cast<const char*>(data), qint64(size));
    return path;
}

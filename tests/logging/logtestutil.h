#pragma once

#include "monitor/displayinstr.h"

#include <QDateTime>
#include <QFile>

#include <memory>

// Helpers of the logging tests.

inline QDateTime At(const char* text)
{
    return QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy/MM/dd HH:mm:ss"));
}

inline QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// An instrument window that has shown one reading, in Celsius.
inline std::unique_ptr<CDisplayInstr> ShownWindow(const char* model)
{
    auto window = std::make_unique<CDisplayInstr>();
    window->m_strModel = QString::fromLatin1(model);
    window->m_nTempUnit = TEMP_UNIT_CELSIUS;
    const char* fields[] = {"21.5", "45.2", "8.61", "7.02", "9.3", "1013.2", "1.25", "246"};
    for (int f = 0; f < 8; ++f)
        window->m_strField[f] = QString::fromLatin1(fields[f]);
    window->Update();
    return window;
}

/*
 * Small inline helpers for the logging tests: a time parser, a file reader, and a window model
 * built with one reading shown.
 */
#pragma once

#include "monitor/displayinstr.h"
#include "monitor/instrwindows.h"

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
    // A missing file reads as <missing>, so a comparison fails with visible text instead of
    // matching an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The window model of an instrument that has shown one reading, in Celsius.
inline CDisplayInstr* ShownWindow(CInstrWindows& windows, int address, const char* model)
{
    CDisplayInstr* window = windows.Create(address);
    window->m_strModel = QString::fromLatin1(model);
    window->m_nTempUnit = TEMP_UNIT_CELSIUS;
    const char* fields[] = {"21.5", "45.2", "8.61", "7.02", "9.3", "1013.2", "1.25", "246"};
    for (int f = 0; f < 8; ++f)
        window->m_strField[f] = QString::fromLatin1(fields[f]);
    window->Update();
    return window;
}

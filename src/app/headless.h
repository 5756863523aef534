#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QStringList>

// One reading as headless mode prints it: local time (ISO 8601), address, temperature unit
// ("C", "F" or empty when not reported) and the eight fields, tab-separated.
QByteArray HeadlessReadingLine(const QDateTime& time, int address, int tempUnit,
                               const QStringList& fields);

// Runs Connect in the configured mode with the settings files of the current folder and no
// window; messages go to stderr, readings to stdout. Returns the process exit code.
int RunHeadless(int argc, char* argv[]);

#pragma once

#include <QByteArray>
#include <QString>

// Whole-file helpers for fixtures and results. WriteFile fails the calling test when the file
// cannot be written; ReadFile gives an empty array for a missing file.
void WriteFile(const QString& path, const QByteArray& bytes);
QByteArray ReadFile(const QString& path);

// A program folder whose COM1 is `device` at 9600 baud, with `netConfig` as its NetConfig.ini;
// "Stratovue.ini" names `serverPort`, and with bServerMode the copy serves its bus on it.
void PrepareBusFolder(const QString& folder, const QString& device, const QByteArray& netConfig,
                      int serverPort = 16, bool bServerMode = false);

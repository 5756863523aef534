#pragma once

#include <QByteArray>
#include <QString>

// Whole-file helpers for fixtures and results. WriteFile fails the calling test when the file
// cannot be written; ReadFile gives an empty array for a missing file.
void WriteFile(const QString& path, const QByteArray& bytes);
QByteArray ReadFile(const QString& path);

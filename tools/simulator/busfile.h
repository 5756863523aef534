#pragma once

#include "siminstrument.h"

#include <QString>

#include <memory>
#include <vector>

// Reads a bus file: "[instrument]" sections of "key = value" lines, '#' starts a comment.
// Every instrument gets its own random stream derived from nSeed and its place in the file.
bool LoadBusFile(const QString& path, quint32 nSeed,
                 std::vector<std::unique_ptr<CSimInstrument>>* pInstruments, QString* pError);
// The seed of the n-th instrument of a bus (0-based), shared by files and command lines.
quint32 InstrumentSeed(quint32 nSeed, int index);

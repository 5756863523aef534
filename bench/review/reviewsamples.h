#pragma once

#include <QString>

// Sample files as the monitor and the logger write them, with values that move like a day in
// a cleanroom. Streamed to disk, so a million rows cost no memory.
bool WriteSampleRecording(const QString& path, int nRows);
bool WriteSampleLog(const QString& path, int nSamples, int nInstruments);

#pragma once

#include <QDateTime>
#include <QString>

// Lines and names of an instrument recording file (.idn). Lines are given without their end;
// they reach the disk through AppendTextModeLine as text + CR CR LF.

// "Instr%.3d.idn": the working file of the instrument at this address, in the program folder.
QString RecordWorkingFileName(int address);
// "USERCODE=%s#SERIAL NUM=%s#ADDRESS=%.3d"
QString RecordHeaderLine(const QString& userCode, const QString& serialNum, int address);
// Time stamp and the five display strings, joined by "#".
QString RecordDataLine(const QDateTime& time, const QString& temp, const QString& hum,
                       const QString& dew, const QString& press, const QString& speed);
// PC time stamps of the data files: "%Y/%m/%d %H:%M:%S".
QString RecordTimeStamp(const QDateTime& time);
// "Zephyrix_Instr%.3d": the name offered when a recording is saved (the extension is ".idn").
QString RecordSaveDefaultName(int address);
// The file a recording is saved to: every ".idn" is taken out of the chosen file name and
// ".idn" put at its end, so "data.idn.txt" becomes "data.txt.idn" and "data" "data.idn".
// The folders of the path are left as they are.
QString RecordSavePath(const QString& chosenPath);

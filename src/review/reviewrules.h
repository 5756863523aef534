#pragma once

#include <QString>

// Rules of data review shared by both viewers, the export and printing.

// Y margin of a rebuilt graph: 10 % of the value span, or of the largest value when all values
// are equal (all 20 gives 18 to 22).
double GraphYMargin(double dMinY, double dMaxY);

// Export: at most 30000 rows at a time; interval k covers rows 30000 k up to 30000 (k + 1),
// the last one ending at the table's end.
inline constexpr int EXPORT_MAX_ROWS = 30000;
int ExportIntervalCount(qsizetype nRows);
void ExportIntervalRange(int k, qsizetype nRows, qsizetype& nFirst, qsizetype& nEnd);
// "Interval  %d" with k + 1.
QString ExportIntervalLabel(int k);
// The date and time parts of a time text: its first 10 characters; from the twelfth on.
QString TimeTextDate(const QString& strTime);
QString TimeTextTime(const QString& strTime);

// "Sample Time: %H:%M:%S" from the first two time texts of a log; when there are fewer than
// two rows or they are not date-times, "Sample Time: unknown".
QString LogSampleTimeText(const QString& strFirst, const QString& strSecond, bool bTwoRows);
// A recording is sampled every second.
QString RecordSampleTimeText();

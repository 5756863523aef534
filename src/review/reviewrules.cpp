/*
 * Pure helpers fixing graph margins, export intervals, time-text splitting and sample-time labels.
 */
#include "review/reviewrules.h"

#include <QDateTime>

#include <cmath>

double GraphYMargin(double dMinY, double dMaxY)
{
    double dMargin = dMaxY - dMinY;
    // Equal minimum and maximum give a zero span, so the value itself sets the margin; both zero
    // gives 0.
    if (dMargin == 0)
        dMargin = dMaxY;
    return std::fabs(dMargin) * 0.1;
}

int ExportIntervalCount(qsizetype nRows)
{
    // Rounds up: 60001 rows give 3 intervals, 0 rows give 0.
    return int((nRows + EXPORT_MAX_ROWS - 1) / EXPORT_MAX_ROWS);
}

void ExportIntervalRange(int k, qsizetype nRows, qsizetype& nFirst, qsizetype& nEnd)
{
    nFirst = qsizetype(EXPORT_MAX_ROWS) * k;
    // With 65000 rows, interval 2 runs from 60000 to 65000.
    nEnd = k == ExportIntervalCount(nRows) - 1 ? nRows : nFirst + EXPORT_MAX_ROWS;
}

QString ExportIntervalLabel(int k)
{
    return QStringLiteral("Interval  %1").arg(k + 1);
}

QString TimeTextDate(const QString& strTime)
{
    return strTime.left(10);
}

QString TimeTextTime(const QString& strTime)
{
    // mid(11) skips the separator after the date.
    return strTime.size() < 12 ? QString() : strTime.mid(11);
}

QString LogSampleTimeText(const QString& strFirst, const QString& strSecond, bool bTwoRows)
{
    // Log times are written as "yyyy/MM/dd HH:mm:00", whatever the desktop's locale.
    const QString strFormat = QStringLiteral("yyyy/MM/dd HH:mm:ss");
    const QDateTime first = QDateTime::fromString(strFirst, strFormat);
    const QDateTime second = QDateTime::fromString(strSecond, strFormat);
    if (!bTwoRows || !first.isValid() || !second.isValid())
        return QStringLiteral("Sample Time: unknown");
    // The absolute value keeps reversed times positive; 90 seconds gives "00:01:30", and hours do
    // not wrap.
    const qint64 nSeconds = std::llabs(first.secsTo(second));
    return QString::asprintf("Sample Time: %02lld:%02lld:%02lld", nSeconds / 3600,
                             nSeconds / 60 % 60, nSeconds % 60);
}

QString RecordSampleTimeText()
{
    return QStringLiteral("Sample Time: 1 sec");
}

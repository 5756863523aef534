/*
 * Checks the log file writer and reader: the exact bytes of a time line and an instrument line,
 * appending to and truncating files, and a table of byte inputs that ReadLog reads into a sink.
 * CCollectSink turns each reported row into a list of cell texts, the time first and then one cell
 * per channel per instrument. Each case compares the names, the joined rows and the counts ReadLog
 * returns.
 */
#include "logging/logfile.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

// Collects what the reader hands out: names, and each row as its time and value texts.
class CCollectSink : public ILogRowSink
{
public:
    void OnInstruments(const QList<QByteArrayView>& aNames) override
    {
        for (QByteArrayView name : aNames)
            m_aNames.append(QString::fromLatin1(name));
        // One time cell plus LOG_CHANNELS cells per instrument, set when the names arrive and used
        // for every later row.
        m_nColumns = 1 + LOG_CHANNELS * int(aNames.size());
    }
    void OnRow(QByteArrayView time) override
    {
        // Each row starts with all cells empty, so channels ReadLog never reports stay empty, as
        // in the four bars of empty5.
        QStringList row(m_nColumns);
        row[0] = QString::fromLatin1(time);
        m_aRows.append(row);
    }
    void OnValue(int nColumn, QByteArrayView value) override
    {
        // Columns at multiples of LOG_CHANNELS hold each instrument's last channel, where
        // separators left in the rest of the line are removed; with five channels, 1#2#3#4#5#6#7#
        // gives 567 in column 5.
        QByteArray text =
            nColumn % LOG_CHANNELS == 0 ? RemoveLogSeparators(value) : value.toByteArray();
        m_aRows.last()[nColumn] = QString::fromLatin1(text);
    }
    // Rows as one text each, cells joined by "|", for compact expectations.
    QStringList Joined() const
    {
        QStringList out;
        for (const QStringList& row : m_aRows)
            out.append(row.join(u'|'));
        return out;
    }

    QStringList m_aNames;
    QList<QStringList> m_aRows;
    int m_nColumns = 1;
};

// Sample lines end in CR CR LF, the ending the writer produces.
const QByteArray T1 = "DATE-TIME: 2026/12/17 10:00:00\r\r\n";
const QByteArray T2 = "DATE-TIME: 2026/12/17 10:01:00\r\r\n";
const QByteArray A1 = "LAB(001)#23.5  C#45.2 %#10.1  C#1013.2 mBar#0.50 m/s#\r\r\n";
const QByteArray B1 = "DOCK(002)#---#---#---#---#---#\r\r\n";

} // namespace

class TestLogFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void writerBlockBytes();
    void writerTruncatesAndAppends();
    void readerCases_data();
    void readerCases();
};

void TestLogFile::writerBlockBytes()
{
    const QDateTime time(QDate(2026, 12, 17), QTime(10, 3, 42));
    const QString timeLine = LogTimeLine(time);
    // 10:03:42 is written as 10:03:00, the seconds dropped to the minute, 30 characters in all.
    QCOMPARE(timeLine, QStringLiteral("DATE-TIME: 2026/12/17 10:03:00"));
    QCOMPARE(timeLine.size(), 30);
    // LOG_NOT_LOGGED shows as ---, an empty value as nothing between two # signs, and every value
    // is followed by #.
    QCOMPARE(LogInstrumentLine(QStringLiteral("LAB"), QStringLiteral("001"),
                               {QStringLiteral("23.5  C"), QString(LOG_NOT_LOGGED),
                                QStringLiteral("_err  C"), QString(), QStringLiteral("0.50 m/s")}),
             QStringLiteral("LAB(001)#23.5  C#---#_err  C##0.50 m/s#"));
}

void TestLogFile::writerTruncatesAndAppends()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("LogInstr.ldn"));
    // A1 is given without its CR CR LF; the file content shows that AppendLogBlock adds that
    // ending to each line, and that an empty list writes only the time line.
    QVERIFY(AppendLogBlock(path, QStringLiteral("DATE-TIME: 2026/12/17 10:00:00"),
                           {QString::fromLatin1(A1.chopped(3))}));
    QVERIFY(AppendLogBlock(path, QStringLiteral("DATE-TIME: 2026/12/17 10:01:00"), {}));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), T1 + A1 + T2);
    file.close();

    QVERIFY(TruncateLogFile(path));
    QCOMPARE(QFileInfo(path).size(), 0);
    // A file in a missing folder fails both truncate and append instead of the folder being
    // created.
    QVERIFY(!TruncateLogFile(dir.filePath(QStringLiteral("missing/LogInstr.ldn"))));
    QVERIFY(!AppendLogBlock(dir.filePath(QStringLiteral("missing/LogInstr.ldn")),
                            QStringLiteral("x"), {}));
}

void TestLogFile::readerCases_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<int>("mismatched");
    QTest::addColumn<int>("longLines");

    const QString a = QStringLiteral("23.5  C|45.2 %|10.1  C|1013.2 mBar|0.50 m/s");
    const QString b = QStringLiteral("---|---|---|---|---");
    const QString empty5 = QStringLiteral("||||");
    const QString t1 = QStringLiteral("2026/12/17 10:00:00|");
    const QString t2 = QStringLiteral("2026/12/17 10:01:00|");

    QTest::newRow("empty file") << QByteArray() << QStringList() << QStringList() << 0 << 0;
    QTest::newRow("one instrument, two blocks")
        << T1 + A1 + T2 + A1 << QStringList{QStringLiteral("LAB(001)")}
        << QStringList{t1 + a, t2 + a} << 0 << 0;
    // Lines before the first time line, even one shaped like B1, give no names and no rows.
    QTest::newRow("lines before the first time line ignored")
        << "garbage#1#2#3#4#5#\r\n" + B1 + T1 + A1 << QStringList{QStringLiteral("LAB(001)")}
        << QStringList{t1 + a} << 0 << 0;
    // A block with no instrument lines still makes a row of empty cells and is counted as
    // mismatched.
    QTest::newRow("ends after a time line")
        << T1 + A1 + T2 << QStringList{QStringLiteral("LAB(001)")}
        << QStringList{t1 + a, t2 + empty5} << 1 << 0;
    // Lines are matched by position, not by name: B1 alone in the second block fills the LAB
    // cells, and DOCK stays empty.
    QTest::newRow("later block shorter")
        << T1 + A1 + B1 + T2 + B1
        << QStringList{QStringLiteral("LAB(001)"), QStringLiteral("DOCK(002)")}
        << QStringList{t1 + a + u'|' + b, t2 + b + u'|' + empty5} << 1 << 0;
    QTest::newRow("later block longer: extra line ignored")
        << T1 + A1 + T2 + B1 + A1 << QStringList{QStringLiteral("LAB(001)")}
        << QStringList{t1 + a, t2 + b} << 1 << 0;
    QTest::newRow("same minute twice is two rows")
        << T1 + A1 + T1 + A1 << QStringList{QStringLiteral("LAB(001)")}
        << QStringList{t1 + a, t1 + a} << 0 << 0;
    // LF and CR LF line ends are read too, and blanks after the time are trimmed.
    QTest::newRow("LF and CR LF ends, trailing blanks")
        << QByteArray("DATE-TIME: 2026/12/17 10:00:00  \n"
                      "LAB(001)#23.5  C#45.2 %#10.1  C#1013.2 mBar#0.50 m/s#\r\n")
        << QStringList{QStringLiteral("LAB(001)")} << QStringList{t1 + a} << 0 << 0;
    QTest::newRow("status texts and a short line")
        << T1 + "LAB(001)#_err  C#_ofl %\r\r\n"
        << QStringList{QStringLiteral("LAB(001)")}
        << QStringList{t1 + QStringLiteral("_err  C|_ofl %|||")} << 0 << 0;
    QTest::newRow("extra # in the rest of the line removed from the fifth value")
        << T1 + "LAB(001)#1#2#3#4#5#6#7#\r\n"
        << QStringList{QStringLiteral("LAB(001)")}
        << QStringList{t1 + QStringLiteral("1|2|3|4|567")} << 0 << 0;
    // A 300-byte line is cut at 255 bytes; its rest is not taken for another line.
    QTest::newRow("300-byte line cut")
        << T1 + "LAB(001)#1#2#3#4#" + QByteArray(300, 'x') + "#\r\n" + T2
        << QStringList{QStringLiteral("LAB(001)")}
        << QStringList{t1 + QStringLiteral("1|2|3|4|") + QString(255 - 17, u'x'), t2 + empty5} << 1
        << 1;
    // Binary bytes with no time line give no names and no rows, not an error.
    QTest::newRow("binary bytes without time lines")
        << QByteArray("\x00\x01\x02\xff#\n\x89PNG", 10) << QStringList() << QStringList() << 0 << 0;
}

void TestLogFile::readerCases()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, names);
    QFETCH(QStringList, rows);
    QFETCH(int, mismatched);
    QFETCH(int, longLines);

    CCollectSink sink;
    const SLogReadResult result = ReadLog(bytes, sink);
    QCOMPARE(sink.m_aNames, names);
    QCOMPARE(sink.Joined(), rows);
    // The result counts must agree with what the sink received.
    QCOMPARE(result.nRows, rows.size());
    QCOMPARE(result.nInstruments, names.size());
    QCOMPARE(result.nMismatchedBlocks, mismatched);
    QCOMPARE(result.nLongLines, longLines);
}

QTEST_GUILESS_MAIN(TestLogFile)
#include "tst_logfile.moc"

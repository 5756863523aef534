/*
 * Checks the loading of record files (a USERCODE, SERIAL NUM, ADDRESS header line, then rows of
 * '#'-separated cells) and log files (DATE-TIME lines, each followed by one line per instrument)
 * into a table, and how the table model shows them. Each test writes bytes into the fixture's
 * temporary folder, loads them, and compares the status, the header fields and the rows flattened
 * by Rows into bar-separated strings. Further tests pin down the free helpers: ReviewValue's
 * number parsing, GraphYMargin, the 30000-row export intervals, time texts and the sample time
 * text.
 */
#include "review/reviewmodel.h"
#include "review/reviewrules.h"
#include "review/reviewtable.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

// Returns the path even when the file could not be opened, so a write failure shows up later as a
// load status.
QString WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    return path;
}

// One string per row, cells joined by '|', so whole tables compare in one QCOMPARE; an empty cell
// shows as two adjacent bars.
QStringList Rows(const CReviewTableModel& model)
{
    QStringList rows;
    for (int r = 0; r < model.rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < model.columnCount(); ++c)
            cells.append(model.CellText(r, c));
        rows.append(cells.join(u'|'));
    }
    return rows;
}

// Ends with CR CR LF, the line end most data below uses; its fields are expected in this order.
const QByteArray HEADER = "USERCODE=LAB#SERIAL NUM=12345678#ADDRESS=007\r\r\n";

} // namespace

class TestReviewTable : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void recordFile_data();
    void recordFile();
    void recordFileMissing();
    void recordCellsInAnyOrder();
    void recordLinesAcrossReads();
    void recordOfManyMegabytes();
    void logFile_data();
    void logFile();
    void reviewValue_data();
    void reviewValue();
    void graphMargin();
    void exportIntervals_data();
    void exportIntervals();
    void sampleTime();

private:
    // Shared by all test functions; recordFile reuses r.idn row after row, overwriting it each
    // time.
    QTemporaryDir m_dir;
};

void TestReviewTable::recordFile_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("header");
    QTest::addColumn<QStringList>("rows");

    // The fields expected from HEADER: user code, serial number, address.
    const QStringList lab{QStringLiteral("LAB"), QStringLiteral("12345678"), QStringLiteral("007")};
    // With status texts masked, _ofl, _err and '---- --' show as '---  --' while a plain '---'
    // stays; the degree sign before '  C' is dropped.
    QTest::newRow("header and rows, degree signs removed, status masked")
        << HEADER + "2026/12/17 10:00:00#23.5\xB0  C#_ofl %#10.1  C#1013.2 mBar#0.50 m/s\r\r\n"
                    "2026/12/17 10:00:01#_err  C#45.2 %#---#---- -- mBar#---\r\n"
        << int(ELoadStatus::Ok) << lab
        << QStringList{
               QStringLiteral("2026/12/17 10:00:00|23.5  C|---  --|10.1  C|1013.2 mBar|0.50 m/s"),
               QStringLiteral("2026/12/17 10:00:01|---  --|45.2 %|---|---  --|---")};
    // A line with fewer than five values is kept, its missing cells empty.
    QTest::newRow("short data line does not stop loading")
        << HEADER + "2026/12/17 10:00:00#23.5  C\n2026/12/17 10:00:01#1#2#3#4#5\n"
        << int(ELoadStatus::Ok) << lab
        << QStringList{QStringLiteral("2026/12/17 10:00:00|23.5  C||||"),
                       QStringLiteral("2026/12/17 10:00:01|1|2|3|4|5")};
    // Empty fields between '#' keep their columns, so 10.1 stays in column 3.
    QTest::newRow("empty fields keep the later ones in place")
        << HEADER + "#23.5  C##10.1  C##0.50 m/s\n"
        << int(ELoadStatus::Ok) << lab
        << QStringList{QStringLiteral("|23.5  C||10.1  C||0.50 m/s")};
    QTest::newRow("header only") << HEADER << int(ELoadStatus::Ok) << lab << QStringList();
    // Keys are read by position, not name: with ADDRESS first the user code and serial come out
    // empty and the address takes the rest of the line, yet the status is Ok.
    QTest::newRow("keys in another order: fields empty or wrong")
        << QByteArray("ADDRESS=007#SERIAL NUM=1#USERCODE=LAB\n") << int(ELoadStatus::Ok)
        << QStringList{QString(), QString(), QStringLiteral("007#SERIAL NUM=1#USERCODE=LAB")}
        << QStringList();
    // Empty, truncated and binary input give InvalidFormat with no header and no rows.
    QTest::newRow("empty file") << QByteArray() << int(ELoadStatus::InvalidFormat) << QStringList()
                                << QStringList();
    QTest::newRow("header cut short")
        << QByteArray("USERCODE=LAB#SERIAL NUM=123") << int(ELoadStatus::InvalidFormat)
        << QStringList() << QStringList();
    QTest::newRow("binary file") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)
                                 << int(ELoadStatus::InvalidFormat) << QStringList()
                                 << QStringList();
    // Blank and whitespace-only lines are skipped; a last line without line end still counts.
    QTest::newRow("CR CR LF, blank lines, last line without line end")
        << HEADER + "\r\r\n2026/12/17 10:00:00#1#2#3#4#5\r\r\n  \t\r\r\n\r\n2026/12/17 10:00:01#6"
        << int(ELoadStatus::Ok) << lab
        << QStringList{QStringLiteral("2026/12/17 10:00:00|1|2|3|4|5"),
                       QStringLiteral("2026/12/17 10:00:01|6||||")};
    QTest::newRow("header without line end")
        << HEADER.chopped(3) << int(ELoadStatus::Ok) << lab << QStringList();
    // Lines are cut to 255 bytes: the prefix '2026/12/17 10:00:00#1#2#3#4#' is 28 bytes, leaving
    // 227 x's in the last cell.
    QTest::newRow("100 KB line cut at 255 bytes")
        << HEADER + "2026/12/17 10:00:00#1#2#3#4#" + QByteArray(100000, 'x') + "\n"
        << int(ELoadStatus::Ok) << lab
        << QStringList{QStringLiteral("2026/12/17 10:00:00|1|2|3|4|") + QString(255 - 28, u'x')};
}

void TestReviewTable::recordFile()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, status);
    QFETCH(QStringList, header);
    QFETCH(QStringList, rows);

    const QString path = WriteFile(m_dir, QStringLiteral("r.idn"), bytes);
    CReviewTable table;
    SRecordHeader head;
    QCOMPARE(int(LoadRecordFile(path, table, head)), status);
    // Failed loads expect no header fields, so they are checked only when some are given.
    if (!header.isEmpty())
        QCOMPARE((QStringList{head.strUserCode, head.strSerialNum, head.strAddress}), header);
    CReviewTableModel model(&table);
    // Columns 1 to 5 as values plus the time column: six in all.
    model.SetValueColumns(1, 5);
    model.SetMaskStatusTexts(true);
    QCOMPARE(model.columnCount(), 6);
    QCOMPARE(Rows(model), rows);
}

void TestReviewTable::recordFileMissing()
{
    CReviewTable table;
    SRecordHeader head;
    QCOMPARE(LoadRecordFile(m_dir.filePath(QStringLiteral("gone.idn")), table, head),
             ELoadStatus::CannotOpen);
    SLogLoadInfo info;
    QCOMPARE(LoadLogFile(m_dir.filePath(QStringLiteral("gone.ldn")), table, info),
             ELoadStatus::CannotOpen);
    // A failed load leaves the table with only the Date Time column.
    QCOMPARE(table.Headers(), QStringList{QStringLiteral("Date Time")});
}

// Lines are split when a cell is asked for and the last split rows are kept: cells must come
// out the same whatever the order, including rows that share a kept slot.
void TestReviewTable::recordCellsInAnyOrder()
{
    // Row r holds its time and r % 6 values r * 10 + c: row 7 has one value, 71; row 11 has five,
    // 111 to 115.
    QByteArray bytes = HEADER;
    QList<QStringList> aExpected;
    for (int r = 0; r < 300; ++r) {
        // Rows of every length from the time alone to the time and five values.
        QStringList cells{QStringLiteral("2026/12/17 10:%1:00").arg(r % 60, 2, 10, QChar(u'0'))};
        for (int c = 1; c <= r % 6; ++c)
            cells.append(QString::number(r * 10 + c));
        // Odd rows end with CR CR LF, even ones with LF.
        bytes += cells.join(u'#').toLatin1() + (r % 2 ? "\r\r\n" : "\n");
        while (cells.size() < 6)
            cells.append(QString());
        aExpected.append(cells);
    }
    const QString path = WriteFile(m_dir, QStringLiteral("order.idn"), bytes);
    CReviewTable table;
    SRecordHeader head;
    QCOMPARE(LoadRecordFile(path, table, head), ELoadStatus::Ok);
    QCOMPARE(table.RowCount(), 300);
    // Backwards, then in strides that land on the same kept slot again and again.
    QList<int> aOrder;
    // Each of the 300 rows backwards, then 64 sweeps stepping 64 rows: 0, 64, 128 and so on, then
    // 1, 65, and so on.
    for (int r = 299; r >= 0; --r)
        aOrder.append(r);
    for (int nStart = 0; nStart < 64; ++nStart)
        for (int r = nStart; r < 300; r += 64)
            aOrder.append(r);
    for (int r : aOrder) {
        // Right to left, so a row is first split when its last cell is asked for.
        for (int c = 5; c >= 0; --c) {
            QCOMPARE(table.Cell(r, c), aExpected[r][c]);
            if (c > 0)
                QCOMPARE(table.Value(r, c), aExpected[r][c].toDouble());
        }
    }
}

// A large file is read a piece at a time and its lines found piece by piece: rows whose line
// ends right at the end of a piece, a line end split from its CRs, blank and long lines across
// pieces must come out as they would from the whole file split in one go.
void TestReviewTable::recordLinesAcrossReads()
{
    QByteArray bytes = HEADER;
    QList<QByteArray> aLines;
    // Over 1.2 MB, crossing about 18 boundaries of 64 KiB.
    for (int r = 0; bytes.size() < 1200000; ++r) {
        QByteArray line;
        // One line in seven is blank and one in seven longer than 255 bytes; the rest have seven
        // fields, one more than the table's six.
        switch (r % 7) {
        case 0:
            line = "   \t"; // blank
            break;
        case 3:
            line = QByteArray::number(r) + '#' + QByteArray(300 + r % 50, 'y'); // cut at 255
            break;
        default:
            line = "2026/12/17 10:00:00#" + QByteArray::number(r) + "#" + QByteArray(r % 40, 'x') +
                   "#3#4#5#6";
        }
        // Every 64 KiB boundary gets a line end right before it, then one right after it.
        const qsizetype nBoundary = (bytes.size() / 65536 + 1) * 65536;
        const QByteArray end = r % 2 ? "\r\r\n" : "\n";
        const qsizetype nGap = nBoundary - (bytes.size() + line.size() + end.size());
        // When the line would end up to 63 bytes short of the boundary, z padding makes it end
        // exactly there: 65500 bytes written, a 20-byte line and LF give 15 z's, putting the LF at
        // byte 65535.
        if (nGap >= 0 && nGap < 64)
            line += QByteArray(nGap, 'z');
        aLines.append(line);
        bytes += line + end;
    }
    // The last line loses only its LF; a CR CR LF ending leaves two CRs, trimmed below.
    bytes.chop(1); // the last line without its line feed

    // Expected rows by the rules the loader must follow: cut at 255 bytes, trailing blanks and
    // line-end bytes trimmed, blank lines dropped, fields past the sixth folded into the sixth
    // with their '#', short rows padded.
    QStringList aExpected;
    for (const QByteArray& line : std::as_const(aLines)) {
        QByteArray cut = line.left(255);
        while (!cut.isEmpty() && QByteArrayView(" \t\r\n").contains(cut.back()))
            cut.chop(1);
        if (cut.isEmpty())
            continue;
        QList<QByteArray> aFields = cut.split('#');
        while (aFields.size() > 6)
            aFields[5] += '#' + aFields.takeAt(6);
        while (aFields.size() < 6)
            aFields.append(QByteArray());
        aExpected.append(QString::fromLatin1(aFields.join('|')));
    }
    const QString path = WriteFile(m_dir, QStringLiteral("pieces.idn"), bytes);
    CReviewTable table;
    SRecordHeader head;
    QCOMPARE(LoadRecordFile(path, table, head), ELoadStatus::Ok);
    QCOMPARE(table.RowCount(), aExpected.size());
    for (qsizetype r = 0; r < table.RowCount(); ++r) {
        QStringList aCells;
        for (int c = 0; c < 6; ++c)
            aCells.append(table.Cell(r, c));
        QCOMPARE(aCells.join(u'|'), aExpected[r]);
    }
}

// A recording of many megabytes, as a long run leaves: the rows and the cells at both ends.
void TestReviewTable::recordOfManyMegabytes()
{
    const QByteArray line = "2026/12/17 10:00:00#21.5  C#45.0 %#9.1  C#1013.2 mBar#0.45 m/s\r\r\n";
    // Each line is 65 bytes with its CR CR LF: 200000 x 65 = 13 000 000.
    const int nRows = 200000; // about 13 MB
    QByteArray bytes = HEADER;
    bytes.reserve(HEADER.size() + nRows * line.size());
    for (int r = 0; r < nRows; ++r)
        bytes += line;
    // Offset 20 in the last line is its first value, so '21.5' becomes '99.9'.
    bytes.replace(bytes.size() - line.size() + 20, 4, "99.9");
    const QString path = WriteFile(m_dir, QStringLiteral("long.idn"), bytes);
    CReviewTable table;
    SRecordHeader head;
    QCOMPARE(LoadRecordFile(path, table, head), ELoadStatus::Ok);
    QCOMPARE(table.RowCount(), nRows);
    QCOMPARE(table.Cell(0, 1), QStringLiteral("21.5  C"));
    QCOMPARE(table.Cell(nRows / 2, 5), QStringLiteral("0.45 m/s"));
    QCOMPARE(table.Cell(nRows - 1, 1), QStringLiteral("99.9  C"));
    QCOMPARE(table.Value(nRows - 1, 1), 99.9);
    // The table keeps the file's bytes unchanged.
    QCOMPARE(table.Bytes(), bytes);
}

void TestReviewTable::logFile_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("firstColumn");
    QTest::addColumn<QStringList>("headers");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("clipboard");

    // Two instruments in one DATE-TIME block; each instrument line ends with '#', and DOCK's
    // values are all '---'.
    const QByteArray two = "DATE-TIME: 2026/12/17 10:00:00\r\r\n"
                           "LAB(001)#23.5\xB0  C#45\xB0 %#_err  C#1013.2 mBar#0.50 m/s#\r\r\n"
                           "DOCK(002)#---#---#---#---#---#\r\r\n";
    // Empty values keep their places; only the first column of an instrument carries its name, the
    // other four titles begin with a space.
    QTest::newRow("empty values inside an instrument line")
        << QByteArray("DATE-TIME: 2026/12/17 10:00:00\nLAB(001)##45 %##1013.2 mBar##\n") << 1
        << QStringList{QStringLiteral("Date Time"), QStringLiteral("LAB(001) (Temp)"),
                       QStringLiteral(" (Humid)"),  QStringLiteral(" (Dew Pt)"),
                       QStringLiteral(" (Press)"),  QStringLiteral(" (Speed)")}
        << QStringList{QStringLiteral("2026/12/17 10:00:00||45 %||1013.2 mBar|")}
        << QStringLiteral("2026/12/17 10:00:00\t\t45 %\t\t1013.2 mBar\t\r\n");
    // An empty log still loads Ok with only the Date Time column and no clipboard text.
    QTest::newRow("empty log") << QByteArray() << 1 << QStringList{QStringLiteral("Date Time")}
                               << QStringList() << QString();
    // Status texts are not masked here: _err and the humidity cell's degree sign come through,
    // only the one before '  C' goes.
    QTest::newRow("first instrument")
        << two << 1 << QStringList{QStringLiteral("Date Time"), QStringLiteral("LAB(001) (Temp)"),
                                   QStringLiteral(" (Humid)"),  QStringLiteral(" (Dew Pt)"),
                                   QStringLiteral(" (Press)"),  QStringLiteral(" (Speed)")}
        << QStringList{QString::fromLatin1(
               "2026/12/17 10:00:00|23.5  C|45\xB0 %|_err  C|1013.2 mBar|0.50 m/s")}
        << QString::fromLatin1(
               "2026/12/17 10:00:00\t23.5  C\t45\xB0 %\t_err  C\t1013.2 mBar\t0.50 m/s\r\n");
    // The copy takes the first instrument's columns whichever is shown.
    QTest::newRow("second instrument")
        << two << 6 << QStringList{QStringLiteral("Date Time"), QStringLiteral("DOCK(002) (Temp)"),
                                   QStringLiteral(" (Humid)"),  QStringLiteral(" (Dew Pt)"),
                                   QStringLiteral(" (Press)"),  QStringLiteral(" (Speed)")}
        << QStringList{QStringLiteral("2026/12/17 10:00:00|---|---|---|---|---")}
        << QString::fromLatin1(
               "2026/12/17 10:00:00\t23.5  C\t45\xB0 %\t_err  C\t1013.2 mBar\t0.50 m/s\r\n");
}

void TestReviewTable::logFile()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, firstColumn);
    QFETCH(QStringList, headers);
    QFETCH(QStringList, rows);
    QFETCH(QString, clipboard);

    const QString path = WriteFile(m_dir, QStringLiteral("l.ldn"), bytes);
    CReviewTable table;
    SLogLoadInfo info;
    QCOMPARE(LoadLogFile(path, table, info), ELoadStatus::Ok);
    CReviewTableModel main(&table);
    CReviewTableModel instrument(&table);
    // Five columns from firstColumn: 1 for LAB, 6 for DOCK, as each instrument takes five after
    // the time column.
    instrument.SetValueColumns(firstColumn, 5);
    QStringList aHeaders;
    for (int c = 0; c < instrument.columnCount(); ++c)
        aHeaders.append(instrument.headerData(c, Qt::Horizontal).toString());
    QCOMPARE(aHeaders, headers);
    QCOMPARE(Rows(instrument), rows);
    // The main model's clipboard text holds the time and the first instrument's five values,
    // tab-separated, each row ending CR LF.
    QCOMPARE(TableClipboardText(main), clipboard);
    // One time column plus five per instrument: 11 for two instruments, 1 for the empty log.
    QCOMPARE(main.columnCount(), 1 + 5 * int(info.aInstruments.size()));
}

void TestReviewTable::reviewValue_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<double>("value");
    // The leading number counts and the unit is ignored; '---' and empty give 0, the status words
    // and '---- --' give -999; 'nan' is not taken as a number, while blanks, a plus and an
    // exponent are, up to the first other character.
    QTest::newRow("value with unit") << QByteArray("23.5  C") << 23.5;
    QTest::newRow("negative") << QByteArray("-4.25 g/m3") << -4.25;
    QTest::newRow("not logged") << QByteArray("---") << 0.0;
    QTest::newRow("empty") << QByteArray() << 0.0;
    QTest::newRow("_err") << QByteArray("_err  C") << -999.0;
    QTest::newRow("_ofl") << QByteArray("_ofl mBar") << -999.0;
    QTest::newRow("_und") << QByteArray("_und %") << -999.0;
    QTest::newRow("---- --") << QByteArray("---- -- m/s") << -999.0;
    QTest::newRow("nan is a word") << QByteArray("nan") << 0.0;
    QTest::newRow("leading blanks and plus") << QByteArray("  +7e1x") << 70.0;
}

void TestReviewTable::reviewValue()
{
    QFETCH(QByteArray, text);
    QFETCH(double, value);
    QCOMPARE(ReviewValue(text), value);
}

void TestReviewTable::graphMargin()
{
    // The expected values fit a tenth of the range: 20 to 20 has no span, giving a tenth of 20, 2;
    // -999 to 21 spans 1020, giving 102; 0 to 0 gives 0.
    QCOMPARE(20 - GraphYMargin(20, 20), 18.0);
    QCOMPARE(20 + GraphYMargin(20, 20), 22.0);
    QCOMPARE(GraphYMargin(-999, 21), 102.0);
    QCOMPARE(GraphYMargin(0, 0), 0.0);
}

void TestReviewTable::exportIntervals_data()
{
    QTest::addColumn<qsizetype>("rows");
    QTest::addColumn<int>("count");
    QTest::addColumn<qsizetype>("lastFirst");
    QTest::addColumn<qsizetype>("lastEnd");
    // Intervals of 30000 rows: 30001 rows make two, the second [30000, 30001); 75000 make three,
    // the last [60000, 75000).
    QTest::newRow("one") << qsizetype(1) << 1 << qsizetype(0) << qsizetype(1);
    QTest::newRow("30000") << qsizetype(30000) << 1 << qsizetype(0) << qsizetype(30000);
    QTest::newRow("30001") << qsizetype(30001) << 2 << qsizetype(30000) << qsizetype(30001);
    QTest::newRow("75000") << qsizetype(75000) << 3 << qsizetype(60000) << qsizetype(75000);
}

void TestReviewTable::exportIntervals()
{
    QFETCH(qsizetype, rows);
    QFETCH(int, count);
    QFETCH(qsizetype, lastFirst);
    QFETCH(qsizetype, lastEnd);
    QCOMPARE(ExportIntervalCount(rows), count);
    qsizetype nFirst = -1, nEnd = -1;
    // nEnd is one past the interval's last row.
    ExportIntervalRange(count - 1, rows, nFirst, nEnd);
    QCOMPARE(nFirst, lastFirst);
    QCOMPARE(nEnd, lastEnd);
    if (count > 1) {
        ExportIntervalRange(0, rows, nFirst, nEnd);
        QCOMPARE(nEnd, qsizetype(30000));
    }
    // Labels count from 1 with two spaces: index 2 gives 'Interval  3'.
    QCOMPARE(ExportIntervalLabel(count - 1), QStringLiteral("Interval  %1").arg(count));
    // A date with no time part yields an empty time.
    QCOMPARE(TimeTextTime(QStringLiteral("2026/12/17")), QString());
    QCOMPARE(TimeTextTime(QStringLiteral("2026/12/17 10:00:00")), QStringLiteral("10:00:00"));
}

void TestReviewTable::sampleTime()
{
    // 10:00:00 to 11:30:00 gives 01:30:00; no stop time with the flag false, or times that do not
    // parse, give 'unknown'.
    QCOMPARE(LogSampleTimeText(QStringLiteral("2026/12/17 10:00:00"),
                               QStringLiteral("2026/12/17 11:30:00"), true),
             QStringLiteral("Sample Time: 01:30:00"));
    QCOMPARE(LogSampleTimeText(QStringLiteral("2026/12/17 10:00:00"), QString(), false),
             QStringLiteral("Sample Time: unknown"));
    QCOMPARE(LogSampleTimeText(QStringLiteral("junk"), QStringLiteral("junk"), true),
             QStringLiteral("Sample Time: unknown"));
}

QTEST_GUILESS_MAIN(TestReviewTable)
#include "tst_reviewtable.moc"

/*
 * Drives the log viewer CDispayLoggedDataDlg and the recording viewer CViewFileDlg without a
 * person, through CScriptedUi, which collects messages, hands out file names and records the file
 * choices offered. Each test writes a log (LogBlock) or recording (Recording) into a fresh
 * temporary folder, loads it, and checks models, graph series and bounds, clipboard contents, Save
 * As, spreadsheet export and printing. Exported workbooks are read back with the unzip command by
 * ReadSheet, printed PDFs with pdftotext, so both tools must be on the path. Export hooks stand in
 * for the interval dialog and for opening the finished file.
 */
#include "graph/graphtimeformat.h"
#include "graph/graphwnd.h"
#include "review/displayloggeddatadlg.h"
#include "review/excelexport.h"
#include "review/printlist.h"
#include "review/reviewdialogs.h"
#include "review/reviewmodel.h"
#include "review/viewfiledlg.h"
#include "scriptedui.h"

#include <QClipboard>
#include <QComboBox>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>
#include <QXmlStreamReader>
#include <QtTest>

namespace {

QString WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    return path;
}

// One log block: a DATE-TIME line at 10:00 plus nMinute, then each instrument line, all ending CR
// CR LF; nMinute 65 gives 11:05:00.
QByteArray LogBlock(int nMinute, const QList<QByteArray>& aLines)
{
    QByteArray block = QString::asprintf("DATE-TIME: 2026/12/17 %02d:%02d:00\r\r\n",
                                         10 + nMinute / 60, nMinute % 60)
                           .toLatin1();
    for (const QByteArray& line : aLines)
        block += line + "\r\r\n";
    return block;
}

// One row per second from 00:00:00 with values r % 100 + c and ' unit': row 30000 is 08:20:00 with
// values 0 to 4.
QByteArray Recording(int nRows, int nValueColumns = 5)
{
    QByteArray bytes = "USERCODE=LAB#SERIAL NUM=12345678#ADDRESS=007\r\r\n";
    for (int r = 0; r < nRows; ++r) {
        bytes += QString::asprintf("2026/12/17 %02d:%02d:%02d", r / 3600 % 24, r / 60 % 60, r % 60)
                     .toLatin1();
        for (int c = 0; c < nValueColumns; ++c)
            bytes += '#' + QByteArray::number(r % 100 + c) + " unit";
        bytes += "\r\r\n";
    }
    return bytes;
}

// Cells of the first sheet of a workbook by reference ("C3"), shared strings resolved.
QMap<QString, QString> ReadSheet(const QString& path)
{
    // Prints one member to standard output; a missing member or tool gives an empty array, so an
    // empty map.
    auto unzip = [&](const char* member) {
        QProcess p;
        p.start(QStringLiteral("unzip"), {QStringLiteral("-p"), path, QString::fromLatin1(member)});
        p.waitForFinished(30000);
        return p.readAllStandardOutput();
    };
    QStringList aShared;
    // Every <t> of the shared strings in document order, so index n is the n-th string.
    QXmlStreamReader strings(unzip("xl/sharedStrings.xml"));
    while (!strings.atEnd())
        if (strings.readNext() == QXmlStreamReader::StartElement && strings.name() == u"t")
            aShared.append(strings.readElementText());
    QMap<QString, QString> cells;
    QXmlStreamReader sheet(unzip("xl/worksheets/sheet1.xml"));
    QString strRef, strType;
    while (!sheet.atEnd()) {
        if (sheet.readNext() != QXmlStreamReader::StartElement)
            continue;
        // A <c> sets the reference and type for the <v> that follows; type 's' makes the value an
        // index into the shared strings.
        if (sheet.name() == u"c") {
            strRef = sheet.attributes().value(QLatin1String("r")).toString();
            strType = sheet.attributes().value(QLatin1String("t")).toString();
        } else if (sheet.name() == u"v") {
            const QString strValue = sheet.readElementText();
            cells[strRef] = strType == u"s" ? aShared.value(strValue.toInt()) : strValue;
        }
    }
    return cells;
}

int GraphPoints(const CReviewDlg& dlg, int nChannel)
{
    // Points in channel nChannel's series, 0 to 4, found through the dialog's series list.
    return dlg.GetGraph()->GetGraph(dlg.GetSeries()[nChannel])->GetSize();
}

QString PdfText(const QString& path, const QStringList& aOptions = {})
{
    QProcess p;
    // '-' as output file sends the text to standard output; pages are separated by form feeds.
    p.start(QStringLiteral("pdftotext"), aOptions + QStringList{path, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// What the export hands back, with the scripted user answering at once.
QString Exported(CReviewDlg& viewer)
{
    CAnswerProbe<const QString&> written;
    // The probe records what the export reports; with no answer, '(no answer)' makes the
    // comparison fail visibly.
    viewer.Export(written.Answer());
    return written.m_value.value_or(QStringLiteral("(no answer)"));
}

} // namespace

class TestReviewViewers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void logGraph_data();
    void logGraph();
    void logEmptyAndSwitching();
    void logCopyAndSettings();
    void recordingViewer();
    void recordingFromTheMonitor();
    void largeFileGraphFollowsTheTable();
    void recordingBadFiles_data();
    void recordingBadFiles();
    void saveAs();
    void exportSheet_data();
    void exportSheet();
    void exportIntervalDialog();
    void exportMessages();
    void printTable_data();
    void printTable();
    void printGraphLandscape();

private:
    std::unique_ptr<QTemporaryDir> m_pDir;
    CScriptedUi m_ui;
    // Not reset by init; logCopyAndSettings sets it back to 0 itself.
    CGraphTimeFormat m_timeFormat;
};

void TestReviewViewers::init()
{
    // QtTest calls init before every test function, so files, messages and scripted answers never
    // carry over between tests.
    m_pDir = std::make_unique<QTemporaryDir>();
    m_ui = CScriptedUi();
}

void TestReviewViewers::logGraph_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<double>("yFrom");
    QTest::addColumn<double>("yTo");
    QTest::addColumn<double>("firstTemp");

    const QByteArray twenty = "LAB(001)#20  C#20 %#20  C#20 mBar#20 m/s#";
    // Equal values: bounds 20 plus or minus 2. With _err at -999 the span to 20 is 1019, margin
    // 101.9. With '---' as 0 and 10 elsewhere, margin 1: -1 to 11.
    QTest::newRow("all values 20: bounds 18 to 22")
        << LogBlock(0, {twenty}) + LogBlock(1, {twenty}) << 18.0 << 22.0 << 20.0;
    QTest::newRow("_err plots as -999 and widens the bounds")
        << LogBlock(0, {"LAB(001)#_err  C#20 %#20  C#20 mBar#20 m/s#"}) + LogBlock(1, {twenty})
        << -999 - 101.9 << 20 + 101.9 << -999.0;
    // Lines before the first DATE-TIME line are ignored.
    QTest::newRow("--- plots as 0, lines before the first time line ignored")
        << "junk line\r\n" + LogBlock(0, {"LAB(001)#---#10 %#10  C#10 mBar#10 m/s#"}) << -1.0
        << 11.0 << 0.0;
}

void TestReviewViewers::logGraph()
{
    QFETCH(QByteArray, bytes);
    QFETCH(double, yFrom);
    QFETCH(double, yTo);
    QFETCH(double, firstTemp);

    const QString path = WriteFile(m_pDir->filePath(QStringLiteral("log.ldn")), bytes);
    CDispayLoggedDataDlg dlg(m_ui, path, m_pDir->path(), &m_timeFormat);
    dlg.Load();
    QVERIFY(m_ui.m_aMessages.isEmpty());
    CGraphWnd* pGraph = dlg.GetGraph();
    QVERIFY(pGraph);
    double x1, x2, y1, y2;
    pGraph->GetAxisRange(x1, x2, y1, y2);
    // A tolerance, since -999 - 101.9 is not exact in binary.
    QVERIFY(qAbs(y1 - yFrom) < 1e-9);
    QVERIFY(qAbs(y2 - yTo) < 1e-9);
    QCOMPARE(pGraph->GetGraph(dlg.GetSeries()[0])->GetPoint(0).y, firstTemp);
    // One series per channel of the shown instrument.
    QCOMPARE(pGraph->GetGraphCount(), 5);
}

void TestReviewViewers::logEmptyAndSwitching()
{
    {
        const QString path = WriteFile(m_pDir->filePath(QStringLiteral("empty.ldn")), QByteArray());
        CDispayLoggedDataDlg dlg(m_ui, path, m_pDir->path(), &m_timeFormat);
        dlg.Load();
        // An empty log still gives the Date Time column and a graph, with no instrument to choose.
        QCOMPARE(dlg.GetMainModel()->columnCount(), 1);
        QCOMPARE(dlg.GetMainModel()->headerData(0, Qt::Horizontal).toString(),
                 QStringLiteral("Date Time"));
        QCOMPARE(dlg.GetMainModel()->rowCount(), 0);
        QCOMPARE(dlg.GetCurrentPlot()->count(), 0);
        QVERIFY(dlg.GetGraph());
    }
    const QString path = WriteFile(m_pDir->filePath(QStringLiteral("two.ldn")),
                                   LogBlock(0, {"LAB(001)#21  C#40 %#5  C#---#---#",
                                                "DOCK(002)#30  C#50 %#6  C#1000 mBar#2 m/s#"}));
    CDispayLoggedDataDlg dlg(m_ui, path, m_pDir->path(), &m_timeFormat);
    dlg.Load();
    QCOMPARE(dlg.GetCurrentPlot()->count(), 2);
    // Column 6 starts DOCK's columns; it has no channel mark while LAB is shown.
    QCOMPARE(dlg.GetMainModel()->headerData(6, Qt::Horizontal, CReviewTableModel::ChannelMarkRole),
             QVariant());
    // Hides humidity and the last two channels; the hidden humidity series holds no points.
    dlg.ApplyGraphSettings({1, 0, 1, 0, 0});
    QCOMPARE(GraphPoints(dlg, 1), 0);
    // Another instrument: its columns carry the marks and all five series come back.
    dlg.ChooseInstrument(1);
    // DOCK's columns start at 6 = 1 + 5.
    QCOMPARE(dlg.GetFirstColumn(), 6);
    QCOMPARE(dlg.GetChannelVisibility(), (std::array<int, 5>{1, 1, 1, 1, 1}));
    QCOMPARE(dlg.GetMainModel()->headerData(6, Qt::Horizontal, CReviewTableModel::ChannelMarkRole),
             QVariant(0));
    // The series now plot DOCK: temperature 30.
    QCOMPARE(dlg.GetGraph()->GetGraph(dlg.GetSeries()[0])->GetPoint(0).y, 30.0);
    QCOMPARE(dlg.GetGraph()->GetGraph(dlg.GetSeries()[1])->GetSize(), 1);
    QCOMPARE(dlg.GetInstrumentModel()->headerData(0, Qt::Horizontal).toString(),
             QStringLiteral("Date Time"));
    QCOMPARE(dlg.GetInstrumentModel()->headerData(1, Qt::Horizontal).toString(),
             QStringLiteral("DOCK(002) (Temp)"));
    // The instrument already shown: nothing happens.
    dlg.ApplyGraphSettings({1, 0, 0, 0, 0});
    dlg.ChooseInstrument(1);
    // Visibility stays as set, since choosing the shown instrument again does nothing.
    QCOMPARE(dlg.GetChannelVisibility(), (std::array<int, 5>{1, 0, 0, 0, 0}));
}

void TestReviewViewers::logCopyAndSettings()
{
    const QString path = WriteFile(m_pDir->filePath(QStringLiteral("two.ldn")),
                                   LogBlock(0, {"LAB(001)#21  C#40 %#5  C#---#---#",
                                                "DOCK(002)#30  C#50 %#6  C#1000 mBar#2 m/s#"}));
    CDispayLoggedDataDlg dlg(m_ui, path, m_pDir->path(), &m_timeFormat);
    dlg.Load();
    dlg.ChooseInstrument(1);
    // Even with DOCK shown, the copy holds LAB's values.
    dlg.CopyTable();
    QCOMPARE(QApplication::clipboard()->text(),
             QStringLiteral("2026/12/17 10:00:00\t21  C\t40 %\t5  C\t---\t---\r\n"));
    dlg.CopyGraph();
    QCOMPARE(QApplication::clipboard()->image().size(), dlg.GetGraph()->size());

    // Zoom out is enabled only after a zoom in and again disabled after zooming back out.
    QVERIFY(!dlg.GetButton(CReviewDlg::BTN_ZOOM_OUT)->isEnabled());
    dlg.ZoomIn();
    QVERIFY(dlg.GetButton(CReviewDlg::BTN_ZOOM_OUT)->isEnabled());
    dlg.ZoomOut();
    QVERIFY(!dlg.GetButton(CReviewDlg::BTN_ZOOM_OUT)->isEnabled());

    // The time format dialog writes through to the program-wide owner.
    dlg.GetGraph()->SetTimeFormat(2);
    QCOMPARE(m_timeFormat.Get(), 2);
    // Set back because m_timeFormat lives on across test functions.
    m_timeFormat.Set(0);
}

void TestReviewViewers::recordingViewer()
{
    const QString path =
        WriteFile(m_pDir->filePath(QStringLiteral("lab.idn")),
                  "USERCODE=LAB#SERIAL NUM=12345678#ADDRESS=007\r\r\n"
                  "2026/12/17 10:00:00#23.5\xB0  C#_ofl %#10.1  C#1013.2 mBar#0.50 m/s\r\r\n"
                  "2026/12/17 10:00:01#23.6  C#45 %#10.2  C\r\r\n");
    CViewFileDlg dlg(m_ui, path, m_pDir->path(), &m_timeFormat);
    dlg.Load();
    QVERIFY(m_ui.m_aMessages.isEmpty());
    // The title carries the path and the three header fields.
    QCOMPARE(dlg.windowTitle(),
             QStringLiteral("Instrument File Viewer - %1 - (User:LAB - Serial:12345678 - Addr:007)")
                 .arg(path));
    QCOMPARE(dlg.GetModel()->rowCount(), 2);
    // Status texts are masked, '_ofl %' showing as '---  --'; the second row's missing pressure
    // cell is empty.
    QCOMPARE(dlg.GetModel()->CellText(0, 2), QStringLiteral("---  --"));
    QCOMPARE(dlg.GetModel()->CellText(0, 1), QStringLiteral("23.5  C"));
    QCOMPARE(dlg.GetModel()->CellText(1, 4), QString());
    // The same _ofl cell plots as -999.
    QCOMPARE(dlg.GetGraph()->GetGraph(dlg.GetSeries()[1])->GetPoint(0).y, -999.0);
    dlg.CopyTable();
    // Only the first copied line is compared.
    QCOMPARE(
        QApplication::clipboard()->text().section(QStringLiteral("\r\n"), 0, 0),
        QStringLiteral("2026/12/17 10:00:00\t23.5  C\t---  --\t10.1  C\t1013.2 mBar\t0.50 m/s"));
}

void TestReviewViewers::recordingFromTheMonitor()
{
    // A recording as the instrument window writes it: offline rows and a unit change.
    const QString path = QFINDTESTDATA("../data/recording_offline_and_mode_change.idn");
    CViewFileDlg dlg(m_ui, path, m_pDir->path(), &m_timeFormat);
    dlg.Load();
    QVERIFY(m_ui.m_aMessages.isEmpty());
    QVERIFY(dlg.windowTitle().endsWith(QStringLiteral("(User:Lab 1 - Serial:A12345 - Addr:007)")));
    QCOMPARE(dlg.GetModel()->CellText(1, 1), QStringLiteral("---  C"));
    QCOMPARE(dlg.GetModel()->CellText(2, 2), QStringLiteral("9.9 g/m3"));
    const CDataItem row = RecordRow(dlg.GetTable(), 2);
    QCOMPARE(row.m_strDateTime, QStringLiteral("2026/03/01 10:00:03"));
    QCOMPARE(row.m_strSpeed, QStringLiteral("--- ft/min"));
    QCOMPARE(dlg.GetGraph()->GetGraph(dlg.GetSeries()[0])->GetPoint(1).y, 0.0);
    QCOMPARE(dlg.GetGraph()->GetGraph(dlg.GetSeries()[1])->GetPoint(2).y, 9.9);
}

void TestReviewViewers::largeFileGraphFollowsTheTable()
{
    // One row past the size at which the graph is deferred.
    const int nRows = int(CReviewDlg::DEFERRED_GRAPH_ROWS) + 1;
    const QString path =
        WriteFile(m_pDir->filePath(QStringLiteral("large.idn")), Recording(nRows, 1));
    CViewFileDlg dlg(m_ui, path, m_pDir->path(), &m_timeFormat);
    dlg.Load();
    QCOMPARE(dlg.GetModel()->rowCount(), nRows);
    // Right after Load the table is filled but the graph not yet made.
    QVERIFY(!dlg.GetGraph());
    // Lets the event loop run for up to 60 s until the graph holds every row.
    QTRY_VERIFY_WITH_TIMEOUT(dlg.GetGraph() && GraphPoints(dlg, 0) == nRows, 60000);
    // With one value column, channel 4 has no field and plots 0 for each row.
    QCOMPARE(GraphPoints(dlg, 4), nRows); // the missing fields plot as 0
}

void TestReviewViewers::recordingBadFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("rows");
    // Unreadable content gives one message and no rows; a missing file gives another message.
    QTest::newRow("empty file") << QByteArray() << true << "ERROR: Invalid file format." << 0;
    QTest::newRow("binary renamed .idn") << QByteArray("\x7f"
                                                       "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0",
                                                       16) +
                                                QByteArray(5000, '\0')
                                         << true << "ERROR: Invalid file format." << 0;
    QTest::newRow("header cut short")
        << QByteArray("USERCODE=LAB#SERIAL") << true << "ERROR: Invalid file format." << 0;
    // exists false: the file is never written, so opening fails.
    QTest::newRow("deleted before reading")
        << QByteArray() << false << "ERROR: Unable to open selected file" << 0;
    QTest::newRow("header only") << QByteArray("USERCODE=A#SERIAL NUM=1#ADDRESS=001\r\r\n") << true
                                 << QString() << 0;
    // Two 100000-byte lines, one of y's and one of '#', each load as a row.
    QTest::newRow("100 KB lines") << Recording(0) + QByteArray(100000, 'y') + "\n" +
                                         QByteArray(100000, '#') + "\n"
                                  << true << QString() << 2;
}

void TestReviewViewers::recordingBadFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, exists);
    QFETCH(QString, message);
    QFETCH(int, rows);
    const QString path = m_pDir->filePath(QStringLiteral("bad.idn"));
    if (exists)
        WriteFile(path, bytes);
    CViewFileDlg dlg(m_ui, path, m_pDir->path(), &m_timeFormat);
    dlg.Load();
    QCOMPARE(m_ui.m_aMessages, message.isEmpty() ? QStringList() : QStringList{message});
    QCOMPARE(dlg.GetModel()->rowCount(), rows);
    // A graph is made only when loading raised no message.
    QCOMPARE(dlg.GetGraph() != nullptr, message.isEmpty());
    if (exists) // the viewer never writes to the file it shows
        QCOMPARE(QFileInfo(path).size(), qint64(bytes.size()));
}

void TestReviewViewers::saveAs()
{
    const QByteArray bytes = LogBlock(0, {"LAB(001)#21  C#40 %#5  C#---#---#"});
    const QString path = WriteFile(m_pDir->filePath(QStringLiteral("src.ldn")), bytes);
    CDispayLoggedDataDlg dlg(m_ui, path, m_pDir->path(), &m_timeFormat);
    dlg.Load();
    // The answers for the three SaveAs calls in turn: an upper-case extension, an existing copy,
    // then the shown file itself.
    m_ui.m_aFiles = {m_pDir->filePath(QStringLiteral("copy.LDN")),
                     m_pDir->filePath(QStringLiteral("copy.ldn")), path};
    dlg.SaveAs();
    // The extension check is case-sensitive: 'copy.LDN' is refused and nothing is written.
    QCOMPARE(m_ui.m_aMessages, QStringList{QStringLiteral("ERROR: Bad File extention.")});
    QVERIFY(!QFile::exists(m_pDir->filePath(QStringLiteral("copy.LDN"))));
    // An older file of that name is replaced by the log's bytes.
    WriteFile(m_pDir->filePath(QStringLiteral("copy.ldn")), "old");
    dlg.SaveAs();
    QFile copy(m_pDir->filePath(QStringLiteral("copy.ldn")));
    QVERIFY(copy.open(QIODevice::ReadOnly));
    QCOMPARE(copy.readAll(), bytes);
    dlg.SaveAs(); // onto itself: the file stays whole
    QCOMPARE(QFileInfo(path).size(), qint64(bytes.size()));
    // The first choice offered the ldn extension and the given folder.
    QCOMPARE(m_ui.m_aChoices.first().strDefaultExt, QStringLiteral("ldn"));
    QCOMPARE(m_ui.m_aChoices.first().strFolder, m_pDir->path());
}

void TestReviewViewers::exportSheet_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("interval");
    QTest::addColumn<int>("firstRow");
    QTest::addColumn<int>("count");
    // 30000 rows export at once without asking; 30001 need the interval dialog, interval 1 holding
    // only row 30000.
    QTest::newRow("30000 rows at once") << 30000 << -1 << 0 << 30000;
    QTest::newRow("30001 rows, first interval") << 30001 << 0 << 0 << 30000;
    QTest::newRow("30001 rows, second interval: the last row") << 30001 << 1 << 30000 << 1;
}

void TestReviewViewers::exportSheet()
{
    QFETCH(int, rows);
    QFETCH(int, interval);
    QFETCH(int, firstRow);
    QFETCH(int, count);
    const QString path = WriteFile(m_pDir->filePath(QStringLiteral("big.idn")), Recording(rows));
    CViewFileDlg dlg(m_ui, path, m_pDir->path(), &m_timeFormat);
    dlg.Load();
    bool bAsked = false;
    QUrl opened;
    // Stands in for the interval dialog: checks that it lists two intervals, the second labelled
    // 'Interval  2', picks one and hands back its rows; returning false cancels.
    dlg.m_exportHooks.fnChooseInterval = [&](const CReviewTable& table, qsizetype& nFirst,
                                             qsizetype& nEnd) {
        bAsked = true;
        CSelExcelInterval sel(table);
        if (sel.List()->topLevelItemCount() != 2 ||
            sel.List()->topLevelItem(1)->text(0) != QStringLiteral("Interval  2"))
            return false;
        sel.SelectInterval(interval);
        sel.accept();
        nFirst = sel.m_nFirst;
        nEnd = sel.m_nEnd;
        return true;
    };
    // Records the URL instead of opening the workbook.
    dlg.m_exportHooks.fnOpenUrl = [&](const QUrl& url) {
        opened = url;
        return true;
    };
    const QString xlsx = m_pDir->filePath(QStringLiteral("out.xlsx"));
    m_ui.m_strChosenFile = xlsx;
    QCOMPARE(Exported(dlg), xlsx);
    QCOMPARE(bAsked, interval >= 0);
    QCOMPARE(opened, QUrl::fromLocalFile(xlsx));
    // The suggested name is the recording's base name.
    QCOMPARE(m_ui.m_aChoices.last().strDefaultName, QStringLiteral("big"));

    const QMap<QString, QString> cells = ReadSheet(xlsx);
    QCOMPARE(cells.value(QStringLiteral("A1")), QStringLiteral("DATE"));
    QCOMPARE(cells.value(QStringLiteral("B1")), QStringLiteral("TIME"));
    QCOMPARE(cells.value(QStringLiteral("C1")), QStringLiteral("Temperature"));
    QCOMPARE(cells.value(QStringLiteral("G1")), QStringLiteral("Speed"));
    // Row 1 holds titles and row 2 stays empty, so data starts at row 3 and the last of count rows
    // is on row count + 2.
    QVERIFY(!cells.contains(QStringLiteral("A2")));
    const int nLast = firstRow + count - 1;
    const QString strLast = QString::number(count + 2);
    QCOMPARE(cells.value(QStringLiteral("A3")), QStringLiteral("2026/12/17"));
    // Worked: 30001 rows, interval 1: nLast 30000 on row 3, time 08:20:00, C3 '0' and G3 '4'.
    QCOMPARE(cells.value(QStringLiteral("B") + strLast),
             QString::asprintf("%02d:%02d:%02d", nLast / 3600 % 24, nLast / 60 % 60, nLast % 60));
    QCOMPARE(cells.value(QStringLiteral("C") + strLast), QString::number(nLast % 100));
    QCOMPARE(cells.value(QStringLiteral("G") + strLast), QString::number(nLast % 100 + 4));
    // Nothing after the last exported row.
    QVERIFY(!cells.contains(QStringLiteral("A") + QString::number(count + 3)));
}

void TestReviewViewers::exportIntervalDialog()
{
    // Two instruments: ten value columns titled as the table, status texts -999, "---" 0.
    const QString path = WriteFile(m_pDir->filePath(QStringLiteral("two.ldn")),
                                   LogBlock(0, {"LAB(001)#21  C#40 %#5  C#_ofl mBar#---#",
                                                "DOCK(002)#30  C#50 %#6  C#1000 mBar#2 m/s#"}) +
                                       "DATE-TIME: 2026/12\r\r\n");
    CDispayLoggedDataDlg dlg(m_ui, path, m_pDir->path(), &m_timeFormat);
    dlg.Load();
    // No application opens the workbook; the export still writes it and says so once.
    dlg.m_exportHooks.fnOpenUrl = [](const QUrl&) { return false; };
    const QString xlsx = m_pDir->filePath(QStringLiteral("two.xlsx"));
    m_ui.m_strChosenFile = xlsx;
    QCOMPARE(Exported(dlg), xlsx);
    QCOMPARE(m_ui.m_aMessages.size(), 1); // no application could open it: said, file kept
    QVERIFY(m_ui.m_aMessages.first().contains(xlsx));
    const QMap<QString, QString> cells = ReadSheet(xlsx);
    const QStringList aTitles{"LAB(001) (Temp)",  " (Humid)", " (Dew Pt)", " (Press)", " (Speed)",
                              "DOCK(002) (Temp)", " (Humid)", " (Dew Pt)", " (Press)", " (Speed)"};
    const QStringList aValues{"21", "40", "5", "-999", "0", "30", "50", "6", "1000", "2"};
    for (int c = 0; c < 10; ++c) {
        // Columns C to L, one per value of the two instruments.
        const QString strColumn(QChar(u'C' + c));
        QCOMPARE(cells.value(strColumn + u'1'), aTitles.at(c));
        QCOMPARE(cells.value(strColumn + u'3'), aValues.at(c));
        QCOMPARE(cells.value(strColumn + u'4'), QStringLiteral("0")); // the short last block
    }
    QCOMPARE(cells.value(QStringLiteral("A4")), QStringLiteral("2026/12"));
    QVERIFY(!cells.contains(QStringLiteral("B4"))); // a time text shorter than 12 characters
}

void TestReviewViewers::exportMessages()
{
    const QString path = WriteFile(m_pDir->filePath(QStringLiteral("empty.ldn")), QByteArray());
    CDispayLoggedDataDlg dlg(m_ui, path, m_pDir->path(), &m_timeFormat);
    dlg.Load();
    // Nothing to export: an empty answer and one message.
    QCOMPARE(Exported(dlg), QString());
    QCOMPARE(m_ui.m_aMessages, QStringList{QStringLiteral("No data to export")});

    const QString rec = WriteFile(m_pDir->filePath(QStringLiteral("r.idn")), Recording(3));
    CViewFileDlg view(m_ui, rec, m_pDir->path(), &m_timeFormat);
    view.Load();
    // The folder does not exist, so the workbook cannot be written.
    m_ui.m_strChosenFile = m_pDir->filePath(QStringLiteral("missing/out.xlsx"));
    QCOMPARE(Exported(view), QString());
    QVERIFY(
        m_ui.m_aMessages.last().startsWith(QStringLiteral("ERROR: unable to write the workbook")));
}

void TestReviewViewers::printTable_data()
{
    QTest::addColumn<int>("pagesOfRows"); // -1: no rows; n: exactly n full pages
    QTest::addColumn<bool>("hideColumn");
    QTest::newRow("no rows") << -1 << false;
    QTest::newRow("exactly two full pages") << 2 << false;
    QTest::newRow("zero-width column") << 1 << true;
}

void TestReviewViewers::printTable()
{
    QFETCH(int, pagesOfRows);
    QFETCH(bool, hideColumn);

    // Rows per page of this page size, from a table with none.
    const QString pdf = m_pDir->filePath(QStringLiteral("out.pdf"));
    auto pdfPrinter = [&](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        printer.setPageSize(QPageSize(QPageSize::A4));
        SetupReviewPrinter(printer);
    };
    int nRowsPerPage = 0;
    {
        QPrinter printer(QPrinter::HighResolution);
        pdfPrinter(printer);
        CViewFileDlg empty(m_ui, WriteFile(m_pDir->filePath(QStringLiteral("e.idn")), Recording(0)),
                           m_pDir->path(), &m_timeFormat);
        empty.Load();
        CPrintListCtrl list;
        empty.SetupListPrinter(list);
        list.Prepare(QStringLiteral("t"));
        // A table with no rows still prints one page; its rows per page size the real run.
        QCOMPARE(list.BeginPrinting(&printer, printer.width(), printer.height()), 1);
        nRowsPerPage = list.GetRowsPerPage();
        QVERIFY(nRowsPerPage > 10);
    }
    // Exactly fills n pages, so an extra empty page would show as one form feed too many.
    const int nRows = pagesOfRows < 0 ? 0 : pagesOfRows * nRowsPerPage;
    const QString path = WriteFile(m_pDir->filePath(QStringLiteral("p.idn")), Recording(nRows));
    CViewFileDlg dlg(m_ui, path, m_pDir->path(), &m_timeFormat);
    dlg.Load();
    // Column 2 is Humidity; hidden, its title must not print.
    if (hideColumn)
        dlg.GetTableView()->setColumnHidden(2, true);
    QPrinter printer(QPrinter::HighResolution);
    pdfPrinter(printer);
    // Index 0 prints the table.
    QVERIFY(dlg.PrintTo(printer, 0, QStringLiteral("My Title")));

    const QString text = PdfText(pdf);
    // No rows still make one page.
    const int nPages = std::max(1, pagesOfRows);
    QCOMPARE(text.count(u'\f'), nPages);
    QCOMPARE(text.count(QStringLiteral("My Title")), nPages);
    // The footer's page numbers reach nPages and no further.
    QVERIFY(text.contains(QStringLiteral("Page : %1").arg(nPages)));
    QVERIFY(!text.contains(QStringLiteral("Page : %1").arg(nPages + 1)));
    QCOMPARE(text.count(QStringLiteral("Temperature")), nPages);
    QCOMPARE(text.count(QStringLiteral("Humidity")), hideColumn ? 0 : nPages);
    QVERIFY(text.contains(
        QRegularExpression(QStringLiteral("\\d{4}/\\d\\d/\\d\\d +\\d\\d:\\d\\d:\\d\\d"))));
    // The last row's time, from Recording's one-second rows, must be printed.
    if (nRows > 0) {
        const int nLast = nRows - 1;
        QVERIFY(text.contains(
            QString::asprintf("%02d:%02d:%02d", nLast / 3600 % 24, nLast / 60 % 60, nLast % 60)));
    }
}

void TestReviewViewers::printGraphLandscape()
{
    const QString path = WriteFile(m_pDir->filePath(QStringLiteral("g.ldn")),
                                   LogBlock(0, {"LAB(001)#21  C#40 %#5  C#1000 mBar#1 m/s#"}) +
                                       LogBlock(5, {"LAB(001)#22  C#41 %#6  C#1001 mBar#2 m/s#"}));
    CDispayLoggedDataDlg dlg(m_ui, path, m_pDir->path(), &m_timeFormat);
    dlg.resize(900, 700);
    dlg.Load();
    const QString pdf = m_pDir->filePath(QStringLiteral("graph.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setPageOrientation(QPageLayout::Landscape);
    // Index 1 prints the graph, here on a landscape page.
    QVERIFY(dlg.PrintTo(printer, 1, QStringLiteral("Graph Title")));
    const QString text = PdfText(pdf);
    QCOMPARE(text.count(u'\f'), 1);
    // Two blocks five minutes apart: start 10:00:00, stop 10:05:00, sample time 00:05:00.
    for (const char* expected :
         {"Graph Title", "Start Date: 2026/12/17 10:00:00", "Sample Time: 00:05:00",
          "Stop Date: 2026/12/17 10:05:00", "Legend"})
        QVERIFY2(text.contains(QLatin1String(expected)), expected);
    // The stop date stands at three quarters of the printable width.
    const QString bbox = PdfText(pdf, {QStringLiteral("-bbox")});
    const QRegularExpression page(QStringLiteral("<page width=\"([\\d.]+)\""));
    // The -bbox output gives each word's left edge in points, and the page width likewise.
    const QRegularExpression stop(QStringLiteral("<word xMin=\"([\\d.]+)\"[^>]*>Stop</word>"));
    const double dPage = page.match(bbox).captured(1).toDouble();
    const double dStop = stop.match(bbox).captured(1).toDouble();
    const QMarginsF margins = printer.pageLayout().margins(QPageLayout::Point);
    const double dWidth = dPage - margins.left() - margins.right();
    // Stop's left edge, measured from the left margin over the printable width, must be 0.75
    // within 0.01.
    QVERIFY2(qAbs((dStop - margins.left()) / dWidth - 0.75) < 0.01, qPrintable(bbox.left(0)));
}

QTEST_MAIN(TestReviewViewers)
#include "tst_reviewviewers.moc"

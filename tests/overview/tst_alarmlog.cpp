/*
 * Tests the alarm log, one text line per event, together with the list model that shows it.
 * FormatAlarmLine and ParseAlarmLine must turn each other's output back into the same event, and
 * ParseAlarmLine must reject malformed lines. CAlarmLog appends a line on each Raise or
 * Acknowledge and rebuilds its list from the file on Open, skipping and reporting bad lines. A
 * CFakeClock gives every event a predictable time, so the expected file text and the times the
 * model shows can be written out exactly.
 */
#include "fakeclock.h"
#include "overview/alarmlistmodel.h"
#include "overview/alarmlog.h"
#include "testfiles.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

// Each private slot is one test. A _data slot supplies rows to the slot of the same name without
// the suffix.
class tst_AlarmLog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void linesRoundTrip_data();
    void linesRoundTrip();
    void timesCarryTheirOffset_data();
    void timesCarryTheirOffset();
    void notAnEvent_data();
    void notAnEvent();
    void raiseAndAcknowledgeAppendLinesThatReloadWhole();
    void aLineCutShortByACrashIsSkippedAndNotContinued();
    void writeFailureIsReportedOnce();
    void listShowsNewestFirstAndWhoAcknowledged();
};

// A raised line is kind, ISO time with offset, id, address, user code and text, separated by tabs
// and ended by LF. The address is padded to three digits, so 5 becomes "005" and 12 becomes "012".
// Tab, CR, LF and backslash in the texts are written as \t, \r, \n and \\, so a field never splits
// and a line never breaks.
void tst_AlarmLog::linesRoundTrip_data()
{
    // An offset of 3600 s is written as "+01:00".
    const QDateTime time(QDate(2026, 3, 14), QTime(9, 30, 5), Qt::OffsetFromUTC, 3600);
    QTest::addColumn<int>("kind");
    QTest::addColumn<QDateTime>("time");
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("address");
    QTest::addColumn<QString>("userCode");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("raised")
        << int(SAlarmEvent::Raised) << time << 7 << 5 << "Boiler"
        << "2026/03/14 09:30:05: High Temperature Alert (Val=26.5 - Limit=25.0)"
        << QByteArray("raised\t2026-03-14T09:30:05+01:00\t7\t005\tBoiler\t2026/03/14 09:30:05: "
                      "High Temperature Alert (Val=26.5 - Limit=25.0)\n");
    QTest::newRow("separators, line ends and backslashes in the texts")
        << int(SAlarmEvent::Raised) << time << 8 << 12 << "Cold\troom \\2"
        << "WARNING: Comunication interrupded.\nline two\r\n"
        << QByteArray("raised\t2026-03-14T09:30:05+01:00\t8\t012\tCold\\troom \\\\2\tWARNING: "
                      "Comunication interrupded.\\nline two\\r\\n\n");
    // Non-ASCII text is written as raw UTF-8, not escaped: the degree sign appears as its two
    // UTF-8 bytes. The semicolon needs no escape.
    QTest::newRow("UTF-8 and a semicolon")
        << int(SAlarmEvent::Raised) << time << 9 << 255 << "Forno 2°"
        << "Val=71.6 °F; Limit=70.0"
        << QByteArray("raised\t2026-03-14T09:30:05+01:00\t9\t255\tForno 2\xC2\xB0\tVal=71.6 "
                      "\xC2\xB0"
                      "F; Limit=70.0\n");
    // An acknowledged line carries only kind, time, id and the name, and the name goes in strText.
    // Parsing it gives back address -1 and an empty user code, so the row expects exactly those.
    QTest::newRow("acknowledged") << int(SAlarmEvent::Acknowledged) << time << 7 << -1 << QString()
                                  << "alice"
                                  << QByteArray(
                                         "acknowledged\t2026-03-14T09:30:05+01:00\t7\talice\n");
}

void tst_AlarmLog::linesRoundTrip()
{
    QFETCH(int, kind);
    QFETCH(QDateTime, time);
    QFETCH(int, id);
    QFETCH(int, address);
    QFETCH(QString, userCode);
    QFETCH(QString, text);
    QFETCH(QByteArray, line);
    SAlarmEvent event;
    event.eKind = SAlarmEvent::Kind(kind);
    event.time = time;
    event.nId = id;
    event.nAddress = address;
    event.strUserCode = userCode;
    event.strText = text;
    // The exact bytes are compared first. Then the parsed event must match every field, including
    // the time's offset.
    QCOMPARE(FormatAlarmLine(event), line);
    const std::optional<SAlarmEvent> back = ParseAlarmLine(line);
    QVERIFY(back);
    QCOMPARE(int(back->eKind), kind);
    QCOMPARE(back->time, time);
    QCOMPARE(back->nId, id);
    QCOMPARE(back->nAddress, address);
    QCOMPARE(back->strUserCode, userCode);
    QCOMPARE(back->strText, text);
    // Written on Windows or edited by hand: a CR LF end reads the same.
    QVERIFY(ParseAlarmLine(line.chopped(1) + "\r\n"));
}

void tst_AlarmLog::timesCarryTheirOffset_data()
{
    QTest::addColumn<QDateTime>("time");
    QTest::addColumn<QString>("text");
    const QDate date(2026, 3, 14);
    const QTime time(9, 30, 5);
    // UTC is written as "+00:00" rather than "Z". 5 * 3600 + 1800 = 19800 s gives "+05:30", and -3
    // * 3600 gives "-03:00".
    QTest::newRow("UTC") << QDateTime(date, time, Qt::UTC) << "2026-03-14T09:30:05+00:00";
    QTest::newRow("east") << QDateTime(date, time, Qt::OffsetFromUTC, 5 * 3600 + 1800)
                          << "2026-03-14T09:30:05+05:30";
    QTest::newRow("west") << QDateTime(date, time, Qt::OffsetFromUTC, -3 * 3600)
                          << "2026-03-14T09:30:05-03:00";
}

void tst_AlarmLog::timesCarryTheirOffset()
{
    QFETCH(QDateTime, time);
    QFETCH(QString, text);
    QCOMPARE(IsoTime(time), text);
}

// "cut short" has no text field and no line end. Ids start at 1, as the first Raise shows, so 0 is
// rejected. An acknowledged line with a fifth field is rejected too.
void tst_AlarmLog::notAnEvent_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("cut short") << QByteArray("raised\t2026-03-14T09:30:05+01:00\t7\t005\tBoi");
    QTest::newRow("unknown kind") << QByteArray("cleared\t2026-03-14T09:30:05+01:00\t7\tbob\n");
    QTest::newRow("bad time") << QByteArray("acknowledged\t14/03/2026 09:30\t7\tbob\n");
    QTest::newRow("bad id") << QByteArray("acknowledged\t2026-03-14T09:30:05+01:00\tx\tbob\n");
    QTest::newRow("id zero") << QByteArray("acknowledged\t2026-03-14T09:30:05+01:00\t0\tbob\n");
    QTest::newRow("extra field") << QByteArray(
        "acknowledged\t2026-03-14T09:30:05+01:00\t7\tbob\tmore\n");
}

void tst_AlarmLog::notAnEvent()
{
    QFETCH(QByteArray, line);
    QVERIFY(!ParseAlarmLine(line));
}

// Open on a missing file reports no problems and writes nothing until the first event. Raise
// numbers alarms from 1. Acknowledge returns false for an id already acknowledged and for an id
// that was never raised. The acknowledged time is t0 plus 2000 and 60000 ms, that is 62000 ms.
void tst_AlarmLog::raiseAndAcknowledgeAppendLinesThatReloadWhole()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(ALARM_LOG_FILE);
    CFakeClock clock;
    CAlarmLog log(clock);
    QVERIFY(log.Open(path).isEmpty());
    QVERIFY(!QFile::exists(path)); // nothing written while nothing happens

    QSignalSpy raised(&log, &CAlarmLog::AlarmRaised);
    const QDateTime t0 = clock.Now();
    QCOMPARE(log.Raise(5, "Boiler", "High Temperature Alert"), 1);
    clock.Advance(2000);
    QCOMPARE(log.Raise(6, "Cold room", "Low Humidity Alert"), 2);
    QCOMPARE(raised.count(), 2);
    QCOMPARE(log.UnacknowledgedCount(), 2);
    QVERIFY(log.HasUnacknowledged(5));

    clock.Advance(60000);
    QVERIFY(log.Acknowledge(1, "alice"));
    QVERIFY(!log.Acknowledge(1, "bob")); // once only
    QVERIFY(!log.Acknowledge(42, "bob"));
    QVERIFY(!log.HasUnacknowledged(5));
    QCOMPARE(log.Alarms().at(0).strAckBy, QString("alice"));
    QCOMPARE(log.Alarms().at(0).acknowledged, t0.addMSecs(62000));

    // The file holds the lines in event order: two raised lines, then the acknowledgment, which
    // refers to alarm 1 by id.
    const QByteArray expected = ("raised\t" + IsoTime(t0) +
                                 "\t1\t005\tBoiler\tHigh Temperature Alert\n"
                                 "raised\t" +
                                 IsoTime(t0.addSecs(2)) +
                                 "\t2\t006\tCold room\tLow Humidity Alert\n"
                                 "acknowledged\t" +
                                 IsoTime(t0.addSecs(62)) + "\t1\talice\n")
                                    .toUtf8();
    QCOMPARE(ReadFile(path), expected);

    // At the next start: the same list, and new alarms go on after the last id.
    CAlarmLog again(clock);
    // Open emits Reloaded once, after folding each acknowledgment into the alarm it names.
    QSignalSpy reloaded(&again, &CAlarmLog::Reloaded);
    QVERIFY(again.Open(path).isEmpty());
    QCOMPARE(reloaded.count(), 1);
    QCOMPARE(again.Alarms().size(), 2);
    QCOMPARE(again.Alarms().at(0).strAckBy, QString("alice"));
    QCOMPARE(again.Alarms().at(0).acknowledged, t0.addSecs(62));
    QCOMPARE(again.Alarms().at(1).strUserCode, QString("Cold room"));
    QCOMPARE(again.Alarms().at(1).raised, t0.addSecs(2));
    QVERIFY(!again.Alarms().at(1).IsAcknowledged());
    // Only alarm 2 was still open, so AcknowledgeAll acknowledges one alarm. The next Raise
    // continues after the highest id read, giving 3.
    QCOMPARE(again.AcknowledgeAll("bob"), 1);
    QCOMPARE(again.Raise(5, "Boiler", "again"), 3);
    QVERIFY(ReadFile(path).startsWith(expected));
    // Five lines: the three read back, the acknowledgment of 2, and raise 3. Earlier lines are
    // left as they were.
    QCOMPARE(ReadFile(path).count('\n'), 5);
}

// The garbage line and the unfinished last line are reported by their position in the file. An
// acknowledgment of unknown id 9 parses fine and is dropped silently. The unfinished line's id 2
// is not counted, so the next Raise gets 2 again. It is written on a new line after the cut one
// rather than continuing "Boi".
void tst_AlarmLog::aLineCutShortByACrashIsSkippedAndNotContinued()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(ALARM_LOG_FILE);
    WriteFile(path, "raised\t2026-03-14T09:30:05+01:00\t1\t005\tBoiler\tHigh\n"
                    "garbage\n"
                    "acknowledged\t2026-03-14T09:31:00+01:00\t9\tbob\n" // no such alarm
                    "raised\t2026-03-14T09:32:00+01:00\t2\t005\tBoi");
    CFakeClock clock;
    CAlarmLog log(clock);
    const QStringList problems = log.Open(path);
    QCOMPARE(problems,
             QStringList({"line 2 is not an alarm event", "line 4 is not an alarm event"}));
    QCOMPARE(log.Alarms().size(), 1);
    QCOMPARE(log.Raise(6, "Cold room", "Low"), 2);
    const QList<QByteArray> lines = ReadFile(path).split('\n');
    QCOMPARE(lines.at(3), QByteArray("raised\t2026-03-14T09:32:00+01:00\t2\t005\tBoi"));
    QVERIFY(lines.at(4).startsWith("raised\t"));
    QVERIFY(lines.at(4).endsWith("\t2\t006\tCold room\tLow"));
}

// Open's result is ignored. The folder does not exist, so each append fails, but WriteFailed is
// emitted only on the first failure.
void tst_AlarmLog::writeFailureIsReportedOnce()
{
    QTemporaryDir dir;
    CFakeClock clock;
    CAlarmLog log(clock);
    log.Open(dir.filePath("no such folder/" + QString(ALARM_LOG_FILE)));
    QSignalSpy failed(&log, &CAlarmLog::WriteFailed);
    log.Raise(5, "Boiler", "one");
    log.Raise(5, "Boiler", "two");
    QCOMPARE(failed.count(), 1);
    // The list still holds them for the rest of the run.
    QCOMPARE(log.Alarms().size(), 2);
}

// No Open is called, and raising works without a file. Row 0 is the newest alarm. The instrument
// column is "user (address)". A line end in the text becomes a blank. A leading "yyyy/MM/dd
// hh:mm:ss: " stamp is dropped from the text. Times are shown as "yyyy-MM-dd hh:mm:ss", and the
// fake clock starts at 09:30:00.
void tst_AlarmLog::listShowsNewestFirstAndWhoAcknowledged()
{
    CFakeClock clock;
    CAlarmLog log(clock);
    CAlarmListModel model(log);
    log.Raise(5, "Boiler", "first\nsecond line");
    clock.Advance(1000);
    log.Raise(12, "Oven", "2026/03/14 09:30:01: High Temperature Alert (Val=26.5 - Limit=25.0)");
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.index(0, ALARM_COL_INSTRUMENT).data().toString(), QString("Oven (012)"));
    QCOMPARE(model.index(1, ALARM_COL_TEXT).data().toString(), QString("first second line"));
    // The instrument's own time stamp is the Raised column already.
    QCOMPARE(model.index(0, ALARM_COL_TEXT).data().toString(),
             QString("High Temperature Alert (Val=26.5 - Limit=25.0)"));
    QCOMPARE(model.index(1, ALARM_COL_TIME).data().toString(), QString("2026-03-14 09:30:00"));
    QCOMPARE(model.index(0, ALARM_COL_TEXT).data(ALARM_ROLE_FOREGROUND_RGB).toUInt(),
             ALARM_RGB_OPEN);

    // Acknowledging sends one dataChanged for that row only. The time shown is the start plus 1000
    // and 1000 ms, so 09:30:02, followed by "by" and the name. Once acknowledged, a row's text
    // loses its foreground colour.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    clock.Advance(1000);
    QVERIFY(log.Acknowledge(model.IdAt(1), "alice"));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.first().at(0).value<QModelIndex>().row(), 1);
    QCOMPARE(model.index(1, ALARM_COL_ACKNOWLEDGED).data().toString(),
             QString("2026-03-14 09:30:02 by alice"));
    QVERIFY(!model.index(1, ALARM_COL_TEXT).data(ALARM_ROLE_FOREGROUND_RGB).isValid());
    QCOMPARE(model.index(0, ALARM_COL_ACKNOWLEDGED).data().toString(), QString());
}

QTEST_GUILESS_MAIN(tst_AlarmLog)
#include "tst_alarmlog.moc"

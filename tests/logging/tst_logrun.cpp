// The logging cycle without windows: the schedule, and the blocks and cells of a sample.
#include "logging/logfile.h"
#include "logging/logrun.h"
#include "logging/logschedule.h"
#include "logtestutil.h"
#include "monitor/displayinstr.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// An instrument with a window that has shown one reading.
CInstrStatus Instrument(CInstrWindows& windows, const char* address, const char* user,
                        const char* model)
{
    // No channel is logged on the returned record; callers set the flags themselves.
    CInstrStatus record;
    record.m_strAddress = QString::fromLatin1(address);
    record.m_strUserCode = QString::fromLatin1(user);
    record.m_strModel = QString::fromLatin1(model);
    // Windows are keyed by the numeric address, so '001' is later found as 1.
    ShownWindow(windows, record.GetAddressValue(), model);
    return record;
}

} // namespace

class tst_LogRun : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void scheduleTick_data();
    void scheduleTick();
    void catchUpSamplesAreStampedWithTheCurrentMinute();
    void blockLines_data();
    void blockLines();
    void fileThatCannotBeOpenedStillAdvancesTheSchedule();
    void applySelectionFollowsTheModel();
};

void tst_LogRun::scheduleTick_data()
{
    QTest::addColumn<QDateTime>("nextDue");
    QTest::addColumn<QDateTime>("stop");
    QTest::addColumn<int>("interval");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<bool>("sample");
    QTest::addColumn<QDateTime>("next");
    QTest::addColumn<bool>("end");

    const QDateTime stop = At("2026/12/17 10:03:00");
    // Before its due time a tick neither samples nor moves the due time.
    QTest::newRow("before the due time")
        << At("2026/12/17 10:00:00") << stop << 1 << At("2026/12/17 09:59:30") << false
        << At("2026/12/17 10:00:00") << false;
    // Sampling at the due time moves it on by one interval, from 10:00 to 10:01.
    QTest::newRow("10:00 of 10:00-10:03")
        << At("2026/12/17 10:00:00") << stop << 1 << At("2026/12/17 10:00:00") << true
        << At("2026/12/17 10:01:00") << false;
    // The next due time, 10:03, reaches the stop, so this sample is the last and the run ends.
    QTest::newRow("10:02 is the last")
        << At("2026/12/17 10:02:00") << stop << 1 << At("2026/12/17 10:02:20") << true
        << At("2026/12/17 10:03:00") << true;
    // Fifty seconds late, the next due time is still 10:01, one interval after the due time and
    // not after now.
    QTest::newRow("counted from the due time, not from now")
        << At("2026/12/17 10:00:00") << stop << 1 << At("2026/12/17 10:00:50") << true
        << At("2026/12/17 10:01:00") << false;
    // A due time two hours back samples once and advances by a single interval, from 08:00 to
    // 08:10. A late start therefore yields one catch-up sample per tick instead of jumping ahead.
    QTest::newRow("start in the past catches up")
        << At("2026/12/17 08:00:00") << stop << 10 << At("2026/12/17 10:00:00") << true
        << At("2026/12/17 08:10:00") << false;
    // With interval 0, every tick at or after the due time samples and the due time stays put.
    QTest::newRow("interval 0:00 never advances")
        << At("2026/12/17 10:00:00") << stop << 0 << At("2026/12/17 10:30:00") << true
        << At("2026/12/17 10:00:00") << false;
    // The next due time, 09:59 the next day, is 1439 minutes after 10:00. The stop at 10:00 the
    // next day is not reached, so the run goes on.
    QTest::newRow("an interval of hours")
        << At("2026/12/17 10:00:00") << At("2026/12/18 10:00:00") << LOG_MAX_INTERVAL_MINUTES
        << At("2026/12/17 10:00:00") << true << At("2026/12/18 09:59:00") << false;
}

void tst_LogRun::scheduleTick()
{
    QFETCH(QDateTime, nextDue);
    QFETCH(QDateTime, stop);
    QFETCH(int, interval);
    QFETCH(QDateTime, now);
    // LogScheduleTick needs no window or file: it maps the due time, stop, interval and clock to
    // the sample flag, the next due time and the end flag.
    const SLogTick tick = LogScheduleTick(nextDue, stop, interval, now);
    QTEST(tick.bSample, "sample");
    QTEST(tick.nextDue, "next");
    QTEST(tick.bEnd, "end");
}

void tst_LogRun::catchUpSamplesAreStampedWithTheCurrentMinute()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("LogInstr.ldn"));
    CInstrWindows windows;
    CInstrStatus record = Instrument(windows, "005", "Hall", "KT7300.1");
    record.m_bLogTemp = 1;
    UpdateLogAny(record);
    CInstrList list;
    list.Add(record);

    // Started three minutes before the first tick at one minute: one sample per 30 s tick,
    // each stamped with the minute of its tick, until the 10:01 sample ends the run.
    CLogRun run;
    // Due at 09:57 with the stop at 10:02. The ticks at 10:00:10 and 10:00:40 take the 09:57 and
    // 09:58 samples, and 10:01:10 and 10:01:40 take 09:59 and 10:00. The tick at 10:02:10 takes
    // 10:01, whose next due time of 10:02 ends the run.
    run.Start(At("2026/12/17 09:57:00"), At("2026/12/17 10:02:00"), 1);
    QDateTime now = At("2026/12/17 10:00:10");
    QStringList stamps;
    // Capped at 8 ticks, so a run that failed to end cannot keep the loop going.
    for (int tick = 0; tick < 8 && run.IsRunning(); ++tick, now = now.addSecs(30)) {
        SLogSample sample;
        if (run.Tick(now, list, windows, path, &sample)) {
            QVERIFY(sample.bWritten);
            stamps.append(sample.time.toString(QStringLiteral("HH:mm")));
        }
    }
    QCOMPARE(stamps,
             QStringList({QStringLiteral("10:00"), QStringLiteral("10:00"), QStringLiteral("10:01"),
                          QStringLiteral("10:01"), QStringLiteral("10:02")}));
    QVERIFY(!run.IsRunning());
    // Both catch-up samples taken in the first minute are written under the same 10:00:00 header.
    QCOMPARE(ReadAll(path).count("DATE-TIME: 2026/12/17 10:00:00\r\r\n"), 2);
}

void tst_LogRun::blockLines_data()
{
    QTest::addColumn<QList<int>>("logged"); // bit mask of T H D P S for each of the two
    QTest::addColumn<int>("humidity");
    QTest::addColumn<int>("speed");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<QStringList>("firstCells");

    const QByteArray time = "DATE-TIME: 2026/12/17 10:00:00\r\r\n";
    // Mask bits: 0x01 temperature, 0x02 humidity, 0x04 dew point, 0x08 pressure, 0x10 speed, so
    // 0x1f logs all five.
    QTest::newRow("one instrument, all five")
        << QList<int>{0x1f, 0} << 1 << 1
        << time + "Duct(003)#21.5  C#45.2 %#9.3  C#1013.2 mBar#1.25 m/s#\r\r\n"
        << QStringList{"(T) 21.5  C", "(H) 45.2 %", "(D) 9.3  C", "(P) 1013.2 mBar",
                       "(S) 1.25 m/s"};
    // 0x12 is humidity plus speed and 0x04 is dew point alone. Humidity mode 3 shows g/Kg and
    // speed mode 2 shows ft/min.
    QTest::newRow("two, some channels not logged, other units")
        << QList<int>{0x12, 0x04} << 3 << 2
        << time + "Duct(003)#---#7.02 g/Kg#---#---#246 ft/min#\r\r\n" +
               "Hall(010)#---#---#9.3  C#---#---#\r\r\n"
        << QStringList{"---", "(H) 7.02 g/Kg", "---", "---", "(S) 246 ft/min"};
    // An instrument with nothing logged gets no line, and the first cells then belong to the first
    // logged instrument.
    QTest::newRow("only the second of two")
        << QList<int>{0, 0x01} << 2 << 1 << time + "Hall(010)#21.5  C#---#---#---#---#\r\r\n"
        << QStringList{"(T) 21.5  C", "---", "---", "---", "---"};
    // With nothing logged, aCells is empty and value(0) returns an empty list.
    QTest::newRow("none logged: a time line alone")
        << QList<int>{0, 0} << 1 << 1 << time << QStringList();
}

void tst_LogRun::blockLines()
{
    QFETCH(QList<int>, logged);
    QFETCH(int, humidity);
    QFETCH(int, speed);
    QFETCH(QByteArray, expected);
    QFETCH(QStringList, firstCells);

    CInstrWindows windows;
    CInstrList list;
    const char* addresses[] = {"003", "010"};
    const char* users[] = {"Duct", "Hall"};
    for (int i = 0; i < 2; ++i) {
        CInstrStatus record = Instrument(windows, addresses[i], users[i], "KT7300.2");
        const int mask = logged.at(i);
        // Unselected channels get 0, and a selected humidity or speed gets the row's mode.
        record.m_bLogTemp = mask & 0x01 ? 1 : 0;
        record.m_nLogHumidity = mask & 0x02 ? humidity : 0;
        record.m_bLogDewPoint = mask & 0x04 ? 1 : 0;
        record.m_bLogPressure = mask & 0x08 ? 1 : 0;
        record.m_nLogSpeed = mask & 0x10 ? speed : 0;
        UpdateLogAny(record);
        list.Add(record);
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("LogInstr.ldn"));
    CLogRun run;
    run.Start(At("2026/12/17 10:00:00"), At("2026/12/17 11:00:00"), 1);
    SLogSample sample;
    // The tick at 10:00:40 is past the 10:00 due time, so it samples and stamps the block
    // 10:00:00.
    QVERIFY(run.Tick(At("2026/12/17 10:00:40"), list, windows, path, &sample));
    QCOMPARE(ReadAll(path), expected);
    QCOMPARE(sample.aCells.value(0), firstCells);
}

void tst_LogRun::fileThatCannotBeOpenedStillAdvancesTheSchedule()
{
    // An offline instrument logs what its window shows; one without a window logs "---".
    CInstrWindows windows;
    CInstrStatus offline = Instrument(windows, "001", "Gone", "KT7300.1");
    // Find takes the numeric address, so '001' is found as 1.
    windows.Find(1)->SetOffline();
    CInstrStatus unseen;
    unseen.m_strAddress = QStringLiteral("002");
    unseen.m_strUserCode = QStringLiteral("New");
    for (CInstrStatus* record : {&offline, &unseen}) {
        record->m_bLogTemp = 1;
        record->m_nLogHumidity = 1;
        UpdateLogAny(*record);
    }
    CInstrList list;
    list.Add(offline);
    list.Add(unseen);

    QTemporaryDir dir;
    CLogRun run;
    run.Start(At("2026/12/17 10:00:00"), At("2026/12/17 11:00:00"), 5);
    SLogSample sample;
    // A file in a folder that does not exist cannot be opened. The sample is still taken with its
    // cells but not written, and the due time still moves five minutes on.
    const QString noFolder = dir.filePath(QStringLiteral("missing/LogInstr.ldn"));
    QVERIFY(run.Tick(At("2026/12/17 10:00:00"), list, windows, noFolder, &sample));
    QVERIFY(!sample.bWritten);
    QCOMPARE(sample.aCells.size(), 2);
    QCOMPARE(run.NextDue(), At("2026/12/17 10:05:00"));

    // The file holds only the 10:05 block, because the first sample was never written.
    const QString path = dir.filePath(QStringLiteral("LogInstr.ldn"));
    QVERIFY(run.Tick(At("2026/12/17 10:05:00"), list, windows, path, &sample));
    QVERIFY(sample.bWritten);
    // The offline instrument's humidity comes from its window while its temperature shows '---'.
    // New has no window and logs '---' on every channel.
    QCOMPARE(ReadAll(path), QByteArray("DATE-TIME: 2026/12/17 10:05:00\r\r\n"
                                       "Gone(001)#---#45.2 %#---#---#---#\r\r\n"
                                       "New(002)#---#---#---#---#---#\r\r\n"));
}

void tst_LogRun::applySelectionFollowsTheModel()
{
    // Only nSpeed is set here; the other fields keep SLogSelection's defaults.
    SLogSelection all;
    all.nSpeed = 2;
    CInstrStatus record;
    record.m_strModel = QStringLiteral("KT7300.3");
    // On a KT7300.3 pressure and speed are forced off, yet m_bLogAny stays set because other
    // channels remain.
    ApplyLogSelection(record, all);
    QCOMPARE(record.m_bLogPressure, false);
    QCOMPARE(record.m_nLogSpeed, 0);
    QCOMPARE(record.m_bLogAny, true);
    record.m_strModel = QStringLiteral("KT7300.2");
    record.m_bJapanMode = 1;
    // On a KT7300.2 in Japan mode pressure is allowed, and speed mode 2 is stored as 1.
    ApplyLogSelection(record, all);
    QCOMPARE(record.m_bLogPressure, true);
    QCOMPARE(record.m_nLogSpeed, 1);
    // A selection with every channel off clears m_bLogAny.
    ApplyLogSelection(record, SLogSelection{false, 0, false, false, 0});
    QCOMPARE(record.m_bLogAny, false);
}

QTEST_GUILESS_MAIN(tst_LogRun)
#include "tst_logrun.moc"

/*
 * Tests the live instrument list model, both on its own and fed from a scripted bus through
 * COverviewFeed. The feed also raises alerts and offline warnings into the plant alarm log. SRig
 * builds the whole path on SLinkRig's link, bus, clock and directory, while SModel holds just a
 * model with two rows on a fake clock. The tests cover: the readings and units in the columns; the
 * Online, Alarm and Offline states with their colours; staleness counted in polling cycles; the
 * age that ticks each second; alert lines raised once each; and drag data that carries the
 * instrument address.
 */
#include "fakebus.h"
#include "fakeclock.h"
#include "fakeserialport.h"
#include "link/instrlink.h"
#include "linkrig.h"
#include "monitor/displayinstr.h"
#include "overview/alarmlog.h"
#include "overview/livelistmodel.h"
#include "overview/overviewfeed.h"
#include "registry/netconfig.h"
#include "scriptedui.h"
#include "testfiles.h"

#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {
// 600 s of fake time: RunUntil gives up after this and returns false.
constexpr qint64 kLimitMs = 600 * 1000;

// The link over the scripted bus with the live list and the alarm list fed from it.
struct SRig : SLinkRig
{
    // The list and the alarm log are declared before the feed, so they are built first; the feed
    // is constructed with references to both. The link comes from the base, which is built earlier
    // still.
    CLiveListModel list{clock};
    CAlarmLog alarms{clock};
    COverviewFeed feed{*link, list, alarms};

    // The row is looked up by address on each call, so no test depends on the order of the rows.
    QString Text(int address, int column) const
    {
        return list.index(list.RowOf(address), column).data().toString();
    }
    QVariant Data(int address, int column, int role) const
    {
        return list.index(list.RowOf(address), column).data(role);
    }
    bool RunUntil(const std::function<bool()>& done) { return clock.RunUntil(done, kLimitMs); }
};

// A model alone on a clock, rows 005 and 006.
struct SModel
{
    CFakeClock clock;
    CLiveListModel list{clock};
    // AddRow takes the padded address text, while RowOf, SetReading and StateOf take the number,
    // so "005" is address 5, in row 0.
    SModel()
    {
        list.AddRow("005", "Boiler", "11111111");
        list.AddRow("006", "Cold room", "22222222");
    }
    void Read(int address) { list.SetReading(address, "20.0 \u00B0C", "50.0 %RH"); }
    QString Text(int address, int column) const
    {
        return list.index(list.RowOf(address), column).data().toString();
    }
};
} // namespace

class tst_LiveListModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readingsFromTheBusFillTheColumnsWithUnits();
    void silentInstrumentGoesOfflineAndComesBack();
    void ageTicksWithoutReadings();
    void staleAfterThreeWholePollingCycles_data();
    void staleAfterThreeWholePollingCycles();
    void stateTextAndColours_data();
    void stateTextAndColours();
    void ageIsShownInTheLargestFittingUnits_data();
    void ageIsShownInTheLargestFittingUnits();
    void everyNewAlertLineIsRaisedOnceAndResetLinesAreNot();
    void draggedRowCarriesTheAddress();
};

// 005 keeps the fake's defaults. 006 overrides "RR" with "R0000", sends its own user code and
// unit, and has a reading whose first two $-separated values are temperature 71.6 and humidity
// 38.5. The unit the fake sends for 006 must show as "°F" in the column.
void tst_LiveListModel::readingsFromTheBusFillTheColumnsWithUnits()
{
    SRig rig;
    // 005 has its alerts on with limits it is over (the fake's defaults); 006 has them off.
    rig.bus.m_mapInstruments[5] = SFakeInstrument();
    SFakeInstrument fahrenheit;
    fahrenheit.mapOverride.insert("RR", "R0000");
    fahrenheit.strUser = "Cold room";
    fahrenheit.strUnit = "\xF8"
                         "F";
    fahrenheit.strReading = "71.6&$38.5$7.8$1013$0.5$$$$";
    rig.bus.m_mapInstruments[6] = fahrenheit;
    WriteFile(
        rig.dir.filePath(QLatin1String(NETCONFIG_INI)),
        "ADDR=005;USER=Boiler;SERIAL=12345678\r\nADDR=006;USER=Cold room;SERIAL=12345678\r\n");
    rig.link->Connect();
    // Polling is asynchronous on the fake clock. The test waits until both temperatures are shown,
    // with their units, before checking the rest.
    QVERIFY(rig.RunUntil([&] {
        return rig.Text(5, LIVE_COL_TEMPERATURE) == QString("12.3 \u00B0C") &&
               rig.Text(6, LIVE_COL_TEMPERATURE) == QString("71.6 \u00B0F");
    }));
    QCOMPARE(rig.list.rowCount(), 2);
    QCOMPARE(rig.list.AddressAt(0), 5);
    QCOMPARE(rig.Text(5, LIVE_COL_ADDRESS), QString("005"));
    QCOMPARE(rig.Text(6, LIVE_COL_USER_CODE), QString("Cold room"));
    QCOMPARE(rig.Text(5, LIVE_COL_HUMIDITY), QString("45.6 %RH"));
    QCOMPARE(rig.Text(6, LIVE_COL_HUMIDITY), QString("38.5 %RH"));
    QCOMPARE(rig.Text(5, LIVE_COL_SERIAL), QString("12345678"));
    QCOMPARE(rig.Text(6, LIVE_COL_STATE), QString("Online"));
    QCOMPARE(rig.Data(6, LIVE_COL_STATE, LIVE_ROLE_BACKGROUND_RGB).toUInt(), LIVE_RGB_ONLINE);
    // 005's alerts make its state Alarm with the alarm background, while 006 stays Online.
    QCOMPARE(rig.Text(5, LIVE_COL_STATE), QString("Alarm"));
    QCOMPARE(rig.Data(5, LIVE_COL_STATE, LIVE_ROLE_BACKGROUND_RGB).toUInt(), LIVE_RGB_ALARM);
    QVERIFY(rig.Text(5, LIVE_COL_AGE).endsWith(" s"));
    // Its alerts reached the plant alarm list, each once, in the instrument's own words.
    QVERIFY(!rig.alarms.Alarms().isEmpty());
    QStringList texts;
    for (const SAlarm& alarm : rig.alarms.Alarms()) {
        QCOMPARE(alarm.nAddress, 5);
        QCOMPARE(alarm.strUserCode, QString("Boiler"));
        // The text is cut after the first ": " so the instrument's own time stamp is left out.
        // removeDuplicates returning 0 shows that no alert text was raised twice.
        texts.append(alarm.strText.mid(alarm.strText.indexOf(": ") + 2));
    }
    QCOMPARE(texts.removeDuplicates(), 0);
    QVERIFY2(texts.contains("High Temperature Alert (Val=12.3 - Limit=-0.3)"),
             qPrintable(texts.join('|')));
    QCOMPARE(rig.list.headerData(LIVE_COL_TEMPERATURE, Qt::Horizontal).toString(),
             QString("Temperature"));

    // Disconnecting takes the rows away.
    rig.ui.m_bAnswer = true;
    // The scripted UI answers yes to the disconnect question, and every row is removed.
    QVERIFY(Disconnected(*rig.link) == true);
    QCOMPARE(rig.list.rowCount(), 0);
}

// Both instruments have alerts off, so the only alarm possible is the offline warning.
void tst_LiveListModel::silentInstrumentGoesOfflineAndComesBack()
{
    SRig rig;
    SFakeInstrument quiet;
    quiet.mapOverride.insert("RR", "R0000"); // alerts off
    rig.bus.m_mapInstruments[5] = quiet;
    rig.bus.m_mapInstruments[6] = quiet;
    WriteFile(rig.dir.filePath(QLatin1String(NETCONFIG_INI)),
              "ADDR=005;USER=Boiler;SERIAL=12345678\r\nADDR=006;USER=Boiler;SERIAL=12345678\r\n");
    rig.link->Connect();
    QVERIFY(rig.RunUntil([&] { return !rig.Text(6, LIVE_COL_TEMPERATURE).isEmpty(); }));

    rig.bus.m_mapInstruments[6].bSilent = true;
    QVERIFY(rig.RunUntil([&] { return rig.list.StateOf(6) == LiveState::Offline; }));
    QCOMPARE(rig.list.StateOf(5), LiveState::Online);
    // Only the first seven characters are compared, since the state text can carry a ", stale"
    // suffix.
    QCOMPARE(rig.Text(6, LIVE_COL_STATE).left(7), QString("Offline"));
    QCOMPARE(rig.Data(6, LIVE_COL_STATE, LIVE_ROLE_BACKGROUND_RGB).toUInt(), LIVE_RGB_OFFLINE);
    // The last value stays, greyed once stale, so the operator still sees what it was.
    QCOMPARE(rig.Text(6, LIVE_COL_TEMPERATURE), QString("12.3 \u00B0C"));
    // The plant alarm list has it, by address, once.
    QCOMPARE(rig.alarms.Alarms().size(), 1);
    QCOMPARE(rig.alarms.Alarms().first().nAddress, 6);
    QCOMPARE(rig.alarms.Alarms().first().strUserCode, QString("Boiler"));
    QCOMPARE(rig.alarms.Alarms().first().strText,
             QString("WARNING: Instrument Boiler (addr: 006) is offline."));

    rig.bus.m_mapInstruments[6].bSilent = false;
    // Once 006 answers again, a fresh reading makes it Online and clears staleness.
    QVERIFY(rig.RunUntil([&] { return rig.list.StateOf(6) == LiveState::Online; }));
    QVERIFY(!rig.list.IsStale(6));
}

// Before a first reading the age is empty. Each second of fake time emits one dataChanged spanning
// row 0 to row 1, so 66000 ms gives 66 signals. The tooltip shows the time of the last reading,
// which is the clock's start.
void tst_LiveListModel::ageTicksWithoutReadings()
{
    SModel m;
    QCOMPARE(m.Text(5, LIVE_COL_AGE), QString()); // never read
    m.Read(5);
    QCOMPARE(m.Text(5, LIVE_COL_AGE), QString("0 s"));
    // Nothing reaches the model, yet the views are told every second and the age grows.
    QSignalSpy changed(&m.list, &QAbstractItemModel::dataChanged);
    m.clock.Advance(66000);
    QCOMPARE(changed.count(), 66);
    QCOMPARE(changed.last().at(0).value<QModelIndex>().row(), 0);
    QCOMPARE(changed.last().at(1).value<QModelIndex>().row(), 1);
    QCOMPARE(m.Text(5, LIVE_COL_AGE), QString("1 min 06 s"));
    QCOMPARE(m.list.index(0, LIVE_COL_AGE).data(Qt::ToolTipRole).toString(),
             QString("Last good reading at 2026-03-14 09:30:00"));
    m.Read(5);
    QCOMPARE(m.Text(5, LIVE_COL_AGE), QString("0 s"));
}

// As these rows count them, a new cycle begins whenever an instrument already read in the current
// cycle answers again. So "ABCABABABA" is the cycles ABC, AB, AB, AB and a begun A, and C has
// missed three whole cycles. Minutes of silence add no cycles. An instrument never read, or the
// only one read, is never stale.
void tst_LiveListModel::staleAfterThreeWholePollingCycles_data()
{
    // Readings in the order they arrive, A B C for 001 002 003; "." is a minute of silence.
    QTest::addColumn<QString>("readings");
    QTest::addColumn<QString>("stale");
    QTest::newRow("all answer") << "ABCABCABCABC"
                                << "";
    QTest::newRow("C missed three cycles, the fourth has begun without it") << "ABCABABABA"
                                                                            << "C";
    QTest::newRow("C missed two cycles and a half") << "ABCABABAB"
                                                    << "";
    QTest::newRow("C answers again") << "ABCABABABAC"
                                     << "";
    QTest::newRow("B and C silent") << "ABCAAAA"
                                    << "BC";
    QTest::newRow("never read is not stale") << "ABABABABAB"
                                             << "";
    QTest::newRow("a long stall is one cycle, however long") << "ABC.....AB.....C"
                                                             << "";
    QTest::newRow("one instrument alone") << "AAAAAA"
                                          << "";
}

void tst_LiveListModel::staleAfterThreeWholePollingCycles()
{
    QFETCH(QString, readings);
    QFETCH(QString, stale);
    CFakeClock clock;
    CLiveListModel list(clock);
    for (const char* address : {"001", "002", "003"})
        list.AddRow(address, "x", "y");
    // A letter becomes an address by its distance from 'A', so A, B and C are 1, 2 and 3. A dot
    // advances the clock a minute without a reading.
    for (const QChar c : readings) {
        if (c == QLatin1Char('.'))
            clock.Advance(60000);
        else
            list.SetReading(c.unicode() - 'A' + 1, "20.0", "50.0");
    }
    QString found;
    for (int address = 1; address <= 3; ++address) {
        const bool isStale = list.IsStale(address);
        if (isStale)
            found += QChar('A' + address - 1);
        // Staleness shows twice: as ", stale" at the end of the state text, and as a foreground
        // colour on the temperature.
        const QModelIndex state = list.index(address - 1, LIVE_COL_STATE);
        QCOMPARE(state.data().toString().endsWith(", stale"), isStale);
        QCOMPARE(
            list.index(address - 1, LIVE_COL_TEMPERATURE).data(LIVE_ROLE_FOREGROUND_RGB).isValid(),
            isStale);
    }
    QCOMPARE(found, stale);
}

void tst_LiveListModel::stateTextAndColours_data()
{
    QTest::addColumn<bool>("offline");
    QTest::addColumn<bool>("alarm");
    QTest::addColumn<QString>("text");
    QTest::addColumn<uint>("background");
    QTest::addColumn<QVariant>("foreground");
    QTest::newRow("online") << false << false << "Online" << uint(LIVE_RGB_ONLINE) << QVariant();
    QTest::newRow("alarm: the LED's red")
        << false << true << "Alarm" << uint(LIVE_RGB_ALARM) << QVariant(uint(LIVE_RGB_ALARM_TEXT));
    QTest::newRow("offline") << true << false << "Offline" << uint(LIVE_RGB_OFFLINE) << QVariant();
    // Offline and alarm together show as Offline, without the alarm's text colour.
    QTest::newRow("offline outranks an alarm")
        << true << true << "Offline" << uint(LIVE_RGB_OFFLINE) << QVariant();
}

void tst_LiveListModel::stateTextAndColours()
{
    QFETCH(bool, offline);
    QFETCH(bool, alarm);
    QFETCH(QString, text);
    QFETCH(uint, background);
    QFETCH(QVariant, foreground);
    SModel m;
    m.Read(5);
    m.list.SetAlarm(5, alarm);
    m.list.SetOffline(5, offline);
    const QModelIndex state = m.list.index(0, LIVE_COL_STATE);
    QCOMPARE(state.data().toString(), text);
    QCOMPARE(state.data(LIVE_ROLE_BACKGROUND_RGB).toUInt(), background);
    QCOMPARE(state.data(LIVE_ROLE_FOREGROUND_RGB).isValid(), foreground.isValid());
    if (foreground.isValid())
        QCOMPARE(state.data(LIVE_ROLE_FOREGROUND_RGB).toUInt(), foreground.toUInt());
    // Only the state cell is coloured.
    QVERIFY(!m.list.index(0, LIVE_COL_USER_CODE).data(LIVE_ROLE_BACKGROUND_RGB).isValid());
    // A good reading brings an offline instrument back; an alarm stays until reset.
    m.Read(5);
    QCOMPARE(m.list.StateOf(5), alarm ? LiveState::Alarm : LiveState::Online);
}

// Under a minute the age shows seconds only. Past that it shows two units, the smaller padded to
// two digits. 3665000 ms gives "1 h 01 min", with the 5 s dropped. Part seconds are cut, and a
// negative age shows as "0 s".
void tst_LiveListModel::ageIsShownInTheLargestFittingUnits_data()
{
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QString>("text");
    QTest::newRow("under a second") << qint64(999) << "0 s";
    QTest::newRow("59 s") << qint64(59999) << "59 s";
    QTest::newRow("a minute") << qint64(60000) << "1 min 00 s";
    QTest::newRow("an hour and a bit") << qint64(3600000 + 65000) << "1 h 01 min";
    QTest::newRow("two days") << qint64(2 * 86400000LL + 3 * 3600000) << "2 d 03 h";
    QTest::newRow("clock set back") << qint64(-5000) << "0 s";
}

void tst_LiveListModel::ageIsShownInTheLargestFittingUnits()
{
    QFETCH(qint64, ms);
    QFETCH(QString, text);
    QCOMPARE(FormatAge(ms), text);
}

// The window is created before the feed is told about it, and its existing message "an old line"
// must not become an alarm. The limit 250 is 25.0 °C, so 24.0 raises nothing and 26.5 raises one
// alert. 27.0 adds nothing because the alert stays latched. After ResetAlerts, 24.0 brings the
// state back to Online.
void tst_LiveListModel::everyNewAlertLineIsRaisedOnceAndResetLinesAreNot()
{
    SRig rig;
    rig.list.AddRow("007", "Oven", "33333333");
    // The alert list of a window made before it was followed is not raised again.
    auto* window = new CDisplayInstr(rig.link.get());
    window->SetClock([&] { return rig.clock.Now(); });
    window->m_nAddress = 7;
    window->m_strUserCode = "Oven";
    window->m_nTempUnit = TEMP_UNIT_CELSIUS;
    window->m_aMessages << "an old line";
    window->m_wAlertStatus = ALERT_BIT_TEMP_HIGH;
    window->m_nAlertLevel[ALERT_E_TEMP_HIGH] = 250; // 25.0 C
    Q_EMIT rig.link->InstrumentWindowCreated(window);

    const auto read = [&](const char* temperature) {
        window->m_strField = {temperature, "50.0", "", "", "10.0", "", "", ""};
        window->Update();
    };
    read("24.0");
    QCOMPARE(rig.alarms.Alarms().size(), 0);
    QCOMPARE(rig.list.StateOf(7), LiveState::Online);
    read("26.5");
    read("27.0"); // latched: no second alert until the user resets
    QCOMPARE(rig.alarms.Alarms().size(), 1);
    const SAlarm first = rig.alarms.Alarms().first();
    QCOMPARE(first.nAddress, 7);
    QCOMPARE(first.strUserCode, QString("Oven"));
    QVERIFY2(first.strText.contains("High Temperature Alert (Val=26.5"), qPrintable(first.strText));
    QCOMPARE(first.raised, rig.clock.Now());
    QCOMPARE(rig.list.StateOf(7), LiveState::Alarm);

    window->ResetAlerts();
    read("24.0");
    QCOMPARE(rig.alarms.Alarms().size(), 1);
    QCOMPARE(rig.list.StateOf(7), LiveState::Online);
    // The communication watchdog's warning is an alarm too.
    window->SetWatchdogIntervalForTest(1);
    // QTRY_COMPARE waits while processing events, so the window's watchdog, set to 1, can fire and
    // add its warning as a second alarm.
    QTRY_COMPARE(rig.alarms.Alarms().size(), 2);
    QVERIFY(rig.alarms.Alarms().last().strText.startsWith("WARNING: Comunication interrupded."));

    // A renewed window is not followed twice.
    Q_EMIT rig.link->InstrumentWindowCreated(window);
    // The window was announced twice, yet 30.0 adds exactly one alarm, bringing the total to 3.
    read("30.0");
    QCOMPARE(rig.alarms.Alarms().size(), 3);
    delete window;
    // The window is gone; nothing is left pointing at it.
    Q_EMIT rig.link->ReadingDecoded(7, {"20.0", "50.0", "", "", "", "", "", ""});
    QCOMPARE(rig.list.TemperatureOf(7), QString("20.0"));
}

// mimeData of any cell of row 1 carries the address as plain decimal text, "6", not the padded
// "006". The caller owns the returned object, so it is held in a unique_ptr.
void tst_LiveListModel::draggedRowCarriesTheAddress()
{
    SModel m;
    QVERIFY(m.list.flags(m.list.index(1, LIVE_COL_USER_CODE)) & Qt::ItemIsDragEnabled);
    std::unique_ptr<QMimeData> mime(m.list.mimeData({m.list.index(1, LIVE_COL_STATE)}));
    QVERIFY(mime);
    QCOMPARE(mime->data(INSTRUMENT_MIME_TYPE), QByteArray("6"));
    QCOMPARE(m.list.mimeTypes(), QStringList{INSTRUMENT_MIME_TYPE});
}

QTEST_GUILESS_MAIN(tst_LiveListModel)
#include "tst_livelistmodel.moc"

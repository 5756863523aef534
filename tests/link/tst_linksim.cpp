// The link against the bus simulator over a pseudo-terminal, through the real serial port.
#include "link/portreconnect.h"
#include "monitor/displayinstr.h"
#include "simrig.h"
#include "wireorder.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <ctime>
#include <memory>

// Each slot builds its own SSimRig, so no two tests share a bus, port or directory; every slot
// starts the link with Connect and waits on readings before it checks frames, messages or stored
// status.
class tst_LinkSim : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void scanFromNetConfigBringsUpTwoInstrumentsInWireOrder();
    void fullScanFindsInstrumentsAtBothEnds();
    void realTimersKeepThePauseAfterPingAndTheTick();
    void silentInstrumentGoesOfflineAndComesBack();
    void faultyRepliesAreReportedAndTheLinkGoesOn_data();
    void faultyRepliesAreReportedAndTheLinkGoesOn();
    void modeQueryOfAnOldUnitIsAskedFiveTimes();
    void unpluggedPortIsReportedOnceWithoutSpinning();
    void replugResumesPollingWithoutAScan();
};

// With a NetConfig.ini that names both instruments, the recorded frames must begin with exactly
// the TwoInstrumentBringUp sequence; mid() ignores the polling frames that follow it, so only the
// order of the bring-up is compared.
void tst_LinkSim::scanFromNetConfigBringsUpTwoInstrumentsInWireOrder()
{
    SSimRig rig(kTwoInstruments, 0.05);
    QVERIFY2(rig.bus.IsRunning(), qPrintable(rig.bus.GetError()));
    rig.NetConfig(kTwoLines);
    rig.link->Connect();
    QVERIFY(rig.WaitReadings(3));

    const QStringList expected = TwoInstrumentBringUp();
    QCOMPARE(SSimRig::Texts(rig.Frames()).mid(0, expected.size()), expected);

    QCOMPARE(rig.ui.m_aQuestions.size(), 0);
    QCOMPARE(rig.ui.m_aMessages.size(), 0);
    QCOMPARE(ReadFile(rig.dir.filePath(QLatin1String(NETCONFIG_INI))), kTwoLines);
    // A 500 ms tick is expected with two instruments, against 1000 ms with one instrument in the
    // timer test below.
    QCOMPARE(rig.link->SendTickInterval(), 500);
    const CInstrStatus boiler = rig.app.m_aInstrStatus.GetAt(0);
    const CInstrStatus roof = rig.app.m_aInstrStatus.GetAt(1);
    QCOMPARE(boiler.m_strModel, QStringLiteral("KT7300.1"));
    QCOMPARE(roof.m_bJapanMode, false);
    QCOMPARE(rig.app.m_instrWindows.Find(boiler.GetAddressValue())->GetTitle(),
             QStringLiteral("Instr. Boiler (addr 005)"));
    QCOMPARE(rig.app.m_instrWindows.Find(roof.GetAddressValue())->GetTitle(),
             QStringLiteral("AVG - Roof (addr 012)"));
    // The two instruments are expected to show different units, so a unit applied to the wrong
    // window fails one of these two checks.
    QCOMPARE(rig.app.m_instrWindows.Find(boiler.GetAddressValue())->m_nTempUnit, TEMP_UNIT_CELSIUS);
    QCOMPARE(rig.app.m_instrWindows.Find(roof.GetAddressValue())->m_nTempUnit,
             TEMP_UNIT_FAHRENHEIT);
    QVERIFY(rig.app.m_instrWindows.Find(boiler.GetAddressValue())
                ->m_strPress.endsWith(QLatin1String(" mBar")));
    QVERIFY(rig.link->IsConnected());
}

// No NetConfig.ini is written here, so Connect has to ping every address. The instruments sit at 0
// and 255 so that both ends of the range must be reached.
void tst_LinkSim::fullScanFindsInstrumentsAtBothEnds()
{
    SSimRig rig("[instrument]\naddress = 0\nuser = First\n[instrument]\naddress = 255\n"
                "user = Last\n",
                0.01);
    QVERIFY2(rig.bus.IsRunning(), qPrintable(rig.bus.GetError()));
    rig.link->Connect();
    QVERIFY(rig.WaitReadings(2));
    // What went out, from the trace: with time-outs this short a loaded machine may let the
    // purge of the next send drop a frame before the simulator has read it.
    const QList<QByteArray> trace =
        ReadFile(rig.dir.filePath(QLatin1String(TRACE_FILE))).split('\n');
    QStringList pings;
    for (const QByteArray& line : trace)
        if (line.contains("Send command:  ") && line.contains("ZP0"))
            pings.append(QString::fromLatin1(line.mid(line.indexOf("Send command:  ") + 15, 6)));
    // Exactly 256 pings, one per address in ascending order, so no address is skipped, repeated or
    // sent out of turn.
    QCOMPARE(pings.size(), 256);
    for (int a = 0; a < 256; ++a)
        QCOMPARE(pings.at(a), QString::asprintf("A%02XZP0", a));
    QCOMPARE(rig.app.m_aInstrStatus.GetSize(), 2);
    // The scan saves what it found in the same CRLF-ended ADDR;USER;SERIAL form that the other
    // tests feed in as NetConfig.ini.
    QCOMPARE(ReadFile(rig.dir.filePath(QLatin1String(NETCONFIG_INI))),
             QByteArray(
                 "ADDR=000;USER=First;SERIAL=00000000\r\nADDR=255;USER=Last;SERIAL=00000000\r\n"));
    QVERIFY(ReadFile(rig.dir.filePath(QLatin1String(TRACE_FILE)))
                .contains(" NetConfig.ini not found --> check all address\r\n"));
}

void tst_LinkSim::realTimersKeepThePauseAfterPingAndTheTick()
{
    SSimRig rig("[instrument]\naddress = 7\nuser = Solo\nserial = 1\n", 1.0);
    QVERIFY2(rig.bus.IsRunning(), qPrintable(rig.bus.GetError()));
    rig.NetConfig("ADDR=007;USER=Solo;SERIAL=1\r\n");
    QSignalSpy readings(rig.link.get(), &CInstrLink::ReadingDecoded);
    rig.link->Connect();
    // This is checked straight after Connect, before any reply: the tick starts at 200 ms here and
    // must be 1000 ms once readings flow.
    QCOMPARE(rig.link->SendTickInterval(), 200);
    QVERIFY(QTest::qWaitFor([&]() { return readings.count() >= 2; }, kWaitMs));
    const QList<SFrame> frames = rig.Frames();
    // The first frame must be the PING to address 7 and the second the G0 that follows it.
    QCOMPARE(frames.at(0).strText, QStringLiteral("07:P0"));
    QCOMPARE(frames.at(1).strText, QStringLiteral("07:G0"));
    // Half a second of quiet after the PING answer, then the next tick.
    QVERIFY2(frames.at(1).nMs - frames.at(0).nMs >= 500,
             qPrintable(QString::number(frames.at(1).nMs - frames.at(0).nMs)));
    // One instrument: a reading a second.
    QCOMPARE(rig.link->SendTickInterval(), 1000);
    // The last two frames are both readings. Their gap must be at least 900 ms, which leaves 100
    // ms of slack under the 1000 ms tick.
    const int last = int(frames.size()) - 1;
    QCOMPARE(frames.at(last).strText, QStringLiteral("07:S2"));
    QCOMPARE(frames.at(last - 1).strText, QStringLiteral("07:S2"));
    QVERIFY(frames.at(last).nMs - frames.at(last - 1).nMs >= 900);
    // The second argument of ReadingDecoded carries the decoded fields; a reading from this
    // instrument must have eight of them.
    QCOMPARE(readings.at(0).at(1).toStringList().size(), 8);
}

// Address 12 is 0C in the frame texts. Silence must produce one offline warning and an OFFLINE
// title prefix, but no message box. Clearing the fault must restore the title and lead to a DA
// frame being sent to 12.
void tst_LinkSim::silentInstrumentGoesOfflineAndComesBack()
{
    SSimRig rig(kTwoInstruments, 0.05);
    QVERIFY2(rig.bus.IsRunning(), qPrintable(rig.bus.GetError()));
    rig.NetConfig(kTwoLines);
    QSignalSpy warnings(rig.link.get(), &CInstrLink::OfflineWarning);
    rig.link->Connect();
    QVERIFY(rig.WaitReadings(2));
    QVERIFY(rig.bus.Control(QStringLiteral("fault 12 silent")));
    QTRY_VERIFY_WITH_TIMEOUT(!rig.app.m_aInstrStatus.GetAt(1).m_bOnline, kWaitMs);
    QCOMPARE(warnings.count(), 1);
    QCOMPARE(warnings.at(0).at(0).toString(),
             QStringLiteral("WARNING:\nInstrument Roof (addr: 012) is offline."));
    CDisplayInstr* window =
        rig.app.m_instrWindows.Find(rig.app.m_aInstrStatus.GetAt(1).GetAddressValue());
    QCOMPARE(window->GetTitle(), QStringLiteral("OFFLINE - AVG - Roof (addr 012)"));
    // The other instrument is still read meanwhile.
    QVERIFY(rig.WaitReadings(1));
    // Reading the frames here drops those already recorded, which the accumulation below relies
    // on. As a result, only frames sent after the clear can supply "0C:DA".
    rig.Frames();
    QVERIFY(rig.bus.Control(QStringLiteral("clear 12")));
    QTRY_VERIFY_WITH_TIMEOUT(rig.app.m_aInstrStatus.GetAt(1).m_bOnline, kWaitMs);
    QCOMPARE(window->GetTitle(), QStringLiteral("AVG - Roof (addr 012)"));
    QStringList seen;
    // Each retry appends the newly recorded frames to seen, because the DA frame may land in any
    // one of several reads.
    QTRY_VERIFY_WITH_TIMEOUT(
        (seen += SSimRig::Texts(rig.Frames())).contains(QStringLiteral("0C:DA")), kWaitMs);
    QCOMPARE(rig.ui.m_aMessages.size(), 0);
}

// Each row gives a simulator fault for address 5, the command kind queued to meet it, and the
// exact message list expected. A kind of -1 queues nothing, so the regular reading meets the
// fault.
void tst_LinkSim::faultyRepliesAreReportedAndTheLinkGoesOn_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("messages");
    QTest::newRow("hash to a setting")
        << "fault 5 hash count=1 cmd=W2" << int(SET_PRINT_TYPE)
        << QStringList{"WARNING : WRONG INSTR STATUS Received.\n\n(Command = 10 ,param = )"
                       "\n\nInstrument: Boiler (addr: 005)"};
    QTest::newRow("query to a reset")
        << "fault 5 query count=1 cmd=K1" << int(RESET_MAX_MIN_AVG)
        << QStringList{
               "WARNING Instrument005: Command not recognized.\n\n(Command = 22 ,param = )"};
    QTest::newRow("255 characters overflow the line buffer")
        << "fault 5 long=255 count=1 cmd=G1" << int(GET_SERIAL_NUM)
        << QStringList{"ERROR: Serial buffer full.\n\nInstrument: Boiler (addr: 005)"};
    QTest::newRow("blank lines before the answer are skipped")
        << "fault 5 blank=3 count=1 cmd=G1" << int(GET_SERIAL_NUM) << QStringList{};
    QTest::newRow("garbage in front of a reading is asked for again")
        << "fault 5 garbage=6 count=1 cmd=S2" << -1 << QStringList{};
}

void tst_LinkSim::faultyRepliesAreReportedAndTheLinkGoesOn()
{
    QFETCH(QString, fault);
    QFETCH(int, kind);
    QFETCH(QStringList, messages);
    SSimRig rig(kTwoInstruments, 0.05);
    QVERIFY2(rig.bus.IsRunning(), qPrintable(rig.bus.GetError()));
    rig.NetConfig(kTwoLines);
    rig.link->Connect();
    QVERIFY(rig.WaitReadings(2));
    QVERIFY(rig.bus.Control(fault));
    // SET_PRINT_TYPE is queued with the parameter "01"; other non-negative kinds are queued bare.
    if (kind == SET_PRINT_TYPE)
        rig.link->AddCommand(5, kind, QString(), QStringLiteral("01"));
    else if (kind >= 0)
        rig.link->AddCommand(5, kind);
    QVERIFY(rig.WaitReadings(4));
    QCOMPARE(rig.ui.m_aMessages, messages);
    // In every row, including those that fault the serial query G1 itself, the stored serial must
    // still read 12345678 afterwards.
    QCOMPARE(rig.app.m_aInstrStatus.GetAt(0).m_strSerialNum, QStringLiteral("12345678"));
}

void tst_LinkSim::modeQueryOfAnOldUnitIsAskedFiveTimes()
{
    // An older model that refuses G8. Address 33 is hex 21, so its frames appear as "21:G8".
    SSimRig rig("[instrument]\naddress = 33\nmodel = KT7200\nuser = Old\nrefuse = G8\n", 0.05);
    QVERIFY2(rig.bus.IsRunning(), qPrintable(rig.bus.GetError()));
    rig.NetConfig("ADDR=033;USER=Old;SERIAL=00000000\r\n");
    rig.link->Connect();
    QVERIFY(rig.WaitReadings(2));
    // The refused mode query is sent exactly MAX_MODE_QUERIES times and then given up without any
    // user message.
    QCOMPARE(SSimRig::Texts(rig.Frames()).count(QStringLiteral("21:G8")), MAX_MODE_QUERIES);
    QCOMPARE(rig.ui.m_aMessages.size(), 0);
}

// Unplugging must give exactly one PortLost and one error box, close the port and take every
// instrument offline. Afterwards the link must neither report again nor busy-loop.
void tst_LinkSim::unpluggedPortIsReportedOnceWithoutSpinning()
{
    SSimRig rig(kTwoInstruments, 0.05);
    QVERIFY2(rig.bus.IsRunning(), qPrintable(rig.bus.GetError()));
    rig.NetConfig(kTwoLines);
    QSignalSpy lost(rig.link.get(), &CInstrLink::PortLost);
    rig.link->Connect();
    QVERIFY(rig.WaitReadings(2));
    // The loss often shows inside the purge of a send: nothing may read the closed port then.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("device not open")));
    QVERIFY(rig.bus.Control(QStringLiteral("unplug")));
    QTRY_COMPARE_WITH_TIMEOUT(lost.count(), 1, kWaitMs);
    QCOMPARE(rig.ui.m_aMessages.size(), 1);
    QCOMPARE(rig.ui.m_aIcons.at(0), MsgIcon::Error);
    QVERIFY(!rig.port.IsOpen());
    // The whole bus is gone, so both instruments are marked offline, not just the one being
    // polled.
    for (int i = 0; i < 2; ++i)
        QVERIFY(!rig.app.m_aInstrStatus.GetAt(i).m_bOnline);
    // A second of the event loop costs next to no processor time once the port is gone.
    const std::clock_t before = std::clock();
    QTest::qWait(1000);
    // std::clock counts processor time. Less than 0.5 s of it over one second of waiting shows the
    // event loop is mostly idle.
    QVERIFY(double(std::clock() - before) / CLOCKS_PER_SEC < 0.5);
    QCOMPARE(rig.ui.m_aMessages.size(), 1);
    QCOMPARE(lost.count(), 1);
}

void tst_LinkSim::replugResumesPollingWithoutAScan()
{
    SSimRig rig(kTwoInstruments, 0.05);
    QVERIFY2(rig.bus.IsRunning(), qPrintable(rig.bus.GetError()));
    // The resumption checked below depends on automatic reconnect being switched on in the rig's
    // settings.
    QVERIFY(rig.app.m_settings.m_bAutoReconnect);
    rig.NetConfig(kTwoLines);
    QSignalSpy lost(rig.link.get(), &CInstrLink::PortLost);
    QSignalSpy status(rig.link.get(), &CInstrLink::ConnectionStatusChanged);
    rig.link->Connect();
    QVERIFY(rig.WaitReadings(2));
    QVERIFY(rig.bus.Control(QStringLiteral("unplug")));
    QTRY_COMPARE_WITH_TIMEOUT(lost.count(), 1, kWaitMs);
    // While unplugged, the status text names the simulator's device path followed by an ellipsis.
    QCOMPARE(status.last().at(0).toString(),
             QStringLiteral("Waiting for %1\u2026").arg(rig.bus.GetDevicePath()));
    // Several tries find no device.
    QTRY_VERIFY_WITH_TIMEOUT(rig.link->Reconnect().Attempts() >= 3, kWaitMs);
    QVERIFY(!rig.port.IsOpen());
    // Frames recorded before the plug are dropped here, so the loop over frames at the end sees
    // only traffic after the replug.
    rig.Frames();

    // The simulator makes a new pseudo-terminal at the same path.
    QVERIFY(rig.bus.Control(QStringLiteral("plug")));
    // The spy is created after the plug, so readings from before the unplug cannot satisfy the
    // wait; both addresses 5 and 12 must be read again.
    QSignalSpy readings(rig.link.get(), &CInstrLink::ReadingDecoded);
    QVERIFY(QTest::qWaitFor(
        [&] {
            QSet<int> read;
            for (const QList<QVariant>& reading : std::as_const(readings))
                read.insert(reading.at(0).toInt());
            return read.contains(5) && read.contains(12);
        },
        kWaitMs));
    QVERIFY(rig.link->IsConnected());
    // Once connected, the status text names COM1, whereas the waiting text above named the device
    // path.
    QVERIFY(status.last().at(0).toString().startsWith(QLatin1String("Connected to COM1")));
    // After the replug, only readings and DA frames may appear: no ping or bring-up command, which
    // shows that polling resumes without a scan.
    for (const QString& frame : SSimRig::Texts(rig.Frames()))
        QVERIFY2(frame.endsWith(QLatin1String(":S2")) || frame.endsWith(QLatin1String(":DA")),
                 qPrintable(frame));
    for (int i = 0; i < 2; ++i)
        QVERIFY(rig.app.m_aInstrStatus.GetAt(i).m_bOnline);
    // The single message is the earlier port loss; reconnecting must add none, and PortLost must
    // not fire again.
    QCOMPARE(rig.ui.m_aMessages.size(), 1);
    QCOMPARE(lost.count(), 1);
}

QTEST_GUILESS_MAIN(tst_LinkSim)
#include "tst_linksim.moc"

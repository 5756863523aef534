/*
 * Drives the port-loss path of the link against a fake serial port, fake clock and fake bus: first
 * CPortReconnect alone, then a full link whose port is pulled while polling, scanning or bringing
 * instruments up. SReconnectRig builds each link with COM1 mapped to one device, two instruments
 * on the bus and a registry file naming them. Its helpers connect until readings arrive, pull the
 * port, and read back the frame bodies written. Time moves only when a test advances the fake
 * clock or RunUntil steps it, so each count of open tries is exact. The tests check what the user
 * is told, the status pane text and colour, whether open tries go on, and which frames go out when
 * the device returns.
 */
#include "fakebus.h"
#include "fakeclock.h"
#include "fakeserialport.h"
#include "link/instrlink.h"
#include "link/portreconnect.h"
#include "linkrig.h"
#include "monitor/displayinstr.h"
#include "registry/netconfig.h"
#include "scriptedui.h"
#include "testfiles.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {
// Upper bound of fake-clock time RunUntil may spend, 600 seconds, before it gives up and the
// calling QVERIFY fails.
constexpr qint64 kLimitMs = 600 * 1000;
const QString kDevice = QStringLiteral("/dev/ttyUSB0");

// A link on the scripted port, COM1 on /dev/ttyUSB0, with instruments 5 and 6 on the bus.
struct SReconnectRig : SLinkRig
{
    // Hands SLinkRig a setup step that fills settings, bus and registry folder before the link is
    // made; autoReconnect chooses between waiting for the device and staying closed after a loss.
    explicit SReconnectRig(bool autoReconnect)
        : SLinkRig([autoReconnect](SLinkRig& rig) {
              rig.app.m_settings.m_mapComDevices.insert(1, kDevice);
              rig.app.m_settings.m_bAutoReconnect = autoReconnect;
              rig.bus.m_mapInstruments[5] = SFakeInstrument();
              rig.bus.m_mapInstruments[6] = SFakeInstrument();
              // Registry lines for addresses 005 and 006 match the two bus instruments, so a scan
              // knows both.
              WriteFile(rig.dir.filePath(QLatin1String(NETCONFIG_INI)),
                        "ADDR=005;USER=Boiler;SERIAL=12345678\r\n"
                        "ADDR=006;USER=Boiler;SERIAL=12345678\r\n");
          })
    {
    }
    bool RunUntil(const std::function<bool()>& done) { return clock.RunUntil(done, kLimitMs); }
    // Connected, brought up and reading both instruments.
    bool ConnectAndPoll()
    {
        // The spy is attached before Connect so that readings from the very first polls are
        // counted; the run ends once at least two have arrived.
        QSignalSpy readings(link.get(), &CInstrLink::ReadingDecoded);
        link->Connect();
        return RunUntil([&] { return readings.count() >= 2; });
    }
    // The adapter is pulled and stays away.
    void Unplug()
    {
        // Every later open is refused, so reconnect tries fail until a test clears this flag.
        port.m_bRefuseOpen = true;
        // Open and write records are reset so that tests see only what happens after the loss.
        port.m_nOpenCalls = 0;
        port.ClearWritten();
        // The injected error text reappears in brackets in the lost-port message the tests expect.
        port.InjectError(QStringLiteral("Input/output error"));
    }
    QStringList Bodies() const
    {
        QStringList bodies;
        for (const QString& frame : DescribeFrames(port.WrittenData()))
            bodies.append(frame.mid(3, 2));
        return bodies;
    }
};
} // namespace

class tst_PortReconnect : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void triesTheSameDeviceEveryPeriodUntilItOpens();
    void lostPortIsToldOnceThenPollingResumesWithoutAScan();
    void settingOffLeavesThePortClosedUntilTheNextConnect();
    void lossDuringTheScanChecksTheBusAgainWhenBack_data();
    void lossDuringTheScanChecksTheBusAgainWhenBack();
    void lostPortInTheBringUpClosesTheWaitWindow_data();
    void lostPortInTheBringUpClosesTheWaitWindow();
    void userCommandWhileWaitingEndsTheWait_data();
    void userCommandWhileWaitingEndsTheWait();
};

// CPortReconnect on its own: with opens refused it tries once per RECONNECT_PERIOD_MS, not before
// the first period is up, and stops trying once an open succeeds.
void tst_PortReconnect::triesTheSameDeviceEveryPeriodUntilItOpens()
{
    CFakeSerialPort port;
    CFakeClock clock;
    CPortReconnect reconnect(port, clock);
    QSignalSpy reopened(&reconnect, &CPortReconnect::Reopened);
    port.m_bRefuseOpen = true;
    reconnect.Start(kDevice, 2400);
    QVERIFY(reconnect.IsWaiting());
    // One millisecond short of the period: no try yet.
    clock.Advance(RECONNECT_PERIOD_MS - 1);
    QCOMPARE(port.m_nOpenCalls, 0);
    clock.Advance(1);
    QCOMPARE(port.m_nOpenCalls, 1);
    // Two more periods give two more tries, three in all, and Attempts counts each one.
    clock.Advance(2 * RECONNECT_PERIOD_MS);
    QCOMPARE(port.m_nOpenCalls, 3);
    QCOMPARE(reconnect.Attempts(), 3);
    QCOMPARE(reopened.count(), 0);

    port.m_bRefuseOpen = false;
    // The fourth try succeeds with the device and baud rate given to Start, and Reopened carries
    // the device path.
    clock.Advance(RECONNECT_PERIOD_MS);
    QCOMPARE(reopened.count(), 1);
    QCOMPARE(reopened.at(0).at(0).toString(), kDevice);
    QCOMPARE(port.m_strOpenedDevice, kDevice);
    QCOMPARE(port.m_nOpenedBaud, 2400);
    QVERIFY(!reconnect.IsWaiting());
    // Open once: no further tries on the open port.
    clock.Advance(10 * RECONNECT_PERIOD_MS);
    // Ten more periods add no call; the count stays at the four tries.
    QCOMPARE(port.m_nOpenCalls, 4);
    QCOMPARE(reopened.count(), 1);
}

// With auto-reconnect on, a pulled port gives one PortLost, one error message, a yellow waiting
// status and a try every period; when the device returns, the link goes on polling the known
// instruments at 9600 baud.
void tst_PortReconnect::lostPortIsToldOnceThenPollingResumesWithoutAScan()
{
    SReconnectRig rig(true);
    QVERIFY(rig.ConnectAndPoll());
    // Window pointers of both instruments are kept so the windows can be checked to be the same
    // objects after the reconnect.
    const QList<CDisplayInstr*> windows = {
        rig.app.m_instrWindows.Find(rig.app.m_aInstrStatus.GetAt(0).GetAddressValue()),
        rig.app.m_instrWindows.Find(rig.app.m_aInstrStatus.GetAt(1).GetAddressValue())};
    QSignalSpy status(rig.link.get(), &CInstrLink::ConnectionStatusChanged);
    QSignalSpy lost(rig.link.get(), &CInstrLink::PortLost);
    rig.Unplug();
    // Unplug alone brings the loss, with no clock advance, so the signal and message are already
    // there.
    QCOMPARE(lost.count(), 1);
    QCOMPARE(rig.ui.m_aMessages,
             QStringList("ERROR: Serial port COM1 lost (Input/output error).\nThe instruments "
                         "are offline until the device is back: Stratovue tries to open it "
                         "every 3 seconds."));
    QCOMPARE(rig.ui.m_aIcons.at(0), MsgIcon::Error);
    QCOMPARE(status.last().at(0).toString(), QStringLiteral("Waiting for /dev/ttyUSB0\u2026"));
    QCOMPARE(status.last().at(1).value<std::uint32_t>(), PANE_YELLOW);
    QVERIFY(!rig.link->IsConnected());

    // Half a minute away: a try every period, nothing on the wire, nothing more told.
    rig.clock.Advance(30 * 1000);
    // One open try per whole period in 30 seconds, counted from the loss because Unplug reset the
    // counter.
    QCOMPARE(rig.port.m_nOpenCalls, 30 * 1000 / RECONNECT_PERIOD_MS);
    QCOMPARE(rig.port.WrittenData().size(), 0);
    QCOMPARE(rig.ui.m_aMessages.size(), 1);
    QCOMPARE(lost.count(), 1);

    rig.port.m_bRefuseOpen = false;
    QSignalSpy readings(rig.link.get(), &CInstrLink::ReadingDecoded);
    // Runs the clock until four readings arrive after the device is allowed back.
    QVERIFY(rig.RunUntil([&] { return readings.count() >= 4; }));
    QCOMPARE(rig.port.m_strOpenedDevice, kDevice);
    QCOMPARE(rig.port.m_nOpenedBaud, 9600);
    QVERIFY(rig.link->IsConnected());
    QCOMPARE(status.last().at(0).toString(),
             QStringLiteral("Connected to COM1 9600 8,N,1 (/dev/ttyUSB0)"));
    QCOMPARE(status.last().at(1).value<std::uint32_t>(), PANE_GREEN);
    // The same instruments in the same windows, read in turn; only readings and the clock
    // each sets on coming back online went out, no PING and no bring-up.
    QCOMPARE(rig.app.m_aInstrStatus.GetSize(), 2);
    QSet<int> read;
    for (int i = 0; i < readings.count(); ++i)
        read.insert(readings.at(i).at(0).toInt());
    // Both addresses appear among the readings, so polling reaches each instrument rather than
    // one.
    QCOMPARE(read, QSet<int>({5, 6}));
    for (int i = 0; i < 2; ++i) {
        const CInstrStatus record = rig.app.m_aInstrStatus.GetAt(i);
        QVERIFY(record.m_bOnline);
        // Find must return the same window object recorded before the loss, so no window was
        // rebuilt.
        QCOMPARE(rig.app.m_instrWindows.Find(record.GetAddressValue()), windows.at(i));
        QVERIFY(!rig.app.m_instrWindows.Find(record.GetAddressValue())
                     ->GetTitle()
                     .startsWith(QLatin1String("OFFLINE - ")));
    }
    const QStringList bodies = rig.Bodies();
    QVERIFY(bodies.contains(QStringLiteral("S2")));
    for (const QString& body : bodies)
        QVERIFY2(body == QLatin1String("S2") || body == QLatin1String("DA"), qPrintable(body));
    QCOMPARE(rig.link->GetPhase(), LinkPhase::Polling);
    QCOMPARE(rig.link->SendTickInterval(), 500);
    // Still the one message from the loss: the return is not announced.
    QCOMPARE(rig.ui.m_aMessages.size(), 1);
}

// With auto-reconnect off, the loss gives a message pointing to Connect, a Disconnected status and
// no open tries, even though the port would now open.
void tst_PortReconnect::settingOffLeavesThePortClosedUntilTheNextConnect()
{
    SReconnectRig rig(false);
    QVERIFY(rig.ConnectAndPoll());
    QSignalSpy status(rig.link.get(), &CInstrLink::ConnectionStatusChanged);
    rig.Unplug();
    QCOMPARE(rig.ui.m_aMessages,
             QStringList("ERROR: Serial port COM1 lost (Input/output error).\nThe instruments "
                         "are offline until the next Connect."));
    QCOMPARE(status.last().at(0).toString(), QStringLiteral("Disconnected"));
    // Opens are allowed again, so zero calls over a minute shows that no try was made, not that
    // tries were refused.
    rig.port.m_bRefuseOpen = false;
    rig.clock.Advance(60 * 1000);
    QCOMPARE(rig.port.m_nOpenCalls, 0);
    QCOMPARE(rig.port.WrittenData().size(), 0);
    QVERIFY(!rig.link->IsConnected());
    QVERIFY(!rig.link->Reconnect().IsWaiting());
    // Connect is the way back, with its scan.
    QVERIFY(rig.ConnectAndPoll());
    // The first body after Connect is P0, where the auto-reconnect return in the test above sends
    // only S2 and DA.
    QCOMPARE(rig.Bodies().first(), QStringLiteral("P0"));
}

void tst_PortReconnect::lossDuringTheScanChecksTheBusAgainWhenBack_data()
{
    // Frames written before the cable goes: the first PING, or the scan and the bring-up of
    // the first instrument (its list row made, the wait window open).
    QTest::addColumn<int>("framesBefore");
    QTest::newRow("scan") << 1;
    QTest::newRow("bring-up") << 9;
}

// The port goes while no instrument is known yet: after the return the bus is checked again from
// the start, and the list rows are built once.
void tst_PortReconnect::lossDuringTheScanChecksTheBusAgainWhenBack()
{
    QFETCH(int, framesBefore);
    SReconnectRig rig(true);
    QStringList rows;
    // The lambdas replay row adds and clears into rows, as a view of the list would show them.
    connect(rig.link.get(), &CInstrLink::InstrumentRowAdded, this,
            [&rows](const QString& address) { rows.append(address); });
    connect(rig.link.get(), &CInstrLink::InstrumentRowsCleared, this, [&rows] { rows.clear(); });
    rig.link->Connect();
    // Runs until the written data reaches framesBefore, so the loss lands in the chosen step.
    QVERIFY(rig.RunUntil([&] { return rig.port.WrittenData().size() >= framesBefore; }));
    rig.Unplug();
    QCOMPARE(rig.ui.m_aMessages.size(), 1);
    // Either no wait window was opened, or the last wait text is empty, which the tests take as
    // the bring-up's window closed.
    QVERIFY(rig.ui.m_aWaitTexts.isEmpty() || rig.ui.m_aWaitTexts.last().isEmpty());
    rig.port.m_bRefuseOpen = false;
    // No instrument was known yet: the check runs again, and polling follows it.
    QSignalSpy readings(rig.link.get(), &CInstrLink::ReadingDecoded);
    QVERIFY(rig.RunUntil([&] { return readings.count() >= 2; }));
    // The first two bodies written after the return are both P0, the check starting over instead
    // of polling.
    QCOMPARE(rig.Bodies().mid(0, 2), QStringList({"P0", "P0"}));
    QCOMPARE(rig.app.m_aInstrStatus.GetSize(), 2);
    // Exactly 005 and 006: a row made before the loss in the bring-up case does not stay as a
    // duplicate.
    QCOMPARE(rows, QStringList({"005", "006"}));
    QVERIFY(rig.link->IsConnected());
}

void tst_PortReconnect::lostPortInTheBringUpClosesTheWaitWindow_data()
{
    QTest::addColumn<bool>("autoReconnect");
    QTest::newRow("waiting for the device") << true;
    QTest::newRow("AUTO_RECONNECT=0") << false;
}

// In both settings, a loss during the bring-up ends with an empty wait text, which the test takes
// as the wait window closed.
void tst_PortReconnect::lostPortInTheBringUpClosesTheWaitWindow()
{
    QFETCH(bool, autoReconnect);
    SReconnectRig rig(autoReconnect);
    rig.link->Connect();
    // The scan has found the instruments and the bring-up's wait window is up.
    QVERIFY(rig.RunUntil(
        [&] { return !rig.ui.m_aWaitTexts.isEmpty() && !rig.ui.m_aWaitTexts.last().isEmpty(); }));
    rig.Unplug();
    QVERIFY(rig.ui.m_aWaitTexts.last().isEmpty());
}

void tst_PortReconnect::userCommandWhileWaitingEndsTheWait_data()
{
    QTest::addColumn<bool>("connect");
    QTest::newRow("disconnect") << false;
    QTest::newRow("connect") << true;
}

// Connect or Disconnect while the link waits for the device stops the tries: open calls stay
// unchanged for 30 seconds.
void tst_PortReconnect::userCommandWhileWaitingEndsTheWait()
{
    QFETCH(bool, connect);
    SReconnectRig rig(true);
    QVERIFY(rig.ConnectAndPoll());
    rig.Unplug();
    QVERIFY(rig.link->Reconnect().IsWaiting());
    // Opens are still refused from Unplug, which is why IsConnected stays false in the connect row
    // too.
    if (connect)
        rig.link->Connect();
    else {
        QVERIFY(Disconnected(*rig.link) == true);
    }
    QVERIFY(!rig.link->Reconnect().IsWaiting());
    // Counted after the command, so an open made by Connect itself is left out of the comparison.
    const int calls = rig.port.m_nOpenCalls;
    rig.clock.Advance(30 * 1000);
    QCOMPARE(rig.port.m_nOpenCalls, calls);
    QCOMPARE(rig.link->IsConnected(), false);
}

QTEST_GUILESS_MAIN(tst_PortReconnect)
#include "tst_portreconnect.moc"

/*
 * Drives the serial instrument link through whole connections on a scripted port and a clock the
 * tests move, without real hardware. Each test builds an SRig, whose link talks to a bus of
 * SFakeInstrument answers and to a user interface that records messages, questions and wait texts,
 * all in a temporary folder of its own. A test usually writes NetConfig.ini, calls Connect and
 * then lets RunUntil advance simulated time until a signal count, a sent frame or a recorded
 * message shows the step it waits for. Frames the link wrote are compared as "AA:BB" strings, a
 * hex address and a two-character body, and the trace file and NetConfig.ini are read back from
 * disk to check what the link kept. Data-driven cases pair a _data slot that fills rows with the
 * slot of the same name that fetches them.
 */
#include "link/linktrace.h"
#include "linkrig.h"
#include "monitor/displayinstr.h"
#include "registry/channels.h"
#include "registry/netconfig.h"
#include "testfiles.h"
#include "wireorder.h"

#include <QFile>
#include <QPointer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <optional>

namespace {
// The link runs its real periods on a clock the test moves: an hour of bus time at most for
// anything a test waits for, the whole scan of 256 addresses included.
constexpr qint64 kLimitMs = 3600 * 1000;

// What the remove dialog and a disconnecting caller learn; empty when nothing came back.
std::optional<bool> Removed(CInstrLink& link, const QString& address,
                            const QString& userCode = QString(), const QString& serial = QString())
{
    // The probe's Answer() callback is handed to the link, and m_value holds whatever the link
    // reported through it, so an answer given later than this call is not seen here.
    CAnswerProbe<bool> removed;
    // The call returns before Removed reads the probe, so only an answer reported during the call
    // itself shows up in the result.
    link.RemoveInstrument(address, userCode, serial, removed.Answer());
    return removed.m_value;
}

} // namespace

// One link over the scripted port, in a folder of its own, with what the tests ask of it.
struct SRig : SLinkRig
{
    // Every file the link reads or writes in a test lies in the rig's own folder, so NetConfig.ini
    // and the trace of one test never reach another.
    QString Path(const char* name) const { return dir.filePath(QLatin1String(name)); }
    // Must be written before Connect: the scan reads the file when it starts, as the
    // "NetConfig.ini found" trace line of the first test shows.
    void NetConfig(const QByteArray& text) { WriteFile(Path(NETCONFIG_INI), text); }
    // Decodes everything written since the port was created or last cleared, so counts taken after
    // ClearWritten cover only the later frames.
    QStringList Sent() const { return DescribeFrames(port.WrittenData()); }
    // Counts exact matches of the decoded text, such as "05:S2" for a reading asked of address 5.
    int CountSent(const QString& what) const { return int(Sent().count(what)); }
    // Two well-behaved instruments at 5 and 6, both in NetConfig.ini: connected and read.
    bool ConnectTwo()
    {
        // The default instrument answers with user Boiler and serial 12345678, which matches both
        // NetConfig lines below, so the bring-up asks no question.
        bus.m_mapInstruments[5] = SFakeInstrument();
        bus.m_mapInstruments[6] = SFakeInstrument();
        NetConfig(
            "ADDR=005;USER=Boiler;SERIAL=12345678\r\nADDR=006;USER=Boiler;SERIAL=12345678\r\n");
        // Connect only starts the scan; the pings, bring-up and first readings happen while the
        // clock is moved in WaitPolling.
        link->Connect();
        return WaitPolling();
    }
    // Waits until the reading cycle runs (the first READ_CH reply has been handled).
    bool WaitPolling(int readings = 1)
    {
        // The spy is made here, so only readings decoded from now on count; a caller waiting for
        // more than one asks for them with readings.
        QSignalSpy spy(link.get(), &CInstrLink::ReadingDecoded);
        return RunUntil([&]() { return spy.count() >= readings; });
    }
    // Fails once kLimitMs of simulated time passes without done becoming true, which turns a
    // hanging link into a test failure instead of an endless loop.
    bool RunUntil(const std::function<bool()>& done) { return clock.RunUntil(done, kLimitMs); }
};

// Each private slot is one test case run in declaration order; a slot ending in _data supplies the
// rows for the slot of the same name.
class tst_InstrLink : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void scanPingsOnlyTheAddressesOfNetConfigInOrder();
    void scanWithoutNetConfigPingsAllAddressesAndDropsSilentOnesQuietly();
    void bringUpOfTwoInstrumentsFollowsTheWireOrder();
    void bringUpCreatesTitledWindowsAndSavesNetConfig();
    void questionAfterBringUpLeavesTheBusRunning();
    void answerAfterTheConnectionEndedIsDropped();
    void saveQuestionOutlivesItsWindow();
    void windowModelsComeAndGoWithTheInstruments();
    void silentScanKeepsTheRealTickAndTimeOut();
    void sendTickFollowsTheInstrumentCount_data();
    void sendTickFollowsTheInstrumentCount();
    void replyTimeoutStretchesWithSlowBaudRates();
    void silentSettingCommandIsRetriedTenTimesThenReported();
    void finalReadTimeoutTakesInstrumentOfflineAndReadingBringsItBack();
    void readingIsForwardedSplitAndStored();
    void questionAndHashRepliesPerKind_data();
    void questionAndHashRepliesPerKind();
    void modeQueryRefusedFiveTimesIsDropped();
    void whatIsNotAReadingIsRetriedNeverShown_data();
    void whatIsNotAReadingIsRetriedNeverShown();
    void floodWithoutLineEndIsOneEpisode();
    void nulBytesAreDroppedAndTheReplyNotedBad();
    void bareLineEndsAreSkippedButBlankLinesAreEmptyMessages();
    void networkCheckAsksForMissingInstrument_data();
    void networkCheckAsksForMissingInstrument();
    void addAndRemoveInstrument();
    void removeWithNothingSelectedIsRefused();
    void traceHasItsLineFormatsWithCrLfEnds();
    void traceIsRotatedKeepingOneOldFile();
    void portThatDoesNotOpenIsReported_data();
    void portThatDoesNotOpenIsReported();
    void vanishingPortTakesInstrumentsOfflineWithOneMessage();
    void parameterReadOpensSetupDialog();
    void disconnectEmptiesEverything();
    void placementOffsetsRunInFives();
    void skipEndsTheScanWithTheInstrumentsFoundSoFar();
    void autodetectForgetsNetConfigAfterAsking();
    void serverModeStartsAndStopsTheServer();
    void invalidCommandKindIsRefused();
    void shortAndBinaryRepliesToEveryKindChangeNothingHarmful_data();
    void shortAndBinaryRepliesToEveryKindChangeNothingHarmful();
    void strayNetConfigLinesAreToldOnceAndKeptUnlessAgreed_data();
    void strayNetConfigLinesAreToldOnceAndKeptUnlessAgreed();
    void removalDuringReadRetriesForgetsTheRemovedOne_data();
    void removalDuringReadRetriesForgetsTheRemovedOne();
    void addInstrumentRefusesDuplicatesAndWaitsForTheScan();
    void offlineInstrumentGetsOneTryACycle();
    void wrongStatusToEveryReadingIsToldOnce();
};

// With both addresses of NetConfig.ini silent, only those two are pinged, in file order, and the
// scan ends with the "No Instrument detected." box.
void tst_InstrLink::scanPingsOnlyTheAddressesOfNetConfigInOrder()
{
    SRig rig;
    rig.NetConfig("ADDR=005;USER=Boiler;SERIAL=12345678\r\nADDR=012;USER=Roof;SERIAL=87654321\r\n");
    rig.link->Connect();
    QVERIFY(rig.RunUntil(
        [&] { return rig.ui.m_aMessages.contains(QStringLiteral("No Instrument detected.")); }));
    // Address 12 of the file goes out as hex 0C, after 05, in the order of the file's lines.
    QCOMPARE(rig.Sent(), QStringList({"05:P0", "0C:P0"}));
    // With nothing found the phase still moves on to Polling, but the port is closed behind it.
    QCOMPARE(rig.link->GetPhase(), LinkPhase::Polling);
    QVERIFY(!rig.port.IsOpen());
    QVERIFY(ReadFile(rig.Path(TRACE_FILE)).contains(" NetConfig.ini found\r\n"));
}

// Without NetConfig.ini the scan pings every address from 0 to 255 and keeps only the one that
// answers.
void tst_InstrLink::scanWithoutNetConfigPingsAllAddressesAndDropsSilentOnesQuietly()
{
    SRig rig;
    rig.bus.m_mapInstruments[200] = SFakeInstrument();
    QSignalSpy readings(rig.link.get(), &CInstrLink::ReadingDecoded);
    rig.link->Connect();
    QVERIFY(rig.RunUntil([&] { return readings.count() > 0; }));
    const QStringList sent = rig.Sent();
    // The first 256 frames are the pings in address order: a = 200, for example, must be "C8:P0".
    for (int a = 0; a < 256; ++a)
        QCOMPARE(sent.at(a), QString::asprintf("%02X:P0", a));
    // A silent PING is given up after one time-out, with no box; only 200 answered, and
    // without a NetConfig.ini every instrument found counts as new.
    QCOMPARE(rig.ui.m_aMessages,
             QStringList({"WARNING: different net configuration detected.\nNew Instrument:\n"
                          "ADDR=200;USER=Boiler;SERIAL=12345678\nfound."}));
    // Only the answering instrument gets a record, and its address is stored as the three-digit
    // text "200".
    QCOMPARE(rig.app.m_aInstrStatus.GetSize(), 1);
    QCOMPARE(rig.app.m_aInstrStatus.GetAt(0).m_strAddress, QStringLiteral("200"));
    const QByteArray trace = ReadFile(rig.Path(TRACE_FILE));
    QVERIFY(trace.contains(" NetConfig.ini not found --> check all address\r\n"));
    QVERIFY(trace.contains(" Timeout:  \r\n"));
    QVERIFY(rig.link->IsConnected());
}

// Two instruments that both match NetConfig.ini are brought up frame by frame in the order
// TwoInstrumentBringUp lists, with no question asked.
void tst_InstrLink::bringUpOfTwoInstrumentsFollowsTheWireOrder()
{
    SRig rig;
    rig.NetConfig("ADDR=005;USER=Boiler;SERIAL=12345678\r\nADDR=012;USER=Roof;SERIAL=87654321\r\n");
    rig.bus.m_mapInstruments[5] = SFakeInstrument();
    rig.bus.m_mapInstruments[12] = SFakeInstrument();
    // Giving 12 the user and serial of the file's second line keeps the network check quiet, which
    // the last comparison relies on.
    rig.bus.m_mapInstruments[12].strUser = "Roof";
    rig.bus.m_mapInstruments[12].strSerial = "87654321";
    rig.link->Connect();
    // Three readings make sure both instruments are past their bring-up and the reading cycle has
    // gone round.
    QVERIFY(rig.WaitPolling(3));

    const QStringList expected = TwoInstrumentBringUp();
    // Only the prefix is compared, since reading frames keep following the bring-up.
    QCOMPARE(rig.Sent().mid(0, expected.size()), expected);
    // The end of the unit pass set the tick for two instruments.
    QCOMPARE(rig.link->SendTickInterval(), 500);
    QCOMPARE(rig.ui.m_aQuestions.size(), 0);
}

// Instruments at 5 and 12 whose NetConfig.ini names 12 by an old user code: the network
// check asks whether to save the list as found.
static void RenamedSecondInstrument(SRig& rig)
{
    // The file still names 12 as Attic while the bus answers Roof, so the network check finds a
    // difference and asks.
    rig.NetConfig(
        "ADDR=005;USER=Boiler;SERIAL=12345678\r\nADDR=012;USER=Attic;SERIAL=87654321\r\n");
    rig.bus.m_mapInstruments[5] = SFakeInstrument();
    rig.bus.m_mapInstruments[12] = SFakeInstrument();
    rig.bus.m_mapInstruments[12].strUser = "Roof";
    rig.bus.m_mapInstruments[12].strSerial = "87654321";
}

// A question about saving the network list must stay open without stalling the bus: readings go on
// under it, and what the answer decides waits for it.
void tst_InstrLink::questionAfterBringUpLeavesTheBusRunning()
{
    SRig rig;
    RenamedSecondInstrument(rig);
    // With m_bHold set, the question stays open until AnswerHeld gives the answer, as a dialog on
    // screen would.
    rig.ui.m_bHold = true;
    QSignalSpy placed(rig.link.get(), &CInstrLink::InstrumentWindowPlaced);
    QSignalSpy readings(rig.link.get(), &CInstrLink::ReadingDecoded);
    rig.link->Connect();
    // The question stays on screen while the unit pass and the reading cycle run under it.
    QVERIFY(rig.RunUntil([&] { return readings.count() >= 4; }));
    QCOMPARE(rig.ui.OpenQuestions(), 1);
    QCOMPARE(rig.ui.m_aQuestions,
             QStringList(QStringLiteral("WARNING: different net configuration detected.\n"
                                        "Instrument:\nADDR=012;USER=Attic;SERIAL=87654321\nnot "
                                        "found.\nDo you want save new configuration?")));
    const QStringList expected = TwoInstrumentBringUp();
    QCOMPARE(rig.Sent().mid(0, expected.size()), expected);
    // Every reading asked for was answered and handled, none lost under the question.
    QCOMPARE(readings.count(),
             rig.CountSent(QStringLiteral("05:S2")) + rig.CountSent(QStringLiteral("0C:S2")));
    // Nothing the answer decides has happened yet.
    QCOMPARE(placed.count(), 0);
    // The file keeps the old user code until the question is answered.
    QVERIFY(ReadFile(rig.Path(NETCONFIG_INI)).contains("USER=Attic"));

    // The file is rewritten with Roof afterwards, so the held answer here is Yes, and only then
    // are both windows placed.
    rig.ui.AnswerHeld();
    QCOMPARE(ReadFile(rig.Path(NETCONFIG_INI)),
             QByteArray("ADDR=005;USER=Boiler;SERIAL=12345678\r\n"
                        "ADDR=012;USER=Roof;SERIAL=87654321\r\n"));
    QCOMPARE(placed.count(), 2);
    QVERIFY(rig.WaitPolling(2));
    // Later reading cycles ask no second question about the same difference.
    QCOMPARE(rig.ui.m_aQuestions.size(), 1);
}

// An answer that comes after Disconnect must change nothing: the file, the windows and the message
// list stay as they were.
void tst_InstrLink::answerAfterTheConnectionEndedIsDropped()
{
    SRig rig;
    RenamedSecondInstrument(rig);
    rig.ui.m_bHold = true;
    QSignalSpy placed(rig.link.get(), &CInstrLink::InstrumentWindowPlaced);
    rig.link->Connect();
    QVERIFY(rig.WaitPolling());
    QCOMPARE(rig.ui.OpenQuestions(), 1);
    // Disconnect empties the instrument records while the question is still open.
    rig.link->Disconnect();
    QCOMPARE(rig.app.m_aInstrStatus.GetSize(), 0);
    // The late answer is dropped, so the file keeps USER=Attic and no window is placed.
    rig.ui.AnswerHeld();
    QVERIFY(ReadFile(rig.Path(NETCONFIG_INI)).contains("USER=Attic"));
    QCOMPARE(placed.count(), 0);
    QCOMPARE(rig.ui.m_aMessages, QStringList());
}

// A save question opened by a window must not act once that window is gone, and the link must go
// on reading the other instrument.
void tst_InstrLink::saveQuestionOutlivesItsWindow()
{
    SRig rig;
    QVERIFY(rig.ConnectTwo());
    // QPointer becomes null when the window is deleted, which is how the test sees the removal.
    QPointer<CDisplayInstr> window =
        rig.app.m_instrWindows.Find(rig.app.m_aInstrStatus.GetAt(0).GetAddressValue());
    // The window needs the rig's user interface and folder so that turning recording off can ask
    // its question and write its file there.
    window->SetUserInterface(&rig.ui);
    window->SetProgramFolder(rig.dir.path() + QLatin1Char('/'));
    window->SetRecording(true);
    QVERIFY(rig.WaitPolling(2));
    // "Store on File" released: the question is on screen while the link removes the
    // instrument, and with it the window the question is about.
    rig.ui.m_bHold = true;
    bool done = false;
    // The callback runs only if the answer is carried through to the window, which the test
    // expects never to happen here.
    window->SetRecording(false, [&done] { done = true; });
    QCOMPARE(rig.ui.OpenQuestions(), 1);
    QVERIFY(rig.WaitPolling(2));
    // The hold is lifted so that the removal's own confirmation is answered at once and Removed
    // sees true.
    rig.ui.m_bHold = false;
    // Removing address 005 deletes its window while its question is still open.
    QVERIFY(Removed(*rig.link, QStringLiteral("005")) == true);
    QVERIFY(window.isNull());
    // Answering the orphaned question must neither call the callback nor record a choice.
    rig.ui.AnswerHeld();
    QVERIFY(!done);
    QVERIFY(rig.ui.m_aChoices.isEmpty());
    QVERIFY(rig.WaitPolling(2));
}

// Window models are created with each instrument's record and deleted when it is removed, on
// Disconnect and when the link itself is destroyed.
void tst_InstrLink::windowModelsComeAndGoWithTheInstruments()
{
    SRig rig;
    CInstrWindows& windows = rig.app.m_instrWindows;
    // Created and AboutToDelete are counted across two connections: two creations each time, one
    // deletion per removed instrument.
    QSignalSpy created(&windows, &CInstrWindows::Created);
    QSignalSpy deleting(&windows, &CInstrWindows::AboutToDelete);
    QVERIFY(rig.ConnectTwo());
    QCOMPARE(created.count(), 2);
    QCOMPARE(windows.Addresses(), QList<int>({5, 6}));
    // The link works on the application's own window list, not a copy, so both see the same
    // models.
    QCOMPARE(&rig.link->Windows(), &windows);

    QPointer<CDisplayInstr> five = windows.Find(5);
    // Removing 005 deletes only its model; 6 keeps its own and keeps being read.
    QVERIFY(Removed(*rig.link, QStringLiteral("005")) == true);
    QCOMPARE(deleting.count(), 1);
    QVERIFY(five.isNull());
    QCOMPARE(windows.Find(5), nullptr);
    QVERIFY(windows.Find(6));
    QVERIFY(rig.WaitPolling(2));

    // Disconnected returns true here, since no logging hook refuses the disconnect; afterwards
    // every model is gone.
    QVERIFY(Disconnected(*rig.link) == true);
    QCOMPARE(windows.Count(), 0);
    QCOMPARE(deleting.count(), 2);

    // A new connection's instruments get new models. The records outlive the link; the
    // models made for it do not.
    QVERIFY(rig.ConnectTwo());
    QCOMPARE(windows.Addresses(), QList<int>({5, 6}));
    QCOMPARE(created.count(), 4);
    rig.link.reset();
    QCOMPARE(windows.Count(), 0);
    QCOMPARE(rig.app.m_aInstrStatus.GetSize(), 2);
}

// Four instruments with different print types and units are brought up, each gets a window whose
// title and temperature unit follow its answers, and NetConfig.ini is written back unchanged.
void tst_InstrLink::bringUpCreatesTitledWindowsAndSavesNetConfig()
{
    SRig rig;
    for (int a : {1, 2, 7, 9}) {
        SFakeInstrument instr;
        // Addresses 1, 2 and 7 get print types 1, 2 and 3 from a % 4; 9 is forced to 5, which the
        // titles below expect as an empty title.
        instr.nPrintType = a == 9 ? 5 : a % 4;
        instr.strUser = QByteArray("User") + QByteArray::number(a);
        instr.strSerial = QByteArray::number(1000 + a);
        // Address 2 answers the degree byte with F, 7 answers "none", 1 and 9 the degree byte with
        // C; the units list expects 0, 1, -1 and 0 in address order 1, 2, 7, 9.
        instr.strUnit = a == 2 ? "\xF8"
                                 "F"
                               : (a == 7 ? "none"
                                         : "\xF8"
                                           "C");
        rig.bus.m_mapInstruments[a] = instr;
    }
    rig.NetConfig("ADDR=001;USER=User1;SERIAL=1001\r\nADDR=002;USER=User2;SERIAL=1002\r\n"
                  "ADDR=007;USER=User7;SERIAL=1007\r\nADDR=009;USER=User9;SERIAL=1009\r\n");
    QSignalSpy created(rig.link.get(), &CInstrLink::InstrumentWindowCreated);
    QSignalSpy placed(rig.link.get(), &CInstrLink::InstrumentWindowPlaced);
    QSignalSpy rows(rig.link.get(), &CInstrLink::InstrumentRowAdded);
    rig.link->Connect();
    QVERIFY(rig.WaitPolling(4));
    QCOMPARE(created.count(), 4);
    QCOMPARE(placed.count(), 4);
    QCOMPARE(rows.count(), 4);
    // The fourth window, index 3, lies on the 50-pixel steps that placementOffsetsRunInFives
    // checks: 0 gives (0,100), so 3 gives (150,250).
    QCOMPARE(placed.at(3).at(1).toPoint(), QPoint(150, 250));

    const QStringList titles = {"MAX - User1 (addr 001)", "MIN - User2 (addr 002)",
                                "AVG - User7 (addr 007)", ""};
    const QList<int> units = {0, 1, -1, 0};
    // Records are compared in address order, and each window is looked up by its record's address.
    for (int i = 0; i < 4; ++i) {
        const CInstrStatus record = rig.app.m_aInstrStatus.GetAt(i);
        QVERIFY(rig.app.m_instrWindows.Find(record.GetAddressValue()));
        QCOMPARE(rig.app.m_instrWindows.Find(record.GetAddressValue())->GetTitle(), titles.at(i));
        QCOMPARE(int(rig.app.m_instrWindows.Find(record.GetAddressValue())->m_nTempUnit),
                 units.at(i));
        QCOMPARE(rig.app.m_instrWindows.Find(record.GetAddressValue())->m_strModel,
                 QStringLiteral("KT7300.1"));
        // "R8783" for the status word; FF9C for every register.
        QCOMPARE(record.m_wAlertStatus, std::uint16_t(0x8783));
        QCOMPARE(record.m_nAlertLevel[ALERT_D_TEMP_LOW], -3);
        QCOMPARE(record.m_nAlertLevel[ALERT_F_HUM_LOW], 100);
        QCOMPARE(
            rig.app.m_instrWindows.Find(record.GetAddressValue())->m_nAlertLevel[ALERT_E_TEMP_HIGH],
            -3);
        QVERIFY(rig.link->AddressList().IsInUse(record.GetAddressValue()));
    }
    // The address list marks an instrument's entry with "(IN USE)", while address 8, unused, stays
    // free.
    QCOMPARE(rig.link->AddressList().GetAt(7), QStringLiteral("007 (IN USE)"));
    QVERIFY(!rig.link->AddressList().IsInUse(8));
    // The check finds no difference, so the file is written back byte for byte as it was.
    QCOMPARE(ReadFile(rig.Path(NETCONFIG_INI)),
             QByteArray("ADDR=001;USER=User1;SERIAL=1001\r\nADDR=002;USER=User2;SERIAL=1002\r\n"
                        "ADDR=007;USER=User7;SERIAL=1007\r\nADDR=009;USER=User9;SERIAL=1009\r\n"));
    QCOMPARE(rig.ui.m_aQuestions.size(), 0);
    QCOMPARE(rig.ui.m_aMessages.size(), 0);
    // The wait window came with the end of the scan and went with the end of the unit pass.
    QCOMPARE(rig.ui.m_aWaitTexts.first(),
             QStringLiteral("Receiving parameters from all instrument.\r\nPlease wait..."));
    QCOMPARE(rig.ui.m_aWaitTexts.last(), QString());
}

void tst_InstrLink::silentScanKeepsTheRealTickAndTimeOut()
{
    // Two addresses that never answer: the tick runs on its 200 ms grid from Connect, each
    // PING waits its full 4 s time-out, and the tick that coincides with a time-out sends the
    // next frame at once.
    SRig rig;
    // Neither address has an instrument on the bus, so both pings go unanswered.
    rig.NetConfig("ADDR=005;USER=Boiler;SERIAL=12345678\r\nADDR=006;USER=Roof;SERIAL=1\r\n");
    rig.link->Connect();
    QVERIFY(rig.RunUntil([&] { return rig.port.WrittenData().size() == 1; }));
    // The first frame waits for the first tick, 200 ms after Connect.
    QCOMPARE(rig.clock.ElapsedMs(), 200);
    QVERIFY(rig.RunUntil([&] { return rig.port.WrittenData().size() == 2; }));
    // 4200 ms falls on the 200 ms grid, so the second ping leaves at the time-out itself, not a
    // tick later.
    QCOMPARE(rig.clock.ElapsedMs(), 200 + 4000);
    QVERIFY(rig.RunUntil([&] { return !rig.ui.m_aMessages.isEmpty(); }));
    // Two full time-outs after the first tick, 200 + 2 × 4000 = 8200 ms, the scan ends with its
    // message.
    QCOMPARE(rig.clock.ElapsedMs(), 200 + 2 * 4000);
    QCOMPARE(rig.ui.m_aMessages, QStringList({"No Instrument detected."}));
    QCOMPARE(rig.Sent(), QStringList({"05:P0", "06:P0"}));
}

// Periods for one to three instruments are 1000 ms divided by the count with the fraction dropped,
// 1000 / 3 giving 333; five instruments give 200 ms, the scan's own tick.
void tst_InstrLink::sendTickFollowsTheInstrumentCount_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("period");
    QTest::newRow("one instrument") << 1 << 1000;
    QTest::newRow("two instruments") << 2 << 500;
    QTest::newRow("three instruments") << 3 << 333;
    QTest::newRow("five instruments stay at the scan tick") << 5 << 200;
}

void tst_InstrLink::sendTickFollowsTheInstrumentCount()
{
    QFETCH(int, count);
    QFETCH(int, period);
    SRig rig;
    QByteArray netConfig;
    for (int i = 0; i < count; ++i) {
        rig.bus.m_mapInstruments[10 + i] = SFakeInstrument();
        // Addresses 10 to 14 are written as "010" to "014", the three digits the file uses.
        netConfig += "ADDR=0" + QByteArray::number(10 + i) + ";USER=Boiler;SERIAL=12345678\r\n";
    }
    rig.NetConfig(netConfig);
    rig.link->Connect();
    // Right after Connect the scan tick of 200 ms runs, whatever the count.
    QCOMPARE(rig.link->SendTickInterval(), 200);
    QVERIFY(rig.WaitPolling());
    QCOMPARE(rig.link->SendTickInterval(), period);
}

// The reply time-out is read from the baud rate in the application's connection settings at each
// call: 9600 and 2400 give 4000 ms, 1200 gives 8000 and 300 gives 16000.
void tst_InstrLink::replyTimeoutStretchesWithSlowBaudRates()
{
    SRig rig;
    const auto command = CCommand::Create(1, PING);
    for (auto [baud, timeout] : {std::pair{9600, 4000}, {2400, 4000}, {1200, 8000}, {300, 16000}}) {
        rig.app.m_connConfig.m_nComBaudRate = baud;
        QCOMPARE(rig.link->ReplyTimeoutFor(*command), timeout);
    }
}

// A setting command to a silent address is sent again up to MAX_RETRIES times, then reported in a
// box and in the trace, and reading goes on.
void tst_InstrLink::silentSettingCommandIsRetriedTenTimesThenReported()
{
    SRig rig;
    rig.bus.m_mapInstruments[5] = SFakeInstrument();
    rig.NetConfig("ADDR=005;USER=Boiler;SERIAL=12345678\r\n");
    rig.link->Connect();
    QVERIFY(rig.WaitPolling());
    // Address 3 has no instrument on the bus, so no try is ever answered.
    rig.link->AddCommand(3, SET_PRINT_TYPE);
    const QString expected =
        QStringLiteral("Instr(3) Command SET_PRINT_TYPE param  : Timeout Expired");
    QVERIFY(rig.RunUntil([&] { return rig.ui.m_aMessages.contains(expected); }));
    // The first send plus MAX_RETRIES retries, each seen as one "03:W2" frame.
    QCOMPARE(rig.CountSent(QStringLiteral("03:W2")), MAX_RETRIES + 1);
    // The trace line carries the same text as the box after "Timeout:  ".
    QVERIFY(ReadFile(rig.Path(TRACE_FILE)).contains(" Timeout:  " + expected.toLatin1() + "\r\n"));
    // The reading cycle goes on afterwards.
    QVERIFY(rig.WaitPolling());
}

// When reading times out for good the instrument goes offline with one warning and a changed
// title, and its next answered reading brings it back, starting again with DA before S2.
void tst_InstrLink::finalReadTimeoutTakesInstrumentOfflineAndReadingBringsItBack()
{
    SRig rig;
    rig.bus.m_mapInstruments[5] = SFakeInstrument();
    rig.NetConfig("ADDR=005;USER=Boiler;SERIAL=12345678\r\n");
    QSignalSpy warnings(rig.link.get(), &CInstrLink::OfflineWarning);
    rig.link->Connect();
    QVERIFY(rig.WaitPolling());
    CDisplayInstr* window =
        rig.app.m_instrWindows.Find(rig.app.m_aInstrStatus.GetAt(0).GetAddressValue());
    QCOMPARE(window->GetTitle(), QStringLiteral("Instr. Boiler (addr 005)"));
    QVERIFY(window->IsSetupEnabled());

    // From here the instrument stays silent, so every READ_CH times out.
    rig.bus.m_mapInstruments[5].bSilent = true;
    // Up to an hour of simulated time is allowed for the retries to run out.
    QVERIFY(rig.RunUntil([&] { return !rig.app.m_aInstrStatus.GetAt(0).m_bOnline; }));
    QCOMPARE(warnings.count(), 1);
    QCOMPARE(warnings.at(0).at(0).toString(),
             QStringLiteral("WARNING:\nInstrument Boiler (addr: 005) is offline."));
    QCOMPARE(window->GetTitle(), QStringLiteral("OFFLINE - Instr. Boiler (addr 005)"));
    QVERIFY(!window->IsSetupEnabled());
    // An offline window shows "---" in place of the temperature.
    QCOMPARE(window->m_strTemp, QStringLiteral("---"));
    // READ_CH time-outs never show a box.
    QCOMPARE(rig.ui.m_aMessages.size(), 0);

    // Cleared so that the search below sees only frames sent after the instrument answers again.
    rig.port.ClearWritten();
    rig.bus.m_mapInstruments[5].bSilent = false;
    QVERIFY(rig.WaitPolling());
    QVERIFY(rig.app.m_aInstrStatus.GetAt(0).m_bOnline);
    QCOMPARE(window->GetTitle(), QStringLiteral("Instr. Boiler (addr 005)"));
    QVERIFY(window->IsSetupEnabled());
    // Waits until 05:DA has been sent and is not the last frame yet, so the frame after it can be
    // checked.
    QVERIFY(rig.RunUntil([&] {
        return rig.Sent().indexOf(QStringLiteral("05:DA")) >= 0 &&
               rig.Sent().indexOf(QStringLiteral("05:DA")) < rig.Sent().size() - 1;
    }));
    const QStringList sent = rig.Sent();
    QCOMPARE(sent.at(sent.indexOf(QStringLiteral("05:DA")) + 1), QStringLiteral("05:S2"));
    // Coming back online sends no second warning.
    QCOMPARE(warnings.count(), 1);
}

// A good reading is forwarded as raw text, split at each '$' into eight fields on the window, and
// shown as the window's temperature.
void tst_InstrLink::readingIsForwardedSplitAndStored()
{
    SRig rig;
    rig.bus.m_mapInstruments[5] = SFakeInstrument();
    rig.NetConfig("ADDR=005;USER=Boiler;SERIAL=12345678\r\n");
    QSignalSpy forwarded(rig.link.get(), &CInstrLink::ReadingReceived);
    rig.link->Connect();
    QVERIFY(rig.WaitPolling());
    QVERIFY(forwarded.count() >= 1);
    QCOMPARE(forwarded.at(0).at(0).toInt(), 0);
    // The raw answer is passed on whole: five values and three empty fields after the last ones.
    QCOMPARE(forwarded.at(0).at(1).toString(), QStringLiteral("12.3$45.6$7.8$1013$0.5$$$$"));
    CDisplayInstr* window =
        rig.app.m_instrWindows.Find(rig.app.m_aInstrStatus.GetAt(0).GetAddressValue());
    const std::array<QString, 8> fields = {"12.3", "45.6", "7.8", "1013", "0.5", "", "", ""};
    QCOMPARE(window->m_strField, fields);
    // The temperature text begins with the first field, "12.3".
    QCOMPARE(window->m_strTemp, QStringLiteral("12.3  C"));
}

// Replies of '?' or '#' are handled per command kind: a reading answered '?' passes quietly, other
// commands and '#' are reported once with the command and parameter.
void tst_InstrLink::questionAndHashRepliesPerKind_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("message");
    QTest::newRow("? to a reading moves on silently")
        << QByteArray("S2") << QByteArray("?") << QString();
    QTest::newRow("? to the model is reported")
        << QByteArray("G0") << QByteArray("?")
        << QStringLiteral(
               "WARNING Instrument005: Command not recognized.\n\n(Command = 1 ,param = )");
    // An answer of "?x" still counts as a refusal, and the message names the alert letter E of the
    // RE body.
    QTest::newRow("? to an alert level shows its letter")
        << QByteArray("RE") << QByteArray("?x")
        << QStringLiteral(
               "WARNING Instrument005: Command not recognized.\n\n(Command = 15 ,param = E)");
    QTest::newRow("# to a reading is reported")
        << QByteArray("S2") << QByteArray("#")
        << QStringLiteral("WARNING : WRONG INSTR STATUS Received.\n\n(Command = 5 ,param = 0)"
                          "\n\nInstrument: Boiler (addr: 005)");
    QTest::newRow("# to the user code")
        << QByteArray("G2") << QByteArray("#E")
        << QStringLiteral("WARNING : WRONG INSTR STATUS Received.\n\n(Command = 3 ,param = )"
                          "\n\nInstrument: Boiler (addr: 005)");
}

// The override replaces the instrument's answer to one body after bring-up, so the bring-up itself
// runs normally.
void tst_InstrLink::questionAndHashRepliesPerKind()
{
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, answer);
    QFETCH(QString, message);
    SRig rig;
    SFakeInstrument instr;
    rig.NetConfig("ADDR=005;USER=Boiler;SERIAL=12345678\r\n");
    rig.bus.m_mapInstruments[5] = instr;
    rig.link->Connect();
    QVERIFY(rig.WaitPolling());
    // Set only after the first reading, so the override affects only the frames that follow.
    rig.bus.m_mapInstruments[5].mapOverride[body] = answer;
    rig.port.ClearWritten();
    // Bodies other than S2 are only sent by a parameter read, whose sequence includes G0, G2 and
    // RE, as parameterReadOpensSetupDialog lists.
    if (body != "S2")
        rig.link->StartParameterRead(5);
    // The command is answered once, dropped, and the link goes on to the next one.
    QVERIFY(rig.RunUntil([&] { return rig.Sent().count(QStringLiteral("05:S2")) >= 3; }));
    if (message.isEmpty()) {
        QCOMPARE(rig.ui.m_aMessages.size(), 0);
    } else {
        QCOMPARE(rig.ui.m_aMessages.first(), message);
        // The box is shown without an icon.
        QCOMPARE(rig.ui.m_aIcons.first(), MsgIcon::None);
    }
    if (body != "S2")
        QCOMPARE(rig.Sent().count(QString::fromLatin1("05:" + body)), 1);
}

// A mode query refused every time is sent MAX_MODE_QUERIES times and then dropped silently, with
// its failure count back at 0.
void tst_InstrLink::modeQueryRefusedFiveTimesIsDropped()
{
    SRig rig;
    SFakeInstrument instr;
    // G8 is refused with '?' on every ask, through bring-up and after it.
    instr.mapOverride["G8"] = "?";
    rig.bus.m_mapInstruments[5] = instr;
    rig.NetConfig("ADDR=005;USER=Boiler;SERIAL=12345678\r\n");
    rig.link->Connect();
    QVERIFY(rig.WaitPolling());
    QCOMPARE(rig.CountSent(QStringLiteral("05:G8")), MAX_MODE_QUERIES);
    QCOMPARE(rig.app.m_aInstrStatus.GetAt(0).m_nModeQueryFailures, 0);
    QCOMPARE(rig.ui.m_aMessages.size(), 0);
}

// Each row spoils two reading answers; overflow says whether the spoilt answer is long enough to
// be reported as a full buffer.
void tst_InstrLink::whatIsNotAReadingIsRetriedNeverShown_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("overflow");
    // Cut at 255 characters, the tail would read as a reading of its own with the pressure as
    // humidity.
    QTest::newRow("300 characters")
        << QByteArray(272, ' ') + "21.0$1013.2$7.8$1.2$3.4$1013.2$9.9$$" << true;
    // 255 characters ending in a bare CR count as an overflow too.
    QTest::newRow("255 characters and CR") << QByteArray(255, 'x') << true;
    QTest::newRow("garbled") << QByteArray("\\x81\\x02q\\xFE") << false;
    QTest::newRow("garbage in front of the first field")
        << QByteArray("\\x05!k21.0$45.6$7.8$1013$0.5$$$$") << false;
    // Three fields or nine fields both fail the eight-field shape of a reading.
    QTest::newRow("fewer than eight fields") << QByteArray("21.0$33.3$4.4") << false;
    QTest::newRow("more than eight fields") << QByteArray("1$2$3$4$5$6$7$8$9$") << false;
}

// Spoilt reading answers are traced as bad replies and retried, never decoded, and the instrument
// stays online; only overflowing ones raise a box, one per spoilt answer.
void tst_InstrLink::whatIsNotAReadingIsRetriedNeverShown()
{
    QFETCH(QByteArray, answer);
    QFETCH(bool, overflow);
    SRig rig;
    rig.bus.m_mapInstruments[5] = SFakeInstrument();
    rig.NetConfig("ADDR=005;USER=Boiler;SERIAL=12345678\r\n");
    rig.link->Connect();
    QVERIFY(rig.WaitPolling());
    QSignalSpy decoded(rig.link.get(), &CInstrLink::ReadingDecoded);
    int spoilt = 0;
    // The next two readings are spoilt; the answers after them are good again.
    rig.port.m_fnResponder = [&](const QByteArray& frame) {
        if (frame.mid(4, 2) == "S2" && spoilt < 2) {
            ++spoilt;
            // An answer ending in 'x' gets a bare CR, all others CR LF, so the 255-character row
            // reaches the link without a full line end.
            return answer + (answer.endsWith('x') ? "\r" : "\r\n");
        }
        return rig.bus.Answer(frame);
    };
    QVERIFY(rig.WaitPolling(3));
    QCOMPARE(spoilt, 2);
    // Every decoded reading carries the good 45.6 from the bus, so nothing from the spoilt answers
    // was ever decoded.
    for (const QList<QVariant>& reading : decoded)
        QCOMPARE(reading.at(1).toStringList().at(1), QStringLiteral("45.6"));
    CDisplayInstr* window =
        rig.app.m_instrWindows.Find(rig.app.m_aInstrStatus.GetAt(0).GetAddressValue());
    // The window still shows the last good first field.
    QCOMPARE(window->m_strField[0], QStringLiteral("12.3"));
    QVERIFY(rig.app.m_aInstrStatus.GetAt(0).m_bOnline);
    // Each spoilt answer is an episode of its own, told with the instrument it concerns.
    const QString full =
        QStringLiteral("ERROR: Serial buffer full.\n\nInstrument: Boiler (addr: 005)");
    const QStringList expected = overflow ? QStringList{full, full} : QStringList();
    QCOMPARE(rig.ui.m_aMessages, expected);
    const QByteArray trace = ReadFile(rig.Path(TRACE_FILE));
    // Both spoilt answers are traced as bad replies to READ_CH with parameter 0.
    QCOMPARE(trace.count(" Bad reply: Instr(5) Command READ_CH param 0 : "), 2);
    // The tail of the long row never appears in the trace as a response.
    QVERIFY(!trace.contains("Response:  21.0$1013.2"));
}

// A long flood without a line end is reported once, its dropped byte count is traced, and a later
// flood after a line end counts as a new episode.
void tst_InstrLink::floodWithoutLineEndIsOneEpisode()
{
    SRig rig;
    rig.bus.m_mapInstruments[5] = SFakeInstrument();
    rig.NetConfig("ADDR=005;USER=Boiler;SERIAL=12345678\r\n");
    rig.link->Connect();
    QVERIFY(rig.WaitPolling());
    // 2 MiB without a line end, as a babbling device sends it, in the port's chunks, with
    // the event loop turning between them; the link keeps asking meanwhile.
    rig.bus.m_mapInstruments[5].bSilent = true;
    // Once two more frames went out, no answer of the busy bus is on its way any more.
    const int written = rig.port.WrittenData().size();
    // Waiting for two more frames leaves no genuine answer of the silenced bus still on its way.
    QVERIFY(rig.RunUntil([&] { return rig.port.WrittenData().size() >= written + 2; }));
    const QByteArray chunk(4096, 'x');
    // 2 MiB in 4096-byte chunks is 512 feeds, with the event loop run after each.
    for (int sent = 0; sent < 2 * 1024 * 1024; sent += chunk.size()) {
        rig.port.FeedReceived(chunk);
        QCoreApplication::processEvents();
    }
    QVERIFY(rig.RunUntil([&] { return rig.ui.m_aMessages.size() >= 1; }));
    // The whole flood gives exactly one box, without an icon.
    QCOMPARE(rig.ui.m_aMessages,
             QStringList{"ERROR: Serial buffer full.\n\nInstrument: Boiler (addr: 005)"});
    QCOMPARE(rig.ui.m_aIcons.at(0), MsgIcon::None);
    // The episode ends with the next line; the trace tells how much was dropped.
    rig.bus.m_mapInstruments[5].bSilent = false;
    // Two readings after the bus answers again bring a line end, which closes the episode.
    QVERIFY(rig.WaitPolling(2));
    QCOMPARE(rig.ui.m_aMessages.size(), 1);
    const QByteArray trace = ReadFile(rig.Path(TRACE_FILE));
    QCOMPARE(trace.count("ERROR: Serial buffer full."), 1);
    // The trace names the number of bytes dropped without a line end.
    QVERIFY(QRegularExpression(QStringLiteral("Serial buffer full: \\d+ bytes without a line end "
                                              "dropped\r\n"))
                .match(QString::fromLatin1(trace))
                .hasMatch());
    // A second flood is a second episode.
    for (int i = 0; i < 4; ++i)
        rig.port.FeedReceived(chunk);
    // Four more chunks, 16 KiB, give a second box, since a line end came in between.
    QVERIFY(rig.RunUntil([&] { return rig.ui.m_aMessages.size() == 2; }));
    QCOMPARE(rig.ui.m_aMessages.size(), 2);
}

// NUL bytes are removed from a reply before it is used, their count is traced as a bad response,
// and the cleaned text is handled as usual without any box.
void tst_InstrLink::nulBytesAreDroppedAndTheReplyNotedBad()
{
    SRig rig;
    rig.bus.m_mapInstruments[5] = SFakeInstrument();
    rig.NetConfig("ADDR=005;USER=Boiler;SERIAL=12345678\r\n");
    rig.link->Connect();
    QVERIFY(rig.WaitPolling());
    // A model reply of ten bytes whose last one is NUL; the record keeps the model without the
    // leading M, as the comparison below shows.
    rig.bus.m_mapInstruments[5].mapOverride["G0"] = QByteArray("MKT7300.2\0", 10);
    rig.link->AddCommand(5, GET_INSTR_MODEL);
    QVERIFY(rig.RunUntil(
        [&] { return rig.app.m_aInstrStatus.GetAt(0).m_strModel == QStringLiteral("KT7300.2"); }));
    QCOMPARE(rig.app.m_aInstrStatus.GetAt(0).m_strModel, QStringLiteral("KT7300.2"));
    QVERIFY(ModelHasSpeed(rig.app.m_aInstrStatus.GetAt(0).m_strModel));
    QByteArray reading("_12.3$_45.6$7.8$1013$0.5$$$$");
    // Two underscores become NUL bytes, so this reading traces "2 NUL byte(s) dropped" while the
    // model reply traced 1.
    reading.replace('_', '\0');
    rig.bus.m_mapInstruments[5].mapOverride["S2"] = reading;
    QSignalSpy decoded(rig.link.get(), &CInstrLink::ReadingDecoded);
    // The spy counts only readings from the NUL-laden answer, since it was made after the
    // override.
    QVERIFY(rig.RunUntil([&] { return decoded.count() >= 2; }));
    const QStringList fields = decoded.last().at(1).toStringList();
    QCOMPARE(fields.mid(0, 3), QStringList({"12.3", "45.6", "7.8"}));
    const QByteArray trace = ReadFile(rig.Path(TRACE_FILE));
    QVERIFY(trace.contains("Response:  MKT7300.2\r\n"));
    QVERIFY(trace.contains("Bad response: 1 NUL byte(s) dropped\r\n"));
    QVERIFY(trace.contains("Bad response: 2 NUL byte(s) dropped\r\n"));
    // No NUL byte reaches the trace file.
    QVERIFY(!trace.contains('\0'));
    QCOMPARE(rig.ui.m_aMessages.size(), 0);
}

// A reply that begins with an empty line is still read as its model, while a reply of only spaces
// and a tab is taken as an empty message and warned about.
void tst_InstrLink::bareLineEndsAreSkippedButBlankLinesAreEmptyMessages()
{
    SRig rig;
    rig.bus.m_mapInstruments[5] = SFakeInstrument();
    rig.NetConfig("ADDR=005;USER=Boiler;SERIAL=12345678\r\n");
    rig.link->Connect();
    QVERIFY(rig.WaitPolling());
    // The leading CR LF is skipped and the model text ending in a bare CR is still taken.
    rig.bus.m_mapInstruments[5].mapOverride["G0"] = "\r\nMKT7300.2\r";
    rig.link->AddCommand(5, GET_INSTR_MODEL);
    QVERIFY(rig.RunUntil(
        [&] { return rig.app.m_aInstrStatus.GetAt(0).m_strModel == QStringLiteral("KT7300.2"); }));
    QCOMPARE(rig.ui.m_aMessages.size(), 0);

    // Spaces and a tab alone make a blank line, which is reported as an empty message of this
    // instrument.
    rig.bus.m_mapInstruments[5].mapOverride["G0"] = "   \t";
    rig.link->AddCommand(5, GET_INSTR_MODEL);
    QVERIFY(rig.RunUntil([&] {
        return rig.ui.m_aMessages.contains(
            QStringLiteral("WARNING: Empty message received\n\nInstrument: Boiler (addr: 005)"));
    }));
}

void tst_InstrLink::networkCheckAsksForMissingInstrument_data()
{
    QTest::addColumn<bool>("answer");
    QTest::newRow("Yes saves what was found") << true;
    QTest::newRow("No keeps the file") << false;
}

// An instrument in NetConfig.ini that does not answer leads to one question; Yes rewrites the file
// with only what was found, No keeps the file as it was.
void tst_InstrLink::networkCheckAsksForMissingInstrument()
{
    QFETCH(bool, answer);
    SRig rig;
    const QByteArray original =
        "ADDR=005;USER=Boiler;SERIAL=12345678\r\nADDR=012;USER=Roof;SERIAL=87654321\r\n";
    rig.NetConfig(original);
    rig.bus.m_mapInstruments[5] = SFakeInstrument();
    // m_bAnswer is the answer the rig's user interface gives to every question.
    rig.ui.m_bAnswer = answer;
    rig.link->Connect();
    QVERIFY(rig.WaitPolling());
    QCOMPARE(rig.ui.m_aQuestions.size(), 1);
    QCOMPARE(rig.ui.m_aQuestions.at(0),
             QStringLiteral("WARNING: different net configuration detected.\nInstrument:\n"
                            "ADDR=012;USER=Roof;SERIAL=87654321\nnot found.\nDo you want save new "
                            "configuration?"));
    // The question is shown with the question icon.
    QCOMPARE(rig.ui.m_aQuestionIcons.at(0), MsgIcon::Question);
    QCOMPARE(ReadFile(rig.Path(NETCONFIG_INI)),
             answer ? QByteArray("ADDR=005;USER=Boiler;SERIAL=12345678\r\n") : original);
}

// Adding refuses an address in use, adds a new one with its window and its line in NetConfig.ini,
// and removing asks first, deletes the window, the record and the line, and leaves the other
// instrument being read.
void tst_InstrLink::addAndRemoveInstrument()
{
    SRig rig;
    rig.bus.m_mapInstruments[5] = SFakeInstrument();
    rig.NetConfig("ADDR=005;USER=Boiler;SERIAL=12345678\r\n");
    rig.link->Connect();
    QVERIFY(rig.WaitPolling());

    // An address in use is refused with the warning.
    QVERIFY(!rig.link->AddInstrument(5));
    QCOMPARE(rig.ui.m_aMessages.last(),
             QStringLiteral("WARNING: Address is already in used.Please select another address."));

    SFakeInstrument roof;
    roof.strUser = "Roof";
    roof.strSerial = "87654321";
    rig.bus.m_mapInstruments[12] = roof;
    QSignalSpy placed(rig.link.get(), &CInstrLink::InstrumentWindowPlaced);
    // An accepted add switches the link to AddingInstrument until the new instrument is up.
    QVERIFY(rig.link->AddInstrument(12));
    QCOMPARE(rig.link->GetPhase(), LinkPhase::AddingInstrument);
    QVERIFY(rig.RunUntil([&] { return placed.count() == 1; }));
    // The new window goes to the place WindowPlacement(0) gives.
    QCOMPARE(placed.at(0).at(1).toPoint(), QPoint(0, 100));
    // The added instrument is new to the file, so it is told as found and its line is appended.
    QCOMPARE(rig.ui.m_aMessages.last(),
             QStringLiteral("WARNING: different net configuration detected.\nNew Instrument:\n"
                            "ADDR=012;USER=Roof;SERIAL=87654321\nfound."));
    QCOMPARE(ReadFile(rig.Path(NETCONFIG_INI)),
             QByteArray(
                 "ADDR=005;USER=Boiler;SERIAL=12345678\r\nADDR=012;USER=Roof;SERIAL=87654321\r\n"));
    QVERIFY(rig.link->AddressList().IsInUse(12));
    // Both are read in turn afterwards.
    rig.port.ClearWritten();
    // Four readings after clearing, with 12 among them, show both instruments are read in turn.
    QVERIFY(rig.WaitPolling(4));
    QVERIFY(rig.Sent().contains(QStringLiteral("0C:S2")));

    // Removing asks first; No keeps everything.
    rig.ui.m_bAnswer = false;
    // With No, the removal is refused and both records stay.
    QVERIFY(Removed(*rig.link, QStringLiteral("005"), QStringLiteral("Boiler"),
                    QStringLiteral("12345678")) == false);
    QCOMPARE(rig.app.m_aInstrStatus.GetSize(), 2);
    rig.ui.m_bAnswer = true;
    QSignalSpy removedRows(rig.link.get(), &CInstrLink::InstrumentRowRemoved);
    QPointer<CDisplayInstr> window =
        rig.app.m_instrWindows.Find(rig.app.m_aInstrStatus.GetAt(0).GetAddressValue());
    QVERIFY(Removed(*rig.link, QStringLiteral("005"), QStringLiteral("Boiler"),
                    QStringLiteral("12345678")) == true);
    QCOMPARE(rig.ui.m_aQuestions.last(),
             QStringLiteral("Confirm removing instrument\n\nAddr: 005\nUser Code: Boiler\n"
                            "Serial.Num:12345678"));
    QVERIFY(window.isNull());
    QCOMPARE(rig.app.m_aInstrStatus.GetSize(), 1);
    QCOMPARE(rig.app.m_aInstrStatus.GetAt(0).m_strAddress, QStringLiteral("012"));
    QCOMPARE(removedRows.count(), 1);
    // The freed address loses its "(IN USE)" mark in the address list.
    QCOMPARE(rig.link->AddressList().GetAt(5), QStringLiteral("005"));
    QCOMPARE(ReadFile(rig.Path(NETCONFIG_INI)),
             QByteArray("ADDR=012;USER=Roof;SERIAL=87654321\r\n"));
    // The temporary file used while rewriting NetConfig.ini is gone afterwards.
    QVERIFY(!QFile::exists(rig.Path(NETCONFIG_TMP)));
    // The remaining instrument keeps being read.
    rig.port.ClearWritten();
    QVERIFY(rig.WaitPolling(2));
}

// An empty address is refused with one message and no question, even without a connection, and the
// file is left alone.
void tst_InstrLink::removeWithNothingSelectedIsRefused()
{
    SRig rig;
    rig.NetConfig("ADDR=005;USER=Boiler;SERIAL=12345678\r\n");
    QVERIFY(Removed(*rig.link, QString()) == false);
    QCOMPARE(rig.ui.m_aQuestions.size(), 0);
    QCOMPARE(rig.ui.m_aMessages.size(), 1);
    QCOMPARE(ReadFile(rig.Path(NETCONFIG_INI)),
             QByteArray("ADDR=005;USER=Boiler;SERIAL=12345678\r\n"));
}

// Each trace line is a timestamp and text ending in one CR LF, a new connection overwrites the old
// trace, and a send line is followed by its frame's own line end.
void tst_InstrLink::traceHasItsLineFormatsWithCrLfEnds()
{
    SRig rig;
    // Trace text of an earlier run, which Connect must overwrite.
    WriteFile(rig.Path(TRACE_FILE), "old trace of an earlier run\r\n");
    rig.NetConfig("ADDR=005;USER=Boiler;SERIAL=12345678\r\nADDR=006;USER=Gone;SERIAL=1\r\n");
    rig.bus.m_mapInstruments[5] = SFakeInstrument();
    rig.link->Connect();
    QVERIFY(rig.WaitPolling());
    const QByteArray trace = ReadFile(rig.Path(TRACE_FILE));
    QVERIFY(!trace.contains("old trace"));
    // Split at LF, so every line keeps its CR at the end.
    const QList<QByteArray> lines = trace.split('\n');
    // Every line end is exactly one CR LF; the send line carries the frame's own CR LF and
    // then the two empty arguments.
    QVERIFY(trace.endsWith("\r\n"));
    QVERIFY(!trace.contains("\r\r"));
    // The stamp "YYYY/MM/DD hh:mm:ss" is 19 characters and a space follows, so mid(20) leaves the
    // text of the line.
    const QRegularExpression stamp(QStringLiteral("^\\d{4}/\\d{2}/\\d{2} \\d{2}:\\d{2}:\\d{2} "));
    QVERIFY(stamp.match(QString::fromLatin1(lines.at(0))).hasMatch());
    QCOMPARE(lines.at(0).mid(20), QByteArray("start connection\r"));
    QCOMPARE(lines.at(1).mid(20), QByteArray("NetConfig.ini found\r"));
    // The raw frame to address 5 is A05ZP0, the one Sent shows as "05:P0".
    QCOMPARE(lines.at(2).mid(20), QByteArray("Send command:  A05ZP0\r"));
    QCOMPARE(lines.at(3), QByteArray("  \r"));
    QCOMPARE(lines.at(4).mid(20), QByteArray("Response:  P\r"));
    QCOMPARE(lines.at(5).mid(20), QByteArray("Send command:  A06ZP0\r"));
    // Address 6 has no instrument, so its ping is followed by a time-out line; the line before it
    // holds the send line's empty arguments.
    QCOMPARE(lines.at(7).mid(20), QByteArray("Timeout:  \r"));
}

// Once the next line would push the trace over its limit, the file becomes the single old file and
// a new trace starts, holding whole lines only.
void tst_InstrLink::traceIsRotatedKeepingOneOldFile()
{
    QTemporaryDir dir;
    CLinkTrace trace(dir.filePath(QLatin1String(TRACE_FILE)));
    QCOMPARE(trace.OldPath(), dir.filePath(QStringLiteral("debug.1.txt")));
    QCOMPARE(TRACE_ROTATE_BYTES, 10 * 1024 * 1024);
    // "start connection" takes 38 bytes, each response line here 41: rotate past 100.
    trace.SetRotateBytesForTests(100);
    trace.Start();
    trace.Response("reading1");
    trace.Response("reading2"); // would make 120: rotated first
    // Start takes 38 bytes and a response 41, so 38 + 41 = 79 bytes moved to the old file before
    // reading2 was written.
    QCOMPARE(ReadFile(trace.OldPath()).size(), 79);
    QVERIFY(ReadFile(trace.OldPath()).endsWith("Response:  reading1\r\n"));
    // mid(19) skips the 19-character stamp: 19 + 22 bytes of " Response:  reading2\r\n" make the
    // 41 of each response line.
    QCOMPARE(ReadFile(trace.Path()).mid(19), QByteArray(" Response:  reading2\r\n"));
    // reading3 makes 82 bytes and fits; reading4 would make 123, so it rotates; reading5 fits
    // again; reading6 rotates once more.
    for (int i = 3; i <= 6; ++i)
        trace.Response("reading" + QByteArray::number(i));
    // One old file only, of whole lines.
    const QByteArray old = ReadFile(trace.OldPath());
    // After the last rotation the old file holds reading4 and reading5, 2 × 41 = 82 bytes, and the
    // earlier old file is gone.
    QCOMPARE(old.size(), 82);
    QVERIFY(old.contains("reading4\r\n") && old.endsWith("reading5\r\n"));
    QCOMPARE(ReadFile(trace.Path()).mid(19), QByteArray(" Response:  reading6\r\n"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 2);
}

// Each kind of open failure gives its reason and, except for Other, a hint on what to do.
void tst_InstrLink::portThatDoesNotOpenIsReported_data()
{
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("hint");
    QTest::newRow("missing device")
        << int(PortOpenError::NotFound) << "No such file or directory"
        << "Check that the adapter is plugged in and that \"COM3=\" in Stratovue.ini names its "
           "device (for example COM3=/dev/ttyUSB0).";
    QTest::newRow("no permission") << int(PortOpenError::NoPermission) << "Permission denied"
                                   << "Your user may not use this device. Add it to the group "
                                      "\"dialout\" (sudo usermod -aG dialout $USER), then log "
                                      "out and in again.";
    QTest::newRow("busy") << int(PortOpenError::Busy) << "Device or resource busy"
                          << "Another program is using the device (a terminal program, a modem "
                             "manager or another Stratovue). Close it and connect again.";
    QTest::newRow("bad baud rate")
        << int(PortOpenError::BadBaudRate) << "unsupported baud rate 9600"
        << "The baud rate 9600 is not one the line can take: choose 300 to 9600 baud in "
           "Connection Setup.";
    QTest::newRow("other") << int(PortOpenError::Other) << "Input/output error" << QString();
}

// A port that will not open is reported at once in one error box naming the port, its device and
// the reason, and the link stays idle in Scanning.
void tst_InstrLink::portThatDoesNotOpenIsReported()
{
    QFETCH(int, error);
    QFETCH(QString, reason);
    QFETCH(QString, hint);
    SRig rig;
    // Port 3 is mapped to a device path so that the message names both COM3 and the path.
    rig.app.m_connConfig.m_nComPort = 3;
    rig.app.m_settings.m_mapComDevices.insert(3, QStringLiteral("/dev/ttyUSB7"));
    // The port refuses to open with the row's error kind and reason text.
    rig.port.m_bRefuseOpen = true;
    rig.port.m_eRefusal = PortOpenError(error);
    rig.port.m_strRefusal = reason;
    QSignalSpy visible(rig.link.get(), &CInstrLink::ConnectingWindowVisible);
    rig.link->Connect();
    // The box is already there when Connect returns, before any clock time passes.
    QCOMPARE(rig.ui.m_aMessages.size(), 1);
    QString expected = "ERROR: Unable to open COM3.\n\nDevice: /dev/ttyUSB7\nReason: " + reason;
    if (!hint.isEmpty())
        expected += "\n\n" + hint;
    QCOMPARE(rig.ui.m_aMessages.at(0), expected);
    QCOMPARE(rig.ui.m_aIcons.at(0), MsgIcon::Error);
    // The connecting window is hidden again.
    QCOMPARE(visible.last().at(0).toBool(), false);
    QCOMPARE(rig.link->GetPhase(), LinkPhase::Scanning);
    QVERIFY(!rig.link->IsSendTimerActive());
    // No device is recorded as opened.
    QCOMPARE(rig.port.m_strOpenedDevice, QString());
}

// A port error during reading is reported once, even when it repeats: one PortLost signal and one
// error box, every instrument offline, and the send timer stopped.
void tst_InstrLink::vanishingPortTakesInstrumentsOfflineWithOneMessage()
{
    SRig rig;
    QVERIFY(rig.ConnectTwo());
    QSignalSpy lost(rig.link.get(), &CInstrLink::PortLost);
    rig.port.InjectError(QStringLiteral("Input/output error"));
    // The second error of the same failure adds neither a signal nor a box.
    rig.port.InjectError(QStringLiteral("Input/output error"));
    QCOMPARE(lost.count(), 1);
    QCOMPARE(rig.ui.m_aMessages.size(), 1);
    QCOMPARE(rig.ui.m_aIcons.at(0), MsgIcon::Error);
    // The default port COM1 is named in the box.
    QVERIFY(rig.ui.m_aMessages.at(0).contains(QStringLiteral("COM1")));
    QVERIFY(!rig.link->IsConnected());
    QVERIFY(!rig.link->IsSendTimerActive());
    for (int i = 0; i < 2; ++i) {
        QVERIFY(!rig.app.m_aInstrStatus.GetAt(i).m_bOnline);
        QVERIFY(rig.app.m_instrWindows.Find(rig.app.m_aInstrStatus.GetAt(i).GetAddressValue())
                    ->GetTitle()
                    .startsWith("OFFLINE - "));
    }
    const int written = rig.port.WrittenData().size();
    // A further tick sends nothing, since the timer is stopped.
    rig.clock.Advance(200);
    QCOMPARE(rig.port.WrittenData().size(), written);
}

// A setup request from a window starts a parameter read at the scan tick under a wait text, reads
// every parameter in a fixed order, then asks for the setup dialog and goes back to the reading
// tick.
void tst_InstrLink::parameterReadOpensSetupDialog()
{
    SRig rig;
    SFakeInstrument instr;
    instr.strModel = "KT7300.3";
    rig.bus.m_mapInstruments[5] = instr;
    rig.NetConfig("ADDR=005;USER=Boiler;SERIAL=12345678\r\n");
    rig.link->Connect();
    QVERIFY(rig.WaitPolling());
    QSignalSpy dialog(rig.link.get(), &CInstrLink::SetupDialogRequested);
    rig.port.ClearWritten();
    // The window's SetupRequested signal, emitted as the window itself would, starts the read for
    // address 5.
    Q_EMIT rig.app.m_instrWindows.Find(rig.app.m_aInstrStatus.GetAt(0).GetAddressValue())
        ->SetupRequested(5);
    QCOMPARE(rig.link->GetPhase(), LinkPhase::ReadingParameters);
    // During the parameter read the tick falls back to 200 ms.
    QCOMPARE(rig.link->SendTickInterval(), 200);
    QCOMPARE(rig.ui.m_aWaitTexts.last(),
             QStringLiteral("Receiving parametr from instrument.\r\nPlease wait..."));
    QVERIFY(rig.RunUntil([&] { return dialog.count() == 1; }));
    QCOMPARE(dialog.at(0).at(0).toInt(), 5);
    QCOMPARE(dialog.at(0).at(1).toString(), QStringLiteral("Instrument setup (Boiler)"));
    QStringList sent = rig.Sent();
    // Readings between the parameter frames are removed, so only the parameter sequence from FA to
    // FC is compared.
    sent.removeAll(QStringLiteral("05:S2"));
    QCOMPARE(sent, QStringList({"05:FA", "05:G0", "05:G1", "05:G2", "05:R2", "05:G8", "05:RA",
                                "05:RC", "05:RR", "05:RD", "05:RE", "05:RF", "05:RG", "05:RH",
                                "05:RI", "05:RQ", "05:FC"}));
    const CInstrStatus record = rig.app.m_aInstrStatus.GetAt(0);
    QCOMPARE(record.m_strDateTime, QStringLiteral("2019/07/22 14:30:05"));
    QCOMPARE(record.m_strCalDate, QStringLiteral("2019/07/22 14:30:05"));
    QCOMPARE(record.m_nPrintInterval, 3);
    QCOMPARE(int(record.m_nTempUnit), 3);
    // After the read the tick is back at 1000 ms, the period for one instrument.
    QCOMPARE(rig.link->SendTickInterval(), 1000);
    QCOMPARE(rig.ui.m_aWaitTexts.last(), QString());
}

// Disconnect stops everything, the port, the queue, the records and the windows, unless the
// logging hook refuses; mode CONN_MODEM only restarts the trace.
void tst_InstrLink::disconnectEmptiesEverything()
{
    SRig rig;
    rig.bus.m_mapInstruments[5] = SFakeInstrument();
    rig.NetConfig("ADDR=005;USER=Boiler;SERIAL=12345678\r\n");
    QSignalSpy status(rig.link.get(), &CInstrLink::ConnectionStatusChanged);
    bool loggerAsked = false;
    SLinkHooks hooks;
    // The hook is handed a callback; answering false means logging did not stop, which cancels the
    // disconnect.
    hooks.fnStopLogging = [&loggerAsked](CYesNoAnswer stopped) {
        loggerAsked = true;
        stopped(false);
    };
    rig.link->SetHooks(hooks);
    rig.link->Connect();
    QVERIFY(rig.WaitPolling());
    QCOMPARE(status.at(0).at(0).toString(),
             QStringLiteral("Connected to COM1 9600 8,N,1 (/dev/ttyS0)"));
    // The status pane turns green on connection and yellow on disconnect.
    QCOMPARE(status.at(0).at(1).value<std::uint32_t>(), PANE_GREEN);
    // The logger refusing to stop cancels the disconnect.
    QVERIFY(Disconnected(*rig.link) == false);
    QVERIFY(loggerAsked);
    QVERIFY(rig.link->IsConnected());
    // Without the hook nothing can refuse the disconnect.
    hooks.fnStopLogging = nullptr;
    rig.link->SetHooks(hooks);
    QPointer<CDisplayInstr> window =
        rig.app.m_instrWindows.Find(rig.app.m_aInstrStatus.GetAt(0).GetAddressValue());
    QVERIFY(Disconnected(*rig.link) == true);
    QVERIFY(window.isNull());
    QVERIFY(!rig.link->IsConnected());
    QVERIFY(!rig.port.IsOpen());
    QCOMPARE(rig.app.m_aInstrStatus.GetSize(), 0);
    QCOMPARE(rig.link->QueueSize(), 0);
    QCOMPARE(status.last().at(0).toString(), QStringLiteral("Disconnected"));
    QCOMPARE(status.last().at(1).value<std::uint32_t>(), PANE_YELLOW);
    const int written = rig.port.WrittenData().size();
    // No frame is written after the disconnect, however the clock moves.
    rig.clock.Advance(100);
    QCOMPARE(rig.port.WrittenData().size(), written);

    // Mode 2 only starts the trace again and empties the list.
    rig.app.m_connConfig.m_nConnMode = CONN_MODEM;
    rig.link->Connect();
    QVERIFY(!rig.port.IsOpen());
    // The new trace holds only its first line.
    QCOMPARE(ReadFile(rig.Path(TRACE_FILE)).count('\n'), 1);
}

// Each group of five windows steps down and right by 50 pixels from a start 100 pixels further
// right than the last group's, and the seventeenth window is minimised.
void tst_InstrLink::placementOffsetsRunInFives()
{
    // 0 gives (0,100) and 4 gives (200,300), four steps of (50,50).
    QCOMPARE(WindowPlacement(0).ptOffset, QPoint(0, 100));
    QCOMPARE(WindowPlacement(4).ptOffset, QPoint(200, 300));
    // 5 starts the second group at (100,100), 10 the third at (200,100), 15 the fourth at
    // (300,100).
    QCOMPARE(WindowPlacement(5).ptOffset, QPoint(100, 100));
    QCOMPARE(WindowPlacement(10).ptOffset, QPoint(200, 100));
    QCOMPARE(WindowPlacement(15).ptOffset, QPoint(300, 100));
    QVERIFY(!WindowPlacement(15).bMinimized);
    // From index 16 the window is minimised at (0,0).
    QCOMPARE(WindowPlacement(16).ptOffset, QPoint(0, 0));
    QVERIFY(WindowPlacement(16).bMinimized);
}

// Kind 24 is refused with "Syntax message incorrect" and an exclamation icon, and nothing is
// queued.
void tst_InstrLink::invalidCommandKindIsRefused()
{
    SRig rig;
    rig.link->AddCommand(5, 24);
    QCOMPARE(rig.link->QueueSize(), 0);
    QCOMPARE(rig.ui.m_aMessages.at(0), QStringLiteral("Syntax message incorrect"));
    QCOMPARE(rig.ui.m_aIcons.at(0), MsgIcon::Exclamation);
}

// Skipping the scan keeps what was found so far, brings it up and goes on to reading without
// pinging the rest.
void tst_InstrLink::skipEndsTheScanWithTheInstrumentsFoundSoFar()
{
    SRig rig;
    rig.bus.m_mapInstruments[1] = SFakeInstrument();
    rig.bus.m_mapInstruments[40] = SFakeInstrument();
    rig.link->Connect();
    // Address 3 has just been pinged; 1 has answered, 40 has not been reached.
    QVERIFY(rig.RunUntil([&] { return rig.CountSent(QStringLiteral("03:P0")) == 1; }));
    rig.link->SkipScan();
    QVERIFY(rig.WaitPolling());
    QCOMPARE(rig.app.m_aInstrStatus.GetSize(), 1);
    // Address 40, hex 28, is never pinged after the skip.
    QCOMPARE(rig.CountSent(QStringLiteral("28:P0")), 0);
    // The instrument found before the skip still gets its bring-up, G0 once.
    QVERIFY(rig.CountSent(QStringLiteral("01:G0")) == 1);
}

void tst_InstrLink::autodetectForgetsNetConfigAfterAsking()
{
    SRig rig;
    rig.NetConfig("ADDR=005;USER=Boiler;SERIAL=12345678\r\n");
    rig.ui.m_bAnswer = false;
    rig.link->Autodetect();
    // After No the file exists and the port was never opened.
    QVERIFY(QFile::exists(rig.Path(NETCONFIG_INI)));
    QVERIFY(!rig.port.IsOpen());
    QCOMPARE(rig.ui.m_aQuestionIcons.at(0), MsgIcon::Exclamation);
    rig.ui.m_bAnswer = true;
    rig.link->Autodetect();
    QVERIFY(!QFile::exists(rig.Path(NETCONFIG_INI)));
    QCOMPARE(rig.link->GetPhase(), LinkPhase::Scanning);
    // The scan goes past the file's only address, reaching 06 in the full scan.
    QVERIFY(rig.RunUntil([&] { return rig.CountSent(QStringLiteral("06:P0")) == 1; }));
}

// In server mode Connect calls the start hook once and titles the main window for the server, and
// Disconnect calls the stop hook once.
void tst_InstrLink::serverModeStartsAndStopsTheServer()
{
    SRig rig;
    rig.app.m_connConfig.m_bServerMode = true;
    rig.port.m_bRefuseOpen = true;
    int started = 0;
    int stopped = 0;
    SLinkHooks hooks;
    hooks.fnStartServer = [&started]() { ++started; };
    hooks.fnStopServer = [&stopped]() { ++stopped; };
    rig.link->SetHooks(hooks);
    QSignalSpy title(rig.link.get(), &CInstrLink::MainTitleChanged);
    // The server starts whatever became of the serial port.
    rig.link->Connect();
    QCOMPARE(started, 1);
    QCOMPARE(title.at(0).at(0).toString(), QStringLiteral("Stratovue - SERVER -"));
    QVERIFY(Disconnected(*rig.link) == true);
    QCOMPARE(stopped, 1);
}

void tst_InstrLink::shortAndBinaryRepliesToEveryKindChangeNothingHarmful_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::newRow("one character") << QByteArray("=");
    QTest::newRow("binary with a NUL") << QByteArray("\x01\x00\xFF\xFE", 4);
    QTest::newRow("degree byte alone") << QByteArray("\xF8");
    QTest::newRow("field separators only") << QByteArray(40, '$');
    QTest::newRow("254 characters") << QByteArray(254, 'Z');
}

// Odd replies to every command kind but PING must leave the instrument's record and window in
// place, and reading must go on once the answers are normal again.
void tst_InstrLink::shortAndBinaryRepliesToEveryKindChangeNothingHarmful()
{
    QFETCH(QByteArray, answer);
    SRig rig;
    rig.bus.m_mapInstruments[5] = SFakeInstrument();
    rig.NetConfig("ADDR=005;USER=Boiler;SERIAL=12345678\r\n");
    rig.link->Connect();
    QVERIFY(rig.WaitPolling());
    rig.bus.m_mapInstruments[5].mapOverride[""] = answer;
    rig.port.ClearWritten();
    // Every kind but PING, which only the scan and the add dialog send.
    for (int kind = 1; kind < COMMAND_KIND_COUNT; ++kind)
        rig.link->AddCommand(5, kind, QStringLiteral("D"), QStringLiteral("0000"));
    // COMMAND_KIND_COUNT + 2 frames cover the queued kinds plus frames the link sends around them.
    QVERIFY(rig.RunUntil([&] { return rig.port.WrittenData().size() >= COMMAND_KIND_COUNT + 2; }));
    // With the overrides cleared, two good readings show the link recovered.
    rig.bus.m_mapInstruments[5].mapOverride.clear();
    QVERIFY(rig.WaitPolling(2));
    QCOMPARE(rig.app.m_aInstrStatus.GetSize(), 1);
    QVERIFY(rig.app.m_instrWindows.Find(rig.app.m_aInstrStatus.GetAt(0).GetAddressValue()));
}

// Lines of NetConfig.ini that cannot be used are listed in one question; Yes drops them from the
// file, No keeps them, and blank lines or long valid lines raise no question.
void tst_InstrLink::strayNetConfigLinesAreToldOnceAndKeptUnlessAgreed_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QString>("question"); // empty: none asked
    QTest::addColumn<QByteArray>("after");
    const QByteArray boiler = "ADDR=005;USER=Boiler;SERIAL=12345678\r\n";
    const QByteArray longUser(240, 'L');
    const QByteArray longLine = "ADDR=007;USER=" + longUser + ";SERIAL=12345678\r\n";
    // Blank lines raise no question and are left out when the file is rewritten.
    QTest::newRow("blank lines") << "\r\n" + boiler + "  \r\n" << false << QString() << boiler;
    QTest::newRow("261 is no address 5, asked: No keeps it")
        << "ADDR=261;USER=Boiler;SERIAL=12345678\r\n" + boiler << false
        << "line 1: ADDR=261;USER=Boiler;SERIAL=12345678 (address not from 0 to 255)"
        << "ADDR=261;USER=Boiler;SERIAL=12345678\r\n" + boiler;
    QTest::newRow("999, asked: Yes drops it")
        << boiler + "ADDR=999;USER=x;SERIAL=1\r\n"
        << true << "line 2: ADDR=999;USER=x;SERIAL=1 (address not from 0 to 255)" << boiler;
    QTest::newRow("a repeated address, asked: No keeps it")
        << boiler + boiler << false
        << "line 2: ADDR=005;USER=Boiler;SERIAL=12345678 (address already on line 1)"
        << boiler + boiler;
    QTest::newRow("a repeated address, asked: Yes drops it")
        << boiler + boiler << true
        << "line 2: ADDR=005;USER=Boiler;SERIAL=12345678 (address already on line 1)" << boiler;
    // "ADDR=007;USER=" is 14 characters, the user 240 and ";SERIAL=12345678" 16, making 270 before
    // the line end; the line is still used and rewritten as it was.
    QTest::newRow("a line of 270 characters written for a long user code")
        << boiler + longLine << true << QString() << boiler + longLine;
}

// The question names each unused line with its number and reason, no box is shown, and the file
// ends as after says.
void tst_InstrLink::strayNetConfigLinesAreToldOnceAndKeptUnlessAgreed()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, answer);
    QFETCH(QString, question);
    QFETCH(QByteArray, after);
    SRig rig;
    rig.bus.m_mapInstruments[5] = SFakeInstrument();
    rig.bus.m_mapInstruments[7] = SFakeInstrument();
    // Instrument 7 answers with the 240-character user of the long line, so that line matches what
    // is found.
    rig.bus.m_mapInstruments[7].strUser = QByteArray(240, 'L');
    rig.NetConfig(file);
    rig.ui.m_bAnswer = answer;
    rig.link->Connect();
    QVERIFY(rig.WaitPolling(3));
    QStringList pings = rig.Sent().filter(QStringLiteral(":P0"));
    // Address 7 is pinged only when the file kept a usable line for it.
    QCOMPARE(pings,
             after.contains("ADDR=007") ? QStringList({"05:P0", "07:P0"}) : QStringList({"05:P0"}));
    if (question.isEmpty()) {
        QCOMPARE(rig.ui.m_aQuestions, QStringList());
    } else {
        QCOMPARE(rig.ui.m_aQuestions,
                 QStringList(QStringLiteral("WARNING: different net configuration detected.\n"
                                            "Lines of NetConfig.ini not used:\n%1\nDo you want "
                                            "save new configuration?")
                                 .arg(question)));
    }
    QCOMPARE(rig.ui.m_aMessages, QStringList());
    QCOMPARE(ReadFile(rig.Path(NETCONFIG_INI)), after);
}

// silent is the address that stops answering, removed the one taken out while its reading retries
// run; offline lists the warnings expected.
void tst_InstrLink::removalDuringReadRetriesForgetsTheRemovedOne_data()
{
    QTest::addColumn<int>("silent");
    QTest::addColumn<int>("removed");
    QTest::addColumn<QStringList>("offline"); // offline warnings, in order
    QTest::newRow("the instrument whose reading is retried") << 6 << 6 << QStringList();
    // Its time-out comes after the list moved up: it must hit 7, not whatever now sits at its
    // old place.
    QTest::newRow("an instrument before it in the list")
        << 7 << 5 << QStringList({"WARNING:\nInstrument U7 (addr: 007) is offline."});
}

// Removing an instrument while a reading is being retried must drop its queued reads and leave
// later time-outs aimed at the right instrument, as the list shifts up.
void tst_InstrLink::removalDuringReadRetriesForgetsTheRemovedOne()
{
    QFETCH(int, silent);
    QFETCH(int, removed);
    QFETCH(QStringList, offline);
    SRig rig;
    QByteArray netConfig;
    for (int a : {5, 6, 7}) {
        rig.bus.m_mapInstruments[a] = SFakeInstrument();
        rig.bus.m_mapInstruments[a].strUser = "U" + QByteArray::number(a);
        netConfig += "ADDR=00" + QByteArray::number(a) + ";USER=U" + QByteArray::number(a) +
                     ";SERIAL=12345678\r\n";
    }
    rig.NetConfig(netConfig);
    QSignalSpy warnings(rig.link.get(), &CInstrLink::OfflineWarning);
    rig.link->Connect();
    QVERIFY(rig.WaitPolling(3));
    rig.bus.m_mapInstruments[silent].bSilent = true;
    rig.port.ClearWritten();
    const QString silentRead = QString::asprintf("%02X:S2", silent);
    // Two reads of the silent instrument mean its retries have begun.
    QVERIFY(rig.RunUntil([&] { return rig.CountSent(silentRead) >= 2; }));
    QVERIFY(Removed(*rig.link, FormatAddress(removed)) == true);
    // Frames sent to the removed address so far; none may follow.
    const int sentToRemoved = rig.CountSent(QString::asprintf("%02X:S2", removed));

    // The other instruments are read on; the removed one is never asked again.
    QVERIFY(rig.RunUntil([&] {
        return rig.CountSent(QStringLiteral("05:S2")) + rig.CountSent(QStringLiteral("06:S2")) >= 6;
    }));
    QCOMPARE(rig.CountSent(QString::asprintf("%02X:S2", removed)), sentToRemoved);
    // No READ_CH for the removed address is left in the queue.
    QCOMPARE(rig.link->QueuedCommands().count(qMakePair(int(READ_CH), removed)), 0);
    for (int i = 0; i < rig.app.m_aInstrStatus.GetSize(); ++i) {
        const CInstrStatus record = rig.app.m_aInstrStatus.GetAt(i);
        QVERIFY(record.GetAddressValue() != removed);
        // Only the silent instrument, if it is still listed, is offline.
        QCOMPARE(bool(record.m_bOnline), record.GetAddressValue() != silent);
    }
    QStringList told;
    for (const QList<QVariant>& warning : warnings)
        told.append(warning.at(0).toString());
    QCOMPARE(told, offline);
}

// Adding is refused while the scan still runs and, once it is over, refused for an address already
// being added or in use; the new instrument is pinged once and saved to NetConfig.ini.
void tst_InstrLink::addInstrumentRefusesDuplicatesAndWaitsForTheScan()
{
    SRig rig;
    rig.bus.m_mapInstruments[5] = SFakeInstrument();
    rig.bus.m_mapInstruments[9] = SFakeInstrument();
    rig.bus.m_mapInstruments[9].strUser = "Nine";
    // 6 does not answer: the scan takes one time-out after 5 has answered.
    rig.NetConfig("ADDR=005;USER=Boiler;SERIAL=12345678\r\nADDR=006;USER=Gone;SERIAL=1\r\n");
    rig.link->Connect();
    // Connected is true once the port is open, while the scan is still waiting on address 6.
    QVERIFY(rig.RunUntil([&] { return rig.link->IsConnected(); }));
    QCOMPARE(rig.link->GetPhase(), LinkPhase::Scanning);
    // CanAddInstrument stays false until the scan and bring-up are done.
    QVERIFY(!rig.link->CanAddInstrument());
    QVERIFY(!rig.link->AddInstrument(9));
    QVERIFY(rig.ui.m_aMessages.last().startsWith(
        QStringLiteral("WARNING: The instruments are still being checked.")));
    QVERIFY(rig.WaitPolling(2));
    QVERIFY(rig.link->CanAddInstrument());
    // The scan's bring-up ran to its end.
    QCOMPARE(rig.app.m_aInstrStatus.GetSize(), 1);
    QVERIFY(rig.app.m_instrWindows.Find(rig.app.m_aInstrStatus.GetAt(0).GetAddressValue()));

    QSignalSpy placed(rig.link.get(), &CInstrLink::InstrumentWindowPlaced);
    // Accepted: 9 is free and the scan is over.
    QVERIFY(rig.link->AddInstrument(9));
    // Asked for again before it answered: refused, and once it has, as an address in use.
    QVERIFY(!rig.link->AddInstrument(9));
    QCOMPARE(rig.ui.m_aMessages.last(),
             QStringLiteral("WARNING: Address is already in used.Please select another address."));
    QVERIFY(rig.RunUntil([&] { return placed.count() == 1; }));
    QCOMPARE(placed.count(), 1);
    QVERIFY(!rig.link->AddInstrument(9));
    QVERIFY(rig.WaitPolling(4));
    QCOMPARE(rig.app.m_aInstrStatus.GetSize(), 2);
    // Only one ping went to 9, so neither refused request sent anything.
    QCOMPARE(rig.CountSent(QStringLiteral("09:P0")), 1);
    QCOMPARE(ReadFile(rig.Path(NETCONFIG_INI)),
             QByteArray("ADDR=005;USER=Boiler;SERIAL=12345678\r\nADDR=009;USER=Nine;"
                        "SERIAL=12345678\r\n"));
}

// An offline instrument gets a single read per cycle instead of a full set of retries, so the
// others keep being read at almost the normal rate.
void tst_InstrLink::offlineInstrumentGetsOneTryACycle()
{
    // The demo bus: six instruments, the third silent for ten minutes (a hundred times
    // faster).
    SRig rig;
    QByteArray netConfig;
    for (int a = 1; a <= 6; ++a) {
        rig.bus.m_mapInstruments[a] = SFakeInstrument();
        netConfig += "ADDR=00" + QByteArray::number(a) + ";USER=Boiler;SERIAL=12345678\r\n";
    }
    rig.NetConfig(netConfig);
    rig.link->Connect();
    QVERIFY(rig.WaitPolling(6));
    rig.bus.m_mapInstruments[3].bSilent = true;
    // The third record, address 3, goes offline after its retries.
    QVERIFY(rig.RunUntil([&] { return !rig.app.m_aInstrStatus.GetAt(2).m_bOnline; }));
    rig.port.ClearWritten();
    // Ten minutes of simulated time.
    rig.clock.Advance(600 * 1000);

    // Each cycle reads the five others and gives the silent one a single try.
    QStringList sent = rig.Sent();
    // Frames are taken from the first 01:S2, so each cycle starts there.
    sent = sent.mid(sent.indexOf(QStringLiteral("01:S2")));
    QStringList cycle;
    int cycles = 0;
    for (const QString& frame : sent) {
        // Every cycle read between two 01:S2 frames must hold exactly one reading frame per
        // instrument, the silent one included.
        if (frame == QLatin1String("01:S2") && !cycle.isEmpty()) {
            QCOMPARE(cycle, QStringList({"01:S2", "02:S2", "03:S2", "04:S2", "05:S2", "06:S2"}));
            ++cycles;
            cycle.clear();
        }
        cycle.append(frame);
    }
    // With eleven tries each cycle would take 44 s: about 13 in ten minutes.
    QVERIFY2(cycles >= 50, qPrintable(QString::number(cycles)));
    QCOMPARE(rig.ui.m_aMessages, QStringList());

    // Back as soon as it answers again.
    rig.bus.m_mapInstruments[3].bSilent = false;
    // One answered reading brings it back online.
    QVERIFY(rig.RunUntil([&] { return rig.app.m_aInstrStatus.GetAt(2).m_bOnline; }));
}

// A '#' answer to every reading of one instrument is told once, until a good reading in between
// opens a new episode, and the other instrument is read meanwhile.
void tst_InstrLink::wrongStatusToEveryReadingIsToldOnce()
{
    SRig rig;
    QVERIFY(rig.ConnectTwo());
    // Every reading of 5 is answered '#'.
    rig.bus.m_mapInstruments[5].mapOverride["S2"] = "#";
    rig.port.ClearWritten();
    QSignalSpy readings(rig.link.get(), &CInstrLink::ReadingDecoded);
    // Four '#' answers, but the list below holds only one box.
    QVERIFY(rig.RunUntil([&] { return rig.CountSent(QStringLiteral("05:S2")) >= 4; }));
    const QString told =
        QStringLiteral("WARNING : WRONG INSTR STATUS Received.\n\n(Command = 5 ,param = 0)"
                       "\n\nInstrument: Boiler (addr: 005)");
    QCOMPARE(rig.ui.m_aMessages, QStringList({told}));
    // The other one is read every cycle meanwhile.
    QVERIFY(readings.count() >= 3);
    // Told again only after a good reading in between.
    rig.bus.m_mapInstruments[5].mapOverride.clear();
    // Good readings of 5 end the episode.
    QVERIFY(rig.WaitPolling(3));
    rig.bus.m_mapInstruments[5].mapOverride["S2"] = "#";
    // A second '#' after the good readings is told again.
    QVERIFY(rig.RunUntil([&] { return rig.ui.m_aMessages.size() == 2; }));
    QCOMPARE(rig.ui.m_aMessages.size(), 2);
}

// Creates a core application without a GUI and runs every test slot, with its rows, in declaration
// order.
QTEST_GUILESS_MAIN(tst_InstrLink)
#include "tst_instrlink.moc"

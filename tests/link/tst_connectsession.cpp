/*
 * Drives the connection session through its states with no instrument on the line. It uses a
 * scripted port that never answers, a fake clock the test advances, a scripted UI that records
 * messages and questions, and a host that writes down what the session asks of it. No reply is
 * ever received; instead the tests call the session's events Found, UserCodeSettled, BringUpFailed
 * and AdvanceUnitPass in the order replies would bring them. A run moves from Scanning through
 * BringingUp and UnitPass to Running, and each test checks the transport queue, the signals and
 * the host's calls along the way.
 */
#include "fakeclock.h"
#include "fakeserialport.h"
#include "link/connectsession.h"
#include "link/linktrace.h"
#include "link/linktransport.h"
#include "link/programstate.h"
#include "registry/netconfig.h"
#include "scriptedui.h"
#include "testfiles.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

// Registers SessionState with Qt's meta-type system so its values can be held in a QVariant.
Q_DECLARE_METATYPE(SessionState)

// What the link does for the session, written down instead.
struct SHostLog : public ISessionHost
{
    // Each call is kept as text in order, so tests compare whole call sequences.
    void ClearRecords() override { aCalls << QStringLiteral("clear"); }
    void BringUpWindow(int index) override { aCalls << QStringLiteral("window %1").arg(index); }
    void TakeOffline(int index) override { aCalls << QStringLiteral("offline %1").arg(index); }
    // The connecting text is not recorded, so it never shows up in aCalls.
    void SetConnectingText(const QString&) override {}
    void SetConnectedFlag(bool connected) override
    {
        // The bool prints as 0 or 1, which is how the expected lists spell it.
        aCalls << QStringLiteral("connected %1").arg(connected);
    }
    void ResetReplyState() override { aCalls << QStringLiteral("reset"); }
    // Tests bump nGeneration to make a list the session looked at earlier count as out of date.
    int ListGeneration() const override { return nGeneration; }
    int nGeneration = 0;
    QStringList aCalls;
};

// The session alone over a transport on a silent scripted port: the test plays the replies'
// part (instruments found, user codes in) by calling its events.
struct SSessionRig
{
    QTemporaryDir dir;
    CProgramState app;
    CScriptedUi ui;
    CFakeSerialPort port;
    CFakeClock clock;
    CLinkTrace trace;
    SHostLog host;
    // Members are built in declaration order, so the transport and session, which take references
    // to the members above them, must stay declared after those members.
    CLinkTransport transport{port, clock, trace, app.m_connConfig};
    CConnectSession session{app, ui, transport, trace, clock, host};
    QList<SessionState> aStates;

    SSessionRig()
    {
        // Points the program folder at the temporary directory, where NetConfig.ini is written and
        // read back, and sets a direct link on COM1 at 9600.
        app.SetProgramFolder(dir.path());
        app.m_connConfig.m_nConnMode = CONN_DIRECT;
        app.m_connConfig.m_nComPort = 1;
        app.m_connConfig.m_nComBaudRate = 9600;
    }
    void NetConfig(const QByteArray& text)
    {
        WriteFile(dir.filePath(QLatin1String(NETCONFIG_INI)), text);
    }
    // Stands in for the PING answers: the instruments are in the list when the scan ends.
    void Found(const QList<int>& addresses)
    {
        for (int address : addresses) {
            CInstrStatus record;
            record.m_strAddress = FormatAddress(address);
            // Each address becomes a record with its formatted address and the NetConfig.ini data
            // for it, added in the order given, so list index 0 is the first address.
            session.PrefillFromNetConfig(record);
            app.m_aInstrStatus.Add(record);
        }
    }
    // Runs until the scan is over (the queue ran dry on a tick).
    bool EndScan()
    {
        // The fake clock runs until the session leaves Scanning, and every caller checks the
        // returned bool with QVERIFY.
        return clock.RunUntil([this] { return session.State() != SessionState::Scanning; });
    }
};

class tst_ConnectSession : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void scanWithoutAnswersEndsDisconnected();
    void portThatDoesNotOpenLeavesTheSessionDisconnected();
    void fullRunGoesThroughEveryStateInOrder();
    void silentInstrumentInBringUpIsTakenOfflineAndTheRestGoesOn();
    void stopDuringBringUpEndsIt();
    void networkCheckQuestionDoesNotHoldTheSession_data();
    void networkCheckQuestionDoesNotHoldTheSession();
};

void tst_ConnectSession::scanWithoutAnswersEndsDisconnected()
{
    SSessionRig rig;
    // Two instruments are listed, 005 and 012, so the scan queues one PING to address 5, one to
    // 12, and nothing else.
    rig.NetConfig("ADDR=005;USER=Boiler;SERIAL=12345678\r\nADDR=012;USER=Roof;SERIAL=1\r\n");
    QSignalSpy finished(&rig.session, &CConnectSession::ScanFinished);
    rig.session.StartScan();
    QCOMPARE(rig.session.State(), SessionState::Scanning);
    QCOMPARE(rig.session.Phase(), LinkPhase::Scanning);
    QVERIFY(rig.session.InScanBringUp());
    QCOMPARE(rig.transport.QueuedCommands(), (QList<QPair<int, int>>{{PING, 5}, {PING, 12}}));
    // No PING is answered, so the scan ends with an empty list. The port closes, ScanFinished
    // carries 0, one message is shown, and the host is told clear, disconnected and reset in that
    // order.
    QVERIFY(rig.EndScan());
    QCOMPARE(rig.session.State(), SessionState::Disconnected);
    QCOMPARE(rig.session.Phase(), LinkPhase::Polling);
    QVERIFY(!rig.session.InScanBringUp());
    QVERIFY(!rig.port.IsOpen());
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toInt(), 0);
    QCOMPARE(rig.ui.m_aMessages, QStringList{"No Instrument detected."});
    QCOMPARE(rig.host.aCalls, QStringList({"clear", "connected 0", "reset"}));
}

void tst_ConnectSession::portThatDoesNotOpenLeavesTheSessionDisconnected()
{
    SSessionRig rig;
    // The port refuses to open, so StartScan returns already Disconnected with no tick and an
    // empty queue. The connecting window is shown and hidden again, giving two emissions with the
    // last one false.
    rig.port.m_bRefuseOpen = true;
    QSignalSpy visible(&rig.session, &CConnectSession::ConnectingWindowVisible);
    rig.session.StartScan();
    QCOMPARE(rig.session.State(), SessionState::Disconnected);
    QVERIFY(!rig.session.InScanBringUp());
    QVERIFY(!rig.transport.IsTicking());
    QCOMPARE(rig.transport.QueueSize(), 0);
    QCOMPARE(visible.count(), 2);
    QCOMPARE(visible.last().at(0).toBool(), false);
    QCOMPARE(rig.ui.m_aMessages.size(), 1);
    QVERIFY(rig.ui.m_aMessages.at(0).startsWith(QStringLiteral("ERROR: Unable to open COM1.")));
}

void tst_ConnectSession::fullRunGoesThroughEveryStateInOrder()
{
    SSessionRig rig;
    rig.NetConfig("ADDR=005;USER=Boiler;SERIAL=12345678\r\nADDR=006;USER=Roof;SERIAL=1\r\n");
    QSignalSpy bringUpFinished(&rig.session, &CConnectSession::BringUpFinished);
    rig.session.StartScan();
    // Address 5 gets list index 0 and address 6 gets index 1.
    rig.Found({5, 6});
    // What NetConfig.ini says of an instrument stands until it tells its own identity.
    QCOMPARE(rig.app.m_aInstrStatus.GetAt(1).m_strUserCode, QStringLiteral("Roof"));
    rig.session.SkipScan();
    QVERIFY(rig.EndScan());
    QCOMPARE(rig.session.State(), SessionState::BringingUp);
    QVERIFY(rig.session.IsBringingUp(5) && rig.session.IsAwaitingUserCode(6));
    QCOMPARE(rig.ui.m_aWaitTexts.last(),
             QStringLiteral("Receiving parameters from all instrument.\r\nPlease wait..."));
    const QList<QPair<int, int>> queued = rig.transport.QueuedCommands();
    // Bring-up queues six commands per instrument, twelve for two, and the first six all go to
    // address 5.
    QCOMPARE(queued.size(), 12);
    QCOMPARE(queued.mid(0, 6), (QList<QPair<int, int>>{{GET_INSTR_MODEL, 5},
                                                       {GET_SERIAL_NUM, 5},
                                                       {GET_PRINT_TYPE, 5},
                                                       {GET_USER_CODE, 5},
                                                       {GET_MODE_JPN, 5},
                                                       {SET_DATE, 5}}));
    // Windows come as the user codes do; the unit pass waits for the last one.
    rig.session.UserCodeSettled(6);
    // A second settle for the same address does not count twice, so the state waits on address 5.
    rig.session.UserCodeSettled(6);
    QCOMPARE(rig.session.State(), SessionState::BringingUp);
    // Emptied so that only what the unit pass queues is left to compare.
    rig.transport.ClearQueue();
    rig.session.UserCodeSettled(5);
    // The first three host calls come from starting the run. After them comes index 1, for address
    // 6, which settled first, then index 0.
    QCOMPARE(rig.host.aCalls.mid(3), QStringList({"window 1", "window 0"}));
    QCOMPARE(rig.session.State(), SessionState::UnitPass);
    QCOMPARE(rig.transport.QueuedCommands(), (QList<QPair<int, int>>{{READ_CH_UM, 5}}));
    rig.transport.ClearQueue();
    // The unit pass sends READ_CH_UM to one instrument at a time. AdvanceUnitPass returns false
    // while instruments remain and true after the last one, which moves the session to Running
    // with polling at position 0, READ_CH to the first address, and a 500 ms tick.
    QVERIFY(!rig.session.AdvanceUnitPass());
    QCOMPARE(rig.transport.QueuedCommands(), (QList<QPair<int, int>>{{READ_CH_UM, 6}}));
    QCOMPARE(bringUpFinished.count(), 0);
    QVERIFY(rig.session.AdvanceUnitPass());
    QCOMPARE(rig.session.State(), SessionState::Running);
    QCOMPARE(rig.transport.QueuedCommands(), (QList<QPair<int, int>>{{READ_CH, 5}}));
    QCOMPARE(rig.session.PollPosition(), 0);
    QCOMPARE(rig.transport.TickInterval(), 500);
    QCOMPARE(bringUpFinished.count(), 1);
    QVERIFY(!rig.session.InScanBringUp());
}

void tst_ConnectSession::silentInstrumentInBringUpIsTakenOfflineAndTheRestGoesOn()
{
    SSessionRig rig;
    rig.session.StartScan();
    rig.Found({5, 6});
    rig.session.SkipScan();
    QVERIFY(rig.EndScan());
    // Queued by hand before the failure, so the check below can see that the purge leaves it in
    // place.
    rig.transport.AddCommand(5, READ_CH_UM);
    rig.session.BringUpFailed(5);
    // Its identity reads go; the one in flight and the command that carries a cycle on stay.
    QList<QPair<int, int>> left;
    for (const auto& queued : rig.transport.QueuedCommands())
        if (queued.second == 5)
            left << queued;
    QCOMPARE(left, (QList<QPair<int, int>>{{GET_INSTR_MODEL, 5}, {READ_CH_UM, 5}}));
    QCOMPARE(rig.transport.CurrentCommand()->GetKind(), GET_INSTR_MODEL);
    QVERIFY(rig.transport.AnyQueued([](const CCommand& c) { return c.GetAddress() == 6; }));
    QVERIFY(!rig.session.IsBringingUp(5));
    // The silent instrument, index 0, is taken offline and its window is still opened.
    QCOMPARE(rig.host.aCalls.mid(3), QStringList({"offline 0", "window 0"}));
    QCOMPARE(rig.session.State(), SessionState::BringingUp);
    rig.session.UserCodeSettled(6);
    // Only address 6 is left to settle, so its user code alone starts the unit pass.
    QCOMPARE(rig.session.State(), SessionState::UnitPass);
}

void tst_ConnectSession::stopDuringBringUpEndsIt()
{
    SSessionRig rig;
    rig.session.StartScan();
    rig.Found({5});
    rig.session.SkipScan();
    QVERIFY(rig.EndScan());
    QSignalSpy bringUpFinished(&rig.session, &CConnectSession::BringUpFinished);
    // Stop ends the bring-up at once: BringUpFinished fires once, the state is Disconnected, and
    // no user code is awaited any more.
    rig.session.Stop();
    QCOMPARE(rig.session.State(), SessionState::Disconnected);
    QCOMPARE(bringUpFinished.count(), 1);
    QVERIFY(!rig.session.IsAwaitingUserCode(5));
    // A user code that still comes changes nothing.
    rig.session.UserCodeSettled(5);
    QCOMPARE(rig.session.State(), SessionState::Disconnected);
    QCOMPARE(rig.host.aCalls.size(), 3);
}

void tst_ConnectSession::networkCheckQuestionDoesNotHoldTheSession_data()
{
    QTest::addColumn<bool>("listThrownAway");
    QTest::newRow("answered on the same list") << false;
    QTest::newRow("answered after a disconnect") << true;
}

void tst_ConnectSession::networkCheckQuestionDoesNotHoldTheSession()
{
    QFETCH(bool, listThrownAway);

    SSessionRig rig;
    rig.NetConfig("ADDR=005;USER=Boiler;SERIAL=12345678\r\nADDR=006;USER=Attic;SERIAL=1\r\n");
    // The scripted UI keeps its questions open until AnswerHeld, so the session has to go on
    // without an answer.
    rig.ui.m_bHold = true;
    rig.session.StartScan();
    rig.Found({5});
    rig.session.SkipScan();
    QVERIFY(rig.EndScan());
    rig.session.UserCodeSettled(5);
    // The instrument at 6 is missing: asked, and the unit pass starts meanwhile.
    QCOMPARE(rig.ui.OpenQuestions(), 1);
    QVERIFY(rig.ui.m_aQuestions.at(0).contains(QStringLiteral("ADDR=006;USER=Attic;SERIAL=1")));
    QCOMPARE(rig.session.State(), SessionState::UnitPass);
    if (listThrownAway)
        ++rig.host.nGeneration;
    rig.ui.AnswerHeld();
    const QByteArray netConfig = ReadFile(rig.dir.filePath(QLatin1String(NETCONFIG_INI)));
    // When the answer comes on the same list, the missing line is dropped from NetConfig.ini;
    // after the list goes out of date, the file keeps it. The found instrument's line stays
    // exactly as written either way.
    QCOMPARE(netConfig.contains("ADDR=006"), listThrownAway);
    QVERIFY(netConfig.contains("ADDR=005;USER=Boiler;SERIAL=12345678\r\n"));
}

QTEST_GUILESS_MAIN(tst_ConnectSession)
#include "tst_connectsession.moc"

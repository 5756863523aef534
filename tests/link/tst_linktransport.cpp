/*
 * Tests the serial link transport against a scripted port and a fake clock that only moves when
 * the test advances it, so ticks, time-outs and pauses fall on exact milliseconds. STransportRig
 * builds the transport on those parts and wires its signals: a reply ends the command and frees
 * the bus, and give-ups and full buffers are recorded. Each test queues commands and calls Start,
 * which starts ticking and then allows sending. It then runs the clock until a condition holds and
 * checks the written frames, their send times, the replies and the trace file.
 */
#include "fakeclock.h"
#include "fakeserialport.h"
#include "link/command.h"
#include "link/connconfig.h"
#include "link/linktrace.h"
#include "link/linktransport.h"
#include "testfiles.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {
// Retries used in answerToARetryEndsTheRetries; a fresh command then costs 1 + kRetries = 5 writes
// before it is given up.
constexpr int kRetries = 4;

// Expected wire bytes for a command with empty parameters, for comparison against what the port
// recorded.
QByteArray Frame(int address, int kind)
{
    return CCommand::BuildFrame(address, kind, QString(), QString());
}
} // namespace

// The transport alone on a scripted port and a clock the test moves, with an owner that does
// what the link does with a reply: the command is done and the bus free again.
struct STransportRig
{
    // Holds the trace file, so each rig writes its trace into its own temporary directory.
    QTemporaryDir dir;
    CConnConfig config;
    CFakeSerialPort port;
    // The transport's only time source; nothing happens unless the test calls Advance or RunUntil.
    CFakeClock clock;
    CLinkTrace trace;
    std::unique_ptr<CLinkTransport> transport;
    // When each frame went out, in ms of the clock.
    QList<qint64> aSentAt;
    // Each line as delivered by ReplyReceived, already stripped of its line end ("MKT7300", not
    // "MKT7300\r\n").
    QList<QByteArray> aReplies;
    QList<QPair<int, bool>> aGivenUp; // kind (-1 for none) and whether by time-out
    // Counted per signal, so one overlong line must give exactly one increment however many
    // buffers it fills.
    int nBufferFull = 0;
    // Answer to every frame; a null array leaves the frame unanswered.
    QByteArray answer = "MKT7300\r\n";

    // The baud rate goes both into the config and into Open, because the per-try time-out depends
    // on it (4000 ms at 9600, 8000 at 1200, 16000 at 300 in the retry test).
    explicit STransportRig(int baudRate = 9600)
    {
        config.m_nConnMode = CONN_DIRECT;
        config.m_nComBaudRate = baudRate;
        trace.SetPath(dir.filePath(QLatin1String(TRACE_FILE)));
        // Set before the transport exists, so every frame written is timed and answered.
        port.m_fnResponder = [this](const QByteArray&) {
            aSentAt.append(clock.ElapsedMs());
            return answer;
        };
        transport = std::make_unique<CLinkTransport>(port, clock, trace, config);
        // Until Finish (or FinishAfterPause) runs, no further command goes out, so without this
        // handler answered commands would not follow one another.
        QObject::connect(transport.get(), &CLinkTransport::ReplyReceived,
                         [this](const CCommand&, const QByteArray& line) {
                             aReplies.append(line);
                             transport->DropCurrent();
                             transport->Finish();
                         });
        QObject::connect(transport.get(), &CLinkTransport::GaveUp,
                         [this](const CCommand* command, bool bTimeout) {
                             // The command pointer may be null; that case is stored as kind -1.
                             aGivenUp.append(
                                 qMakePair(command ? command->GetKind() : -1, bTimeout));
                         });
        QObject::connect(transport.get(), &CLinkTransport::BufferFull, [this]() { ++nBufferFull; });
        // Every test needs an open port; a failed Open stops the test here.
        QVERIFY(transport->Open(QStringLiteral("/dev/ttyS0"), baudRate));
    }
    // Order matters: ticking alone writes nothing until AllowSending is called, as
    // nothingGoesOutUntilSendingIsAllowed shows.
    void Start()
    {
        transport->StartTicking(SEND_TICK_MS);
        transport->AllowSending();
    }
    // limitMs bounds the run in clock milliseconds; the default allows ten minutes of fake time.
    bool RunUntil(const std::function<bool()>& done, qint64 limitMs = 600000)
    {
        return clock.RunUntil(done, limitMs);
    }
    // Queues (address, kind) commands that get no answer and runs until the first is out.
    bool SendUnanswered(const QList<QPair<int, int>>& commands)
    {
        // Cleared before anything is queued, so even the first frame gets no reply and stays in
        // flight.
        answer = QByteArray();
        for (const auto& [address, kind] : commands)
            transport->AddCommand(address, kind);
        Start();
        // Stops once exactly one frame is written, leaving the first command current and the rest
        // queued.
        return RunUntil([this] { return port.WrittenData().size() == 1; });
    }
    QByteArray Trace() const { return ReadFile(trace.Path()); }
};

class tst_LinkTransport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void commandsGoOutInOrderOnePerTick();
    void queueKeepsTheCommandInFlightWhenOthersAreTaken();
    void silentCommandIsRetriedThenGivenUp_data();
    void silentCommandIsRetriedThenGivenUp();
    void answerToARetryEndsTheRetries();
    void linesAreCollectedAcrossChunks_data();
    void linesAreCollectedAcrossChunks();
    void overlongLineIsOneEpisodeAndItsTailNeverAnAnswer();
    void pauseHoldsTheBus();
    void lostPortForgetsEveryCommand();
    void nothingGoesOutUntilSendingIsAllowed();
};

void tst_LinkTransport::commandsGoOutInOrderOnePerTick()
{
    STransportRig rig;
    QVERIFY(rig.transport->AddCommand(5, PING));
    QVERIFY(rig.transport->AddCommand(6, GET_INSTR_MODEL));
    QVERIFY(rig.transport->AddCommand(7, GET_SERIAL_NUM));
    // COMMAND_KIND_COUNT is rejected and not queued, so the queue still holds three entries.
    QVERIFY(!rig.transport->AddCommand(7, COMMAND_KIND_COUNT));
    // QueuedCommands lists (kind, address), the reverse of AddCommand's (address, kind) argument
    // order.
    QCOMPARE(rig.transport->QueuedCommands(),
             (QList<QPair<int, int>>{{PING, 5}, {GET_INSTR_MODEL, 6}, {GET_SERIAL_NUM, 7}}));
    rig.Start();
    QVERIFY(rig.RunUntil([&] { return rig.aReplies.size() == 3; }));
    QCOMPARE(rig.port.WrittenData(), QList<QByteArray>({Frame(5, PING), Frame(6, GET_INSTR_MODEL),
                                                        Frame(7, GET_SERIAL_NUM)}));
    // Answered at once, each command still waits for a tick of its own.
    QCOMPARE(rig.aSentAt.first(), qint64(SEND_TICK_MS));
    // Frames land only on multiples of the tick; with SEND_TICK_MS at 200 (see pauseHoldsTheBus)
    // they go out at 200, 400 and 600 ms.
    for (int i = 1; i < rig.aSentAt.size(); ++i) {
        QCOMPARE(rig.aSentAt.at(i) % SEND_TICK_MS, qint64(0));
        QVERIFY(rig.aSentAt.at(i) > rig.aSentAt.at(i - 1));
    }
    QCOMPARE(rig.aReplies, QList<QByteArray>(3, "MKT7300"));
    QCOMPARE(rig.transport->QueueSize(), 0);
    QVERIFY(!rig.transport->CurrentCommand());
    // An empty queue is reported on every tick that could have sent.
    QSignalSpy empty(rig.transport.get(), &CLinkTransport::QueueEmpty);
    // 1000 ms at a 200 ms tick is five ticks, each one emitting QueueEmpty.
    rig.clock.Advance(1000);
    QCOMPARE(empty.count(), 5);
    QCOMPARE(rig.port.WrittenData().size(), 3);
}

void tst_LinkTransport::queueKeepsTheCommandInFlightWhenOthersAreTaken()
{
    STransportRig rig;
    // The frames get no answer, so READ_CH stays in flight while the others wait.
    QVERIFY(rig.SendUnanswered(
        {{5, READ_CH}, {5, GET_USER_CODE}, {6, GET_USER_CODE}, {5, READ_CH_UM}}));
    QCOMPARE(rig.transport->CurrentCommand()->GetKind(), READ_CH);
    const auto taken =
        rig.transport->TakeQueued([](const CCommand& c) { return c.GetAddress() == 5; });
    // Head first, the one in flight left alone.
    QCOMPARE(taken.size(), size_t(2));
    QCOMPARE(taken.at(0)->GetKind(), READ_CH_UM);
    QCOMPARE(taken.at(1)->GetKind(), GET_USER_CODE);
    // The in-flight READ_CH is still listed first, and only the address-6 command remains queued
    // behind it.
    QCOMPARE(rig.transport->QueuedCommands(),
             (QList<QPair<int, int>>{{READ_CH, 5}, {GET_USER_CODE, 6}}));
    QVERIFY(rig.transport->AnyQueued([](const CCommand& c) { return c.GetAddress() == 6; }));
    // A skip empties the queue but lets the command in flight end normally.
    rig.transport->SkipQueued();
    QCOMPARE(rig.transport->QueueSize(), 0);
    QCOMPARE(rig.transport->CurrentCommand()->GetKind(), READ_CH);
    // The in-flight command still completes from a reply after the queue was skipped.
    rig.port.FeedReceived("12.3$45.6$$$$$$$\r\n");
    QVERIFY(rig.RunUntil([&] { return rig.aReplies.size() == 1; }));
    QVERIFY(!rig.transport->CurrentCommand());
}

void tst_LinkTransport::silentCommandIsRetriedThenGivenUp_data()
{
    QTest::addColumn<int>("baudRate");
    QTest::addColumn<int>("retries");
    QTest::addColumn<qint64>("timeoutMs");

    // Zero and ten retries at the same baud show that the gap between tries stays the full
    // time-out whatever the count.
    QTest::newRow("9600 baud, no retry") << 9600 << 0 << qint64(4000);
    QTest::newRow("9600 baud, ten retries") << 9600 << 10 << qint64(4000);
    QTest::newRow("1200 baud") << 1200 << 2 << qint64(8000);
    QTest::newRow("300 baud") << 300 << 1 << qint64(16000);
}

void tst_LinkTransport::silentCommandIsRetriedThenGivenUp()
{
    QFETCH(int, baudRate);
    QFETCH(int, retries);
    QFETCH(qint64, timeoutMs);

    STransportRig rig(baudRate);
    rig.answer = QByteArray();
    // Each command gets retries + 1 tries in total; with 10 retries at 9600 baud, that is 11
    // frames 4000 ms apart.
    rig.transport->SetRetryPolicy([retries](const CCommand&) { return retries; });
    rig.transport->AddCommand(5, GET_SERIAL_NUM);
    rig.transport->AddCommand(6, PING);
    rig.Start();
    QVERIFY(rig.RunUntil([&] { return !rig.aGivenUp.isEmpty(); }));
    // Only the first command is given up, and the true flag marks a time-out.
    QCOMPARE(rig.aGivenUp, (QList<QPair<int, bool>>{{GET_SERIAL_NUM, true}}));
    // Every try waits out the whole time-out; the tick that coincides with it sends the
    // command again at once.
    QCOMPARE(rig.aSentAt.size(), retries + 1);
    for (int i = 1; i < rig.aSentAt.size(); ++i)
        QCOMPARE(rig.aSentAt.at(i) - rig.aSentAt.at(i - 1), timeoutMs);
    // The give-up comes one full time-out after the last try.
    QCOMPARE(rig.clock.ElapsedMs(), rig.aSentAt.last() + timeoutMs);
    // The queue goes on with the next command.
    QCOMPARE(rig.transport->QueuedCommands(), (QList<QPair<int, int>>{{PING, 6}}));
    // PING goes out as frame retries + 2, after all retries of the first command.
    QVERIFY(rig.RunUntil([&] { return rig.port.WrittenData().size() == retries + 2; }));
    QCOMPARE(rig.port.WrittenData().last(), Frame(6, PING));
}

void tst_LinkTransport::answerToARetryEndsTheRetries()
{
    STransportRig rig;
    rig.answer = QByteArray();
    rig.transport->SetRetryPolicy([](const CCommand&) { return kRetries; });
    rig.transport->AddCommand(5, GET_SERIAL_NUM);
    rig.Start();
    // Three writes are the first try plus two retries.
    QVERIFY(rig.RunUntil([&] { return rig.port.WrittenData().size() == 3; }));
    // The reply arrives while the third try waits and ends the command, though kRetries allowed
    // more.
    rig.port.FeedReceived("N12345678\r\n");
    QVERIFY(rig.RunUntil([&] { return rig.aReplies.size() == 1; }));
    QCOMPARE(rig.aReplies.at(0), QByteArray("N12345678"));
    QVERIFY(rig.aGivenUp.isEmpty());
    // A new command starts with all its retries again.
    rig.transport->AddCommand(5, GET_SERIAL_NUM);
    QVERIFY(rig.RunUntil([&] { return !rig.aGivenUp.isEmpty(); }));
    // The 3 earlier writes plus 1 + kRetries = 5 new ones make 8.
    QCOMPARE(rig.port.WrittenData().size(), 3 + kRetries + 1);
}

void tst_LinkTransport::linesAreCollectedAcrossChunks_data()
{
    QTest::addColumn<QList<QByteArray>>("chunks");
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("nulNoted");

    QTest::newRow("one chunk") << QList<QByteArray>{"MKT7300\r\n"} << QByteArray("MKT7300")
                               << false;
    // A bare CR ends the line, so "MKT7" is delivered even with no LF after it.
    QTest::newRow("byte by byte") << QList<QByteArray>{"M", "K", "T", "7", "\r"}
                                  << QByteArray("MKT7") << false;
    QTest::newRow("line end in a chunk of its own")
        << QList<QByteArray>{"MKT", "7300", "\n"} << QByteArray("MKT7300") << false;
    // Empty lines before the answer are never delivered as replies.
    QTest::newRow("bare line ends before the line are skipped")
        << QList<QByteArray>{"\r\n\r", "\nMKT", "7300\r\n"} << QByteArray("MKT7300") << false;
    // The NUL bytes are dropped from the line and noted once in the trace.
    QTest::newRow("NUL bytes dropped")
        << QList<QByteArray>{QByteArray("MK\0T", 4), QByteArray("7300\0\r", 6)}
        << QByteArray("MKT7300") << true;
    // Leading spaces and trailing space and tab are trimmed from the reply.
    QTest::newRow("padding trimmed")
        << QList<QByteArray>{"  MKT", "7300 \t\r\n"} << QByteArray("MKT7300") << false;
}

void tst_LinkTransport::linesAreCollectedAcrossChunks()
{
    QFETCH(QList<QByteArray>, chunks);
    QFETCH(QByteArray, line);
    QFETCH(bool, nulNoted);

    STransportRig rig;
    QVERIFY(rig.SendUnanswered({{5, GET_INSTR_MODEL}}));
    // Chunks go in one at a time with DeliverQueued between them, so a line split across reads
    // must be joined.
    for (const QByteArray& chunk : chunks) {
        rig.port.FeedReceived(chunk);
        CFakeClock::DeliverQueued();
    }
    QVERIFY(rig.RunUntil([&] { return !rig.aReplies.isEmpty(); }, 1000));
    QCOMPARE(rig.aReplies, QList<QByteArray>{line});
    QCOMPARE(rig.Trace().contains("NUL byte(s) dropped"), nulNoted);
}

void tst_LinkTransport::overlongLineIsOneEpisodeAndItsTailNeverAnAnswer()
{
    STransportRig rig;
    rig.transport->SetRetryPolicy([](const CCommand&) { return 1; });
    QVERIFY(rig.SendUnanswered({{5, GET_INSTR_MODEL}}));
    // Three buffers' worth without a line end, then a tail that looks like an answer.
    rig.port.FeedReceived(QByteArray(3 * LINE_BUFFER_LIMIT, 'x'));
    rig.port.FeedReceived("MKT7300\r\n");
    CFakeClock::DeliverQueued();
    // One episode: three buffers' worth with no line end still raises BufferFull only once and
    // writes one error line.
    QCOMPARE(rig.nBufferFull, 1);
    // "MKT7300" follows the overflow on the same line, so it is part of the dropped line and not
    // taken as an answer.
    QVERIFY(rig.aReplies.isEmpty());
    const QByteArray trace = rig.Trace();
    QCOMPARE(trace.count("ERROR: Serial buffer full."), 1);
    QVERIFY(trace.contains("Serial buffer full: 768 bytes without a line end dropped\r\n"));
    QVERIFY(trace.contains("Bad reply: Instr(5) Command GET_INSTR_MODEL param  : reply of 255 "
                           "characters or more\r\n"));
    // A bad reply is retried like a time-out, at the next tick and not after the time-out.
    const qint64 cutAt = rig.clock.ElapsedMs();
    QVERIFY(rig.RunUntil([&] { return rig.port.WrittenData().size() == 2; }));
    // The retry follows within one tick of the bad reply instead of waiting out the 4000 ms
    // time-out.
    QVERIFY(rig.clock.ElapsedMs() - cutAt <= SEND_TICK_MS);
    // 256 'y' bytes fill the buffer again; with one retry spent, the command is given up with
    // false, not by time-out.
    rig.port.FeedReceived(QByteArray(LINE_BUFFER_LIMIT, 'y') + "\r\n");
    CFakeClock::DeliverQueued();
    QCOMPARE(rig.nBufferFull, 2);
    QCOMPARE(rig.aGivenUp, (QList<QPair<int, bool>>{{GET_INSTR_MODEL, false}}));
}

void tst_LinkTransport::pauseHoldsTheBus()
{
    STransportRig rig;
    QVERIFY(rig.SendUnanswered({{5, PING}, {6, PING}}));
    rig.transport->DropCurrent();
    // The first frame went out at 200 ms; the pause runs to 700 ms, so the second frame waits for
    // the 800 ms tick.
    rig.transport->FinishAfterPause(500);
    rig.clock.Advance(499);
    QCOMPARE(rig.port.WrittenData().size(), 1);
    QVERIFY(rig.RunUntil([&] { return rig.port.WrittenData().size() == 2; }));
    QCOMPARE(rig.aSentAt, QList<qint64>({200, 800}));
}

void tst_LinkTransport::lostPortForgetsEveryCommand()
{
    STransportRig rig;
    QVERIFY(rig.SendUnanswered({{5, PING}, {6, PING}}));
    QSignalSpy lost(rig.transport.get(), &CLinkTransport::PortLost);
    rig.port.InjectError(QStringLiteral("No such device"));
    // A second error after the port is lost emits no second PortLost.
    rig.port.InjectError(QStringLiteral("No such device"));
    QCOMPARE(lost.count(), 1);
    QCOMPARE(lost.at(0).at(0).toString(), QStringLiteral("No such device"));
    QCOMPARE(rig.transport->QueueSize(), 0);
    QVERIFY(!rig.transport->CurrentCommand());
    QVERIFY(!rig.transport->IsTicking());
    // No time-out comes for the command that was in flight.
    rig.clock.Advance(60000);
    QVERIFY(rig.aGivenUp.isEmpty());
    QCOMPARE(rig.port.WrittenData().size(), 1);
}

void tst_LinkTransport::nothingGoesOutUntilSendingIsAllowed()
{
    STransportRig rig;
    rig.transport->AddCommand(5, PING);
    rig.transport->StartTicking(SEND_TICK_MS);
    // Five ticks pass without a write, because sending was never allowed.
    rig.clock.Advance(1000);
    QVERIFY(rig.port.WrittenData().isEmpty());
    rig.transport->AllowSending();
    rig.clock.Advance(SEND_TICK_MS);
    QCOMPARE(rig.port.WrittenData(), QList<QByteArray>{Frame(5, PING)});
    // Not on the bus in client mode: the command is picked, nothing is written.
    rig.config.m_nConnMode = CONN_CLIENT;
    rig.transport->AddCommand(6, PING);
    rig.clock.Advance(1000);
    QCOMPARE(rig.port.WrittenData().size(), 1);
}

QTEST_GUILESS_MAIN(tst_LinkTransport)
#include "tst_linktransport.moc"

#pragma once

#include "base/clock.h"
#include "link/command.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

class CConnConfig;
class CLinkTrace;
class ISerialPort;

// A line longer than this is cut: its rest up to the line end is thrown away.
inline constexpr int LINE_BUFFER_LIMIT = 256;
// Bytes the serial port holds in each direction.
inline constexpr int PORT_QUEUE_SIZE = 2048;
inline constexpr int SEND_TICK_MS = 200;

// Slow lines get longer to answer: the reply time-out is multiplied by this.
enum BaudTimeoutFactor : int
{
    TIMEOUT_FACTOR_NORMAL = 1,
    TIMEOUT_FACTOR_1200_BAUD = 2,
    TIMEOUT_FACTOR_300_BAUD = 4,
};
constexpr int BaudTimeoutFactor(int baudRate)
{
    return baudRate == 1200  ? TIMEOUT_FACTOR_1200_BAUD
           : baudRate == 300 ? TIMEOUT_FACTOR_300_BAUD
                             : TIMEOUT_FACTOR_NORMAL;
}

// The bus itself: the command queue, the send tick, the reply time-out and the retries, and
// the collection of reply lines from the serial port. One command is in flight at a time; the
// transport reports its reply line (ReplyReceived) or that it was given up (GaveUp) and leaves
// what they mean to its owner, which says when the next command may go (Finish).
//
// The queue's head is at the front and its tail, the next command to go, at the back: a new
// command goes in at the head, so the queue runs in the order commands were added.
class CLinkTransport : public QObject
{
    Q_OBJECT

public:
    // `config` gives the connection mode (only a direct connection writes to the port) and the
    // baud rate (slow lines get longer time-outs). Every argument must outlive the transport.
    CLinkTransport(ISerialPort& port, IClock& clock, CLinkTrace& trace, const CConnConfig& config,
                   QObject* parent = nullptr);
    ~CLinkTransport() override;

    // --- the queue ---
    // The only way onto the bus; false for a kind that has no frame. Resets the retry count of
    // the command in flight.
    bool AddCommand(int address, int kind, const QString& p1 = QString(),
                    const QString& p2 = QString());
    int QueueSize() const { return int(m_queue.size()); }
    // Kinds and addresses of the queued commands, tail (next to go) first.
    QList<QPair<int, int>> QueuedCommands() const;
    // The command in flight (sent, or picked by a tick), null when none.
    const CCommand* CurrentCommand() const { return m_pCurrent; }
    // Takes the queued commands `which` selects out of the queue, head first; the command in
    // flight stays.
    std::vector<std::unique_ptr<CCommand>>
    TakeQueued(const std::function<bool(const CCommand&)>& which);
    bool AnyQueued(const std::function<bool(const CCommand&)>& which) const;
    // Empties the queue; a command in flight that a skip detached stays in flight.
    void ClearQueue();
    // Empties the queue but lets the command in flight finish (its reply or time-out still
    // comes).
    void SkipQueued();
    // Forgets every command, the one in flight too.
    void ForgetAll();

    // --- the command in flight ---
    // It is done: out of the queue.
    void DropCurrent();
    // The bus is free: the next tick sends the next command.
    void Finish();
    // As Finish, after a pause that holds the bus (not the event loop).
    void FinishAfterPause(int ms);
    // The reply carries nothing usable: a "Bad reply:" line in the trace, then retried like a
    // time-out.
    void RejectReply(const QString& what);
    // No answer worth the name: as if the time-out had struck.
    void TreatAsTimeout();
    // Dropped without waiting for its time-out; a late answer of it is not read.
    void CancelInFlight();
    // How many times a command goes out again before it is given up (0 unless set).
    void SetRetryPolicy(std::function<int(const CCommand&)> fnRetries)
    {
        m_fnRetries = std::move(fnRetries);
    }

    // --- the send tick ---
    void StartTicking(int periodMs);
    int TickInterval() const { return m_nSendPeriod; }
    bool IsTicking() const;
    // The first tick after this sends; until then the transport only ticks.
    void AllowSending() { m_bMaySend = true; }
    void StopTimers();
    int ReplyTimeoutFor(const CCommand& command) const;

    // --- the port ---
    // Closes the port and opens it again, forgetting an earlier loss and buffer overflow.
    bool Open(const QString& device, int baudRate);
    // The lost port was opened again (by the reconnect wait): reception starts afresh.
    void PortReopened();
    void ClosePort();
    const ISerialPort& Port() const { return m_port; }
    // Stops the timers, closes the port and forgets every command.
    void Shutdown();

Q_SIGNALS:
    // A tick found the queue empty (and may have sent): the owner may queue more at once.
    void QueueEmpty();
    // A frame went out for the command in flight; its reply time-out starts after this.
    void CommandSent(const QByteArray& frame);
    // A reply line (trimmed, NUL bytes dropped) for the command in flight, which stays in
    // flight until the owner drops it.
    void ReplyReceived(const CCommand& command, const QByteArray& line);
    // The command in flight got no usable answer after its retries and is out of the queue;
    // null when a time-out struck with none in flight.
    void GaveUp(const CCommand* command, bool bTimeout);
    // A line ran over the buffer, once per episode (until the next line end).
    void BufferFull();
    // The port went away: timers stopped and every command forgotten.
    void PortLost(const QString& reason);

private:
    std::unique_ptr<CCommand> TakeCurrent();
    void OnSendTick();
    void OnReplyTimeout();
    void Fail(bool bTimeout);
    void ResetReception();
    void SendFrame(const QByteArray& frame);
    void OnPortReadyRead();
    void OnPortLost(const QString& reason);
    void CollectBytes();
    void OnLineBufferFull();
    void EndLineBufferFull();
    void OnSerialLine();
    void ForgetReception();

    ISerialPort& m_port;
    CLinkTrace& m_trace;
    const CConnConfig& m_config;
    std::function<int(const CCommand&)> m_fnRetries;

    std::deque<std::unique_ptr<CCommand>> m_queue;
    CCommand* m_pCurrent = nullptr;
    // The command in flight after the skip took it out of the queue.
    std::unique_ptr<CCommand> m_pDetached;
    bool m_bMaySend = false;
    bool m_bLineWanted = false;
    int m_nRetries = 0;
    bool m_bPortLost = false;

    QByteArray m_lineBuffer;
    QByteArray m_pending;
    QByteArray m_lastLine;
    bool m_bLinePosted = false;
    // The line in collection ran over the buffer: the rest of it up to its line end is thrown
    // away and the reply counts as a bad one.
    bool m_bLineCut = false;
    // NUL bytes dropped from the line being collected, and from the last line.
    int m_nLineNuls = 0;
    int m_nLastLineNuls = 0;
    // A buffer-full episode: from the first overflow to the next line end.
    bool m_bBufferFull = false;
    qint64 m_nOverflowBytes = 0;

    std::unique_ptr<ITimer> m_pSendTimer;
    std::unique_ptr<ITimer> m_pReplyTimer;
    std::unique_ptr<ITimer> m_pPauseTimer;
    int m_nSendPeriod = SEND_TICK_MS;
};

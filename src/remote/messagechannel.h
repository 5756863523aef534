#pragma once

#include "remote/messagebuffer.h"

#include <QByteArray>
#include <QObject>
#include <QTimer>

#include <deque>

class QTcpSocket;

// Timing of the remote link. The pacing and the fragment time-out are the only waits of the
// protocol; they live here, so that a test or another clock source changes them in one place.
struct SRemoteTiming
{
    int nPaceMs;
    int nFragmentMs;
};
SRemoteTiming DefaultRemoteTiming();

// One TCP connection as both ends use it: input buffered into whole messages, output one
// message per write, with the pauses of multi-message answers kept by a timer so that nothing
// blocks. Output that a peer does not read is bounded.
class CMessageChannel : public QObject
{
    Q_OBJECT

public:
    // Takes ownership of the socket (connected or about to connect).
    CMessageChannel(QTcpSocket* socket, const SRemoteTiming& timing, QObject* parent = nullptr);
    ~CMessageChannel() override;

    QTcpSocket* Socket() const { return m_pSocket; }

    // Queues one message, written when the pauses before it have passed; `pauseAfterMs` is
    // kept before the next message.
    void Send(const QByteArray& message, int pauseAfterMs = 0);
    // A pause before whatever is sent next.
    void Pause(int ms);
    // Writes a last message at once (dropping what still waits) and closes the connection.
    void CloseWith(const QByteArray& lastMessage);
    // Closes without a last message; pending output is dropped.
    void Abort();
    bool IsClosed() const { return m_bClosed; }

    // What waits for the peer: queued messages and the socket's own write buffer.
    qint64 PendingOutput() const;
    int PendingInput() const { return m_input.Size(); }
    const SRemoteTiming& Timing() const { return m_timing; }

Q_SIGNALS:
    // One message, without its terminator. `terminated` is false for a fragment that stayed
    // without terminator for the fragment time-out or was left when the peer closed.
    void MessageReceived(const QByteArray& text, bool terminated);
    // The peer sent more than INPUT_LIMIT bytes without a terminator (input dropped).
    void InputOverflow();
    // More than OUTPUT_LIMIT bytes wait for a peer that does not read.
    void OutputOverflow(qint64 pending);
    // The connection ended from the other side or by a socket error, not by CloseWith/Abort.
    void ConnectionLost();

private:
    struct SOutItem
    {
        QByteArray bytes;
        int nPauseMs = 0;
    };

    void OnReadyRead();
    void Deliver();
    void OnFragmentTimeout();
    void OnDisconnected();
    void Pump();
    void WriteMessage(const QByteArray& bytes);
    void CheckOutput();

    QTcpSocket* m_pSocket;
    SRemoteTiming m_timing;
    CMessageBuffer m_input;
    std::deque<SOutItem> m_outbox;
    qint64 m_nOutboxBytes = 0;
    QTimer m_paceTimer;
    QTimer m_fragmentTimer;
    bool m_bDelivering = false;
    bool m_bClosed = false;
    bool m_bWasConnected = false;
};

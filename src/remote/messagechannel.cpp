#include "remote/messagechannel.h"

#include "remote/remoteprotocol.h"

#include <QPointer>
#include <QTcpSocket>

#include <sys/socket.h>

SRemoteTiming DefaultRemoteTiming()
{
    return SRemoteTiming{PACE_MS, FRAGMENT_TIMEOUT_MS};
}

CMessageChannel::CMessageChannel(QTcpSocket* socket, const SRemoteTiming& timing, QObject* parent)
    : QObject(parent), m_pSocket(socket), m_timing(timing), m_input(INPUT_LIMIT)
{
    m_pSocket->setParent(this);
    // Messages are small and answers paced: Nagle would hold them back and join them.
    m_pSocket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    m_paceTimer.setSingleShot(true);
    m_fragmentTimer.setSingleShot(true);
    connect(&m_paceTimer, &QTimer::timeout, this, &CMessageChannel::Pump);
    connect(&m_fragmentTimer, &QTimer::timeout, this, &CMessageChannel::OnFragmentTimeout);
    connect(m_pSocket, &QTcpSocket::readyRead, this, &CMessageChannel::OnReadyRead);
    connect(m_pSocket, &QTcpSocket::disconnected, this, &CMessageChannel::OnDisconnected);
    connect(m_pSocket, &QTcpSocket::bytesWritten, this, &CMessageChannel::CheckOutput);
    m_bWasConnected = m_pSocket->state() == QAbstractSocket::ConnectedState;
    // A socket that is still connecting takes its options only once it has a connection.
    connect(m_pSocket, &QTcpSocket::connected, this, [this] {
        m_bWasConnected = true;
        m_pSocket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    });
    connect(m_pSocket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
        if (m_pSocket->state() != QAbstractSocket::ConnectedState)
            OnDisconnected();
    });
}

CMessageChannel::~CMessageChannel()
{
    m_bClosed = true;
    m_pSocket->disconnect(this);
}

void CMessageChannel::Send(const QByteArray& message, int pauseAfterMs)
{
    if (m_bClosed)
        return;
    m_outbox.push_back(SOutItem{message, pauseAfterMs});
    m_nOutboxBytes += message.size();
    if (!m_paceTimer.isActive())
        Pump();
    CheckOutput();
}

void CMessageChannel::Pause(int ms)
{
    Send(QByteArray(), ms);
}

void CMessageChannel::Pump()
{
    while (!m_outbox.empty() && !m_bClosed) {
        const SOutItem item = m_outbox.front();
        m_outbox.pop_front();
        m_nOutboxBytes -= item.bytes.size();
        if (!item.bytes.isEmpty())
            WriteMessage(item.bytes);
        if (item.nPauseMs > 0) {
            m_paceTimer.start(item.nPauseMs);
            return;
        }
    }
}

void CMessageChannel::WriteMessage(const QByteArray& bytes)
{
    // One message per write on the wire, for peers that read one message per read. While
    // nothing waits in the socket's own buffer the message goes straight to the kernel: one
    // system call instead of the buffer's several, which is what a reading to many clients
    // costs. Whatever the kernel does not take goes through the socket's buffer, behind
    // nothing, so the order holds.
    qsizetype done = 0;
    const qintptr fd = m_pSocket->socketDescriptor();
    if (fd >= 0 && m_pSocket->bytesToWrite() == 0 &&
        m_pSocket->state() == QAbstractSocket::ConnectedState) {
        const ssize_t sent =
            ::send(int(fd), bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent > 0)
            done = sent;
    }
    if (done < bytes.size()) {
        m_pSocket->write(bytes.constData() + done, bytes.size() - done);
        m_pSocket->flush();
    }
}

qint64 CMessageChannel::PendingOutput() const
{
    return m_nOutboxBytes + m_pSocket->bytesToWrite();
}

void CMessageChannel::CheckOutput()
{
    const qint64 pending = PendingOutput();
    if (!m_bClosed && pending > OUTPUT_LIMIT)
        Q_EMIT OutputOverflow(pending);
}

void CMessageChannel::CloseWith(const QByteArray& lastMessage)
{
    if (m_bClosed)
        return;
    m_outbox.clear();
    m_nOutboxBytes = 0;
    m_paceTimer.stop();
    m_fragmentTimer.stop();
    if (m_pSocket->state() == QAbstractSocket::ConnectedState && !lastMessage.isEmpty()) {
        m_pSocket->write(lastMessage);
        m_pSocket->flush();
    }
    m_bClosed = true;
    // Flushes what was written, then closes.
    m_pSocket->disconnectFromHost();
}

void CMessageChannel::Abort()
{
    m_outbox.clear();
    m_nOutboxBytes = 0;
    m_paceTimer.stop();
    m_fragmentTimer.stop();
    m_bClosed = true;
    m_pSocket->abort();
}

void CMessageChannel::OnReadyRead()
{
    if (m_bClosed)
        return;
    if (!m_input.Append(m_pSocket->readAll())) {
        m_fragmentTimer.stop();
        Q_EMIT InputOverflow();
        return;
    }
    Deliver();
}

void CMessageChannel::Deliver()
{
    // A handler may show a message box whose event loop brings more input: the loop that is
    // already running takes it, so messages keep their order.
    if (m_bDelivering)
        return;
    m_bDelivering = true;
    QPointer<CMessageChannel> self(this);
    QByteArray message;
    while (self && !m_bClosed && m_input.TakeMessage(&message))
        Q_EMIT MessageReceived(message, true);
    if (!self)
        return;
    m_bDelivering = false;
    if (m_bClosed)
        return;
    if (m_input.HasFragment())
        m_fragmentTimer.start(m_timing.nFragmentMs);
    else
        m_fragmentTimer.stop();
}

void CMessageChannel::OnFragmentTimeout()
{
    if (m_bClosed || !m_input.HasFragment())
        return;
    if (m_bDelivering) {
        m_fragmentTimer.start(m_timing.nFragmentMs);
        return;
    }
    Q_EMIT MessageReceived(m_input.TakeFragment(), false);
}

void CMessageChannel::OnDisconnected()
{
    // A refused or failed connect is the owner's to report; only an established connection
    // can be lost.
    if (m_bClosed || !m_bWasConnected)
        return;
    QPointer<CMessageChannel> self(this);
    // What arrived before the close is still handled, the unterminated rest as one text.
    if (m_pSocket->bytesAvailable() > 0)
        OnReadyRead();
    if (!self || m_bClosed)
        return;
    if (!m_bDelivering && m_input.HasFragment())
        Q_EMIT MessageReceived(m_input.TakeFragment(), false);
    if (!self || m_bClosed)
        return;
    m_bClosed = true;
    m_paceTimer.stop();
    m_fragmentTimer.stop();
    Q_EMIT ConnectionLost();
}

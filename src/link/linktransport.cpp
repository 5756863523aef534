#include "link/linktransport.h"

#include "link/connconfig.h"
#include "link/linktrace.h"
#include "link/serialport.h"

#include <algorithm>
#include <utility>

CLinkTransport::CLinkTransport(ISerialPort& port, IClock& clock, CLinkTrace& trace,
                               const CConnConfig& config, QObject* parent)
    : QObject(parent), m_port(port), m_trace(trace), m_config(config),
      m_pSendTimer(clock.CreateTimer()), m_pReplyTimer(clock.CreateTimer()),
      m_pPauseTimer(clock.CreateTimer())
{
    m_pReplyTimer->SetSingleShot(true);
    m_pPauseTimer->SetSingleShot(true);
    connect(m_pSendTimer.get(), &ITimer::Timeout, this, &CLinkTransport::OnSendTick);
    connect(m_pReplyTimer.get(), &ITimer::Timeout, this, &CLinkTransport::OnReplyTimeout);
    connect(m_pPauseTimer.get(), &ITimer::Timeout, this, &CLinkTransport::Finish);
    connect(&m_port, &ISerialPort::ReadyRead, this, &CLinkTransport::OnPortReadyRead);
    connect(&m_port, &ISerialPort::Lost, this, &CLinkTransport::OnPortLost);
}

CLinkTransport::~CLinkTransport()
{
    StopTimers();
}

int CLinkTransport::ReplyTimeoutFor(const CCommand& command) const
{
    return command.GetTimeout() * BaudTimeoutFactor(m_config.m_nComBaudRate);
}

// ---------------------------------------------------------------------------------------------
// Queue

bool CLinkTransport::AddCommand(int address, int kind, const QString& p1, const QString& p2)
{
    m_nRetries = 0;
    std::unique_ptr<CCommand> command = CCommand::Create(address, kind, p1, p2);
    if (!command)
        return false;
    m_queue.push_front(std::move(command));
    return true;
}

QList<QPair<int, int>> CLinkTransport::QueuedCommands() const
{
    QList<QPair<int, int>> commands;
    for (auto it = m_queue.rbegin(); it != m_queue.rend(); ++it)
        commands.append(qMakePair((*it)->GetKind(), (*it)->GetAddress()));
    return commands;
}

std::vector<std::unique_ptr<CCommand>>
CLinkTransport::TakeQueued(const std::function<bool(const CCommand&)>& which)
{
    std::vector<std::unique_ptr<CCommand>> taken;
    for (auto it = m_queue.begin(); it != m_queue.end();) {
        if (it->get() == m_pCurrent || !which(**it)) {
            ++it;
            continue;
        }
        taken.push_back(std::move(*it));
        it = m_queue.erase(it);
    }
    return taken;
}

bool CLinkTransport::AnyQueued(const std::function<bool(const CCommand&)>& which) const
{
    return std::any_of(m_queue.begin(), m_queue.end(),
                       [&which](const auto& command) { return which(*command); });
}

void CLinkTransport::ClearQueue()
{
    m_queue.clear();
    if (m_pCurrent && m_pCurrent != m_pDetached.get())
        m_pCurrent = nullptr;
}

void CLinkTransport::SkipQueued()
{
    for (auto& command : m_queue)
        if (command.get() == m_pCurrent)
            m_pDetached = std::move(command);
    ClearQueue();
}

void CLinkTransport::ForgetAll()
{
    ClearQueue();
    m_pCurrent = nullptr;
    m_pDetached.reset();
    m_bLinePosted = false;
    m_bLineCut = false;
}

// ---------------------------------------------------------------------------------------------
// The command in flight

std::unique_ptr<CCommand> CLinkTransport::TakeCurrent()
{
    std::unique_ptr<CCommand> taken;
    if (!m_pCurrent)
        return taken;
    if (m_pCurrent == m_pDetached.get()) {
        taken = std::move(m_pDetached);
    } else {
        auto it = std::find_if(m_queue.begin(), m_queue.end(),
                               [this](const auto& c) { return c.get() == m_pCurrent; });
        if (it != m_queue.end()) {
            taken = std::move(*it);
            m_queue.erase(it);
        }
    }
    m_pCurrent = nullptr;
    return taken;
}

void CLinkTransport::DropCurrent()
{
    TakeCurrent();
}

void CLinkTransport::Finish()
{
    m_lastLine.clear();
    m_bLineWanted = true;
    m_bMaySend = true;
}

void CLinkTransport::FinishAfterPause(int ms)
{
    m_lastLine.clear();
    m_pPauseTimer->Start(ms);
}

void CLinkTransport::RejectReply(const QString& what)
{
    if (m_pCurrent)
        m_trace.Note(QString::asprintf(
                         "Bad reply: Instr(%d) Command %s param %s : ", m_pCurrent->GetAddress(),
                         qPrintable(GetCommandName(m_pCurrent->GetKind())),
                         m_pCurrent->GetParam().toLatin1().constData()) +
                     what);
    Fail(false);
}

void CLinkTransport::TreatAsTimeout()
{
    Fail(true);
}

void CLinkTransport::OnReplyTimeout()
{
    Fail(true);
}

void CLinkTransport::CancelInFlight()
{
    DropCurrent();
    // No time-out for it, and a late answer of its must not pass for the next command's.
    ResetReception();
    m_bLineWanted = false;
    m_nRetries = 0;
    m_bMaySend = true;
}

// A time-out, or a reply that carries nothing usable: the command goes out again, up to its
// retries, and is then given up.
void CLinkTransport::Fail(bool bTimeout)
{
    ResetReception();
    const int retries = m_pCurrent && m_fnRetries ? m_fnRetries(*m_pCurrent) : 0;
    if (m_pCurrent && m_nRetries < retries) {
        ++m_nRetries;
        m_bMaySend = true;
        return;
    }
    m_nRetries = 0;
    const std::unique_ptr<CCommand> given = TakeCurrent();
    m_bMaySend = true;
    Q_EMIT GaveUp(given.get(), bTimeout);
}

void CLinkTransport::ResetReception()
{
    m_bMaySend = false;
    m_pReplyTimer->Stop();
    m_bLineWanted = true;
    m_lineBuffer.clear();
    m_nLineNuls = 0;
    m_port.Purge();
    m_pending.clear();
    m_lastLine.clear();
    m_bLinePosted = false;
    m_bLineCut = false;
}

// ---------------------------------------------------------------------------------------------
// Send tick

void CLinkTransport::StartTicking(int periodMs)
{
    m_nSendPeriod = periodMs;
    m_pSendTimer->Start(periodMs);
}

bool CLinkTransport::IsTicking() const
{
    return m_pSendTimer->IsActive();
}

void CLinkTransport::StopTimers()
{
    m_pSendTimer->Stop();
    m_pReplyTimer->Stop();
    m_pPauseTimer->Stop();
}

void CLinkTransport::OnSendTick()
{
    if (!m_bMaySend)
        return;
    if (m_queue.empty())
        Q_EMIT QueueEmpty();
    if (m_queue.empty())
        return;
    CCommand* command = m_queue.back().get();
    if (command->GetAddress() < 0) {
        // Such a command could never be sent and would block everything behind it.
        m_queue.pop_back();
        return;
    }
    m_pCurrent = command;
    if (m_config.m_nConnMode != CONN_DIRECT)
        return;
    const QByteArray frame = command->GetFrame();
    const int timeout = ReplyTimeoutFor(*command);
    SendFrame(frame);
    if (m_bPortLost)
        return;
    Q_EMIT CommandSent(frame);
    m_pReplyTimer->Start(timeout);
}

void CLinkTransport::SendFrame(const QByteArray& frame)
{
    m_trace.Sent(frame);
    m_bMaySend = false;
    m_port.Purge();
    m_pending.clear();
    m_lineBuffer.clear();
    m_nLineNuls = 0;
    m_lastLine.clear();
    m_bLinePosted = false;
    m_port.Write(frame);
    m_bLineWanted = true;
}

// ---------------------------------------------------------------------------------------------
// Port

bool CLinkTransport::Open(const QString& device, int baudRate)
{
    m_port.Close();
    m_bPortLost = false;
    m_bBufferFull = false;
    m_nOverflowBytes = 0;
    return m_port.Open(device, baudRate);
}

void CLinkTransport::PortReopened()
{
    m_bPortLost = false;
    m_bBufferFull = false;
    m_nOverflowBytes = 0;
    ResetReception();
    m_bLineWanted = false;
    m_nRetries = 0;
}

void CLinkTransport::ClosePort()
{
    m_port.Close();
}

void CLinkTransport::Shutdown()
{
    StopTimers();
    m_port.Purge();
    m_port.Close();
    ForgetReception();
    ForgetAll();
}

void CLinkTransport::ForgetReception()
{
    m_bMaySend = false;
    m_bLineWanted = false;
    m_bLinePosted = false;
}

void CLinkTransport::OnPortLost(const QString& reason)
{
    if (m_bPortLost)
        return;
    m_bPortLost = true;
    StopTimers();
    ForgetAll();
    ForgetReception();
    Q_EMIT PortLost(reason);
}

// ---------------------------------------------------------------------------------------------
// Line collection

void CLinkTransport::OnPortReadyRead()
{
    m_pending += m_port.ReadAll();
    CollectBytes();
}

void CLinkTransport::CollectBytes()
{
    int used = 0;
    while (m_bLineWanted && used < m_pending.size()) {
        const char c = m_pending.at(used++);
        // A NUL is never part of an answer (firmware string ends, line noise): it is dropped
        // and the reply noted as bad in the trace.
        if (c == '\0') {
            ++m_nLineNuls;
            continue;
        }
        m_lineBuffer += c;
        if (m_lineBuffer.size() >= LINE_BUFFER_LIMIT) {
            // The rest of the line, up to its line end, is thrown away with it: read as a line
            // of its own it would pass for the next answer.
            m_lineBuffer.clear();
            m_bLineCut = true;
            OnLineBufferFull();
        }
        if (c != '\r' && c != '\n')
            continue;
        if (m_lineBuffer.size() == 1 && !m_bLineCut) {
            m_lineBuffer.clear();
            m_lastLine.clear();
            continue;
        }
        EndLineBufferFull();
        m_lastLine = m_lineBuffer.trimmed();
        m_nLastLineNuls = m_nLineNuls;
        m_nLineNuls = 0;
        m_lineBuffer.clear();
        m_bLineWanted = false;
        m_bLinePosted = true;
        // The answer is in: a time-out firing before the handler runs must not count.
        m_pReplyTimer->Stop();
        QMetaObject::invokeMethod(this, &CLinkTransport::OnSerialLine, Qt::QueuedConnection);
    }
    // What follows a line stays unread until the purge of the next send. Like the port's own
    // input queue it holds so much and no more: a device that babbles while no line is
    // wanted (a box open for hours) must not eat memory.
    m_pending.remove(0, used);
    if (m_pending.size() > PORT_QUEUE_SIZE)
        m_pending.truncate(PORT_QUEUE_SIZE);
}

void CLinkTransport::OnLineBufferFull()
{
    m_nOverflowBytes += LINE_BUFFER_LIMIT;
    if (m_bBufferFull)
        return;
    // One report per episode: a device (or noise) sending without line ends fills the buffer
    // again every 256 bytes until a line end comes, and a report per buffer would bury the
    // user.
    m_bBufferFull = true;
    m_trace.Note(QStringLiteral("ERROR: Serial buffer full."));
    Q_EMIT BufferFull();
}

void CLinkTransport::EndLineBufferFull()
{
    if (!m_bBufferFull)
        return;
    m_bBufferFull = false;
    m_trace.Note(QStringLiteral("Serial buffer full: %1 bytes without a line end dropped")
                     .arg(m_nOverflowBytes));
    m_nOverflowBytes = 0;
}

void CLinkTransport::OnSerialLine()
{
    if (!m_bLinePosted)
        return;
    m_bLinePosted = false;
    const bool cut = std::exchange(m_bLineCut, false);
    const QByteArray raw = cut ? QByteArray() : m_lastLine;
    if (!cut)
        m_trace.Response(raw);
    if (m_nLastLineNuls > 0)
        m_trace.Note(QStringLiteral("Bad response: %1 NUL byte(s) dropped").arg(m_nLastLineNuls));
    m_nLastLineNuls = 0;
    if (!m_pCurrent)
        return;
    m_pReplyTimer->Stop();
    if (cut) {
        RejectReply(QStringLiteral("reply of %1 characters or more").arg(LINE_BUFFER_LIMIT - 1));
        return;
    }
    Q_EMIT ReplyReceived(*m_pCurrent, raw);
}

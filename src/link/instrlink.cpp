#include "link/instrlink.h"

#include "base/codec.h"
#include "base/userinterface.h"
#include "link/portreconnect.h"
#include "link/programstate.h"
#include "link/replydecoder.h"
#include "link/replyshape.h"
#include "link/serialport.h"
#include "monitor/displayinstr.h"
#include "registry/channels.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {
// Bring-up reads the alert registers in this order; the window keeps them by slot.
const char* const kBringUpAlertLetters[] = {"D", "E", "F", "G", "H", "I",
                                            "O", "P", "L", "M", "N", "Q"};
} // namespace

CInstrLink::CInstrLink(CProgramState& app, IUserInterface& ui, ISerialPort& port, QObject* parent)
    : CInstrLink(app, ui, port, nullptr, parent)
{
}

CInstrLink::CInstrLink(CProgramState& app, IUserInterface& ui, ISerialPort& port, IClock& clock,
                       QObject* parent)
    : CInstrLink(app, ui, port, &clock, parent)
{
}

CInstrLink::CInstrLink(CProgramState& app, IUserInterface& ui, ISerialPort& port, IClock* clock,
                       QObject* parent)
    : QObject(parent), m_app(app), m_ui(ui), m_port(port),
      m_pOwnClock(clock ? nullptr : std::make_unique<CSystemClock>()),
      m_clock(clock ? *clock : *m_pOwnClock), m_pSendTimer(m_clock.CreateTimer()),
      m_pReplyTimer(m_clock.CreateTimer()), m_pPauseTimer(m_clock.CreateTimer()),
      m_pReconnect(std::make_unique<CPortReconnect>(port, m_clock))
{
    qRegisterMetaType<CDisplayInstr*>();
    m_trace.SetPath(TracePath());
    m_pReplyTimer->SetSingleShot(true);
    m_pPauseTimer->SetSingleShot(true);
    connect(m_pSendTimer.get(), &ITimer::Timeout, this, &CInstrLink::OnSendTick);
    connect(m_pReplyTimer.get(), &ITimer::Timeout, this, &CInstrLink::OnReplyTimeout);
    connect(m_pPauseTimer.get(), &ITimer::Timeout, this, &CInstrLink::Finish);
    connect(&m_port, &ISerialPort::ReadyRead, this, &CInstrLink::OnPortReadyRead);
    connect(&m_port, &ISerialPort::Lost, this, &CInstrLink::OnPortLost);
    connect(m_pReconnect.get(), &CPortReconnect::Reopened, this, &CInstrLink::OnPortReopened);
}

CInstrLink::~CInstrLink()
{
    StopTimers();
    // The records outlive the link in the application object: they must not keep pointers
    // to the window models that die with it.
    DestroyWindows();
}

QString CInstrLink::CurrentDateTimeParam() const
{
    return EncodeDateTime(m_clock.Now());
}

QString CInstrLink::TracePath() const
{
    return m_app.FilePath(QLatin1String(TRACE_FILE));
}

int CInstrLink::ReplyTimeoutFor(const CCommand& command) const
{
    return command.GetTimeout() * BaudTimeoutFactor(m_app.m_connConfig.m_nComBaudRate);
}

// ---------------------------------------------------------------------------------------------
// Queue and timers

void CInstrLink::AddCommand(int address, int kind, const QString& p1, const QString& p2)
{
    m_nRetries = 0;
    std::unique_ptr<CCommand> command = CCommand::Create(address, kind, p1, p2);
    if (!command) {
        m_ui.Message(QStringLiteral("Syntax message incorrect"), MsgIcon::Exclamation);
        return;
    }
    m_queue.push_front(std::move(command));
}

QList<QPair<int, int>> CInstrLink::QueuedCommands() const
{
    QList<QPair<int, int>> commands;
    for (auto it = m_queue.rbegin(); it != m_queue.rend(); ++it)
        commands.append(qMakePair((*it)->GetKind(), (*it)->GetAddress()));
    return commands;
}

void CInstrLink::ClearQueue()
{
    m_queue.clear();
    if (m_pCurrent && m_pCurrent != m_pDetached.get())
        m_pCurrent = nullptr;
}

void CInstrLink::DropCurrent()
{
    if (!m_pCurrent)
        return;
    if (m_pCurrent == m_pDetached.get()) {
        m_pDetached.reset();
    } else {
        auto it = std::find_if(m_queue.begin(), m_queue.end(),
                               [this](const auto& c) { return c.get() == m_pCurrent; });
        if (it != m_queue.end())
            m_queue.erase(it);
    }
    m_pCurrent = nullptr;
}

void CInstrLink::StartSendTimer(int periodMs)
{
    m_nSendPeriod = periodMs;
    m_pSendTimer->Start(periodMs);
}

void CInstrLink::RestartSendTimerForList()
{
    const int n = m_app.m_aInstrStatus.GetSize();
    if (n >= 1 && n <= 4)
        StartSendTimer(1000 / n);
}

void CInstrLink::StopTimers()
{
    m_pSendTimer->Stop();
    m_pReplyTimer->Stop();
    m_pPauseTimer->Stop();
}

void CInstrLink::OnSendTick()
{
    if (!m_bMaySend)
        return;
    if (m_phase == LinkPhase::Scanning && m_queue.empty())
        EndOfScan();
    if (m_queue.empty())
        return;
    CCommand* command = m_queue.back().get();
    if (command->GetAddress() < 0) {
        // Such a command could never be sent and would block everything behind it.
        m_queue.pop_back();
        return;
    }
    m_pCurrent = command;
    if (m_app.m_connConfig.m_nConnMode != CONN_DIRECT)
        return;
    const QByteArray frame = command->GetFrame();
    const int timeout = ReplyTimeoutFor(*command);
    SendCommand(frame);
    if (m_bPortLost)
        return;
    SetConnectingText(QString::asprintf("Checking instrument on COM%d at address: %.3d",
                                        m_app.m_connConfig.m_nComPort,
                                        HexToByte(QString::fromLatin1(frame.mid(1, 2)))));
    m_pReplyTimer->Start(timeout);
}

void CInstrLink::SendCommand(const QByteArray& frame)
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

void CInstrLink::ResetReception()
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

void CInstrLink::OnReplyTimeout()
{
    ResetReception();
    RetryOrGiveUp(true);
}

void CInstrLink::OnBadReply(const QString& what)
{
    if (m_pCurrent)
        m_trace.Note(QString::asprintf(
                         "Bad reply: Instr(%d) Command %s param %s : ", m_pCurrent->GetAddress(),
                         qPrintable(GetCommandName(m_pCurrent->GetKind())),
                         m_pCurrent->GetParam().toLatin1().constData()) +
                     what);
    ResetReception();
    RetryOrGiveUp(false);
}

int CInstrLink::RetriesFor(const CCommand& command) const
{
    // The ten retries decide that an instrument is offline. Once it is, one try a command
    // finds out whether it is back, without keeping the others waiting 44 s every cycle.
    const int index = m_app.m_aInstrStatus.FindByAddress(command.GetAddress());
    if (index >= 0 && !m_app.m_aInstrStatus.GetAt(index).m_bOnline)
        return 0;
    return MAX_RETRIES;
}

// A time-out, or a reply that carries nothing usable: the command goes out again, up to its
// retries, and is then given up; whatever it was part of goes on without it.
void CInstrLink::RetryOrGiveUp(bool bTimeout)
{
    const bool scanning = m_phase == LinkPhase::Scanning;
    QString message;
    if (!scanning) {
        if (m_pCurrent && m_nRetries < RetriesFor(*m_pCurrent)) {
            ++m_nRetries;
            m_bMaySend = true;
            return;
        }
        m_nRetries = 0;
        if (m_pCurrent)
            message =
                QString::asprintf("Instr(%d) Command %s param %s : %s", m_pCurrent->GetAddress(),
                                  qPrintable(GetCommandName(m_pCurrent->GetKind())),
                                  m_pCurrent->GetParam().toLatin1().constData(),
                                  bTimeout ? "Timeout Expired" : "Bad Reply Received");
    }
    const int kind = m_pCurrent ? m_pCurrent->GetKind() : -1;
    const int address = m_pCurrent ? m_pCurrent->GetAddress() : -1;
    if (!scanning && m_phase == LinkPhase::ReadingParameters && IsSettingKind(kind)) {
        AbandonSettings();
        return;
    }
    DropCurrent();
    m_bMaySend = true;
    if (bTimeout)
        m_trace.Timeout(message);
    if (kind == READ_CH) {
        // Its time-outs are never reported by message box.
        ReadingFailed(address);
        return;
    }
    if (scanning || kind == -1)
        return;
    // An instrument that stops answering in its bring-up is taken offline at once, which
    // tells the user; the other failures are reported by their message.
    const bool silentBringUp = bTimeout && m_setBringUp.contains(address);
    AfterAbandon(kind, address, bTimeout);
    if (!silentBringUp)
        m_ui.Message(message, MsgIcon::None);
}

void CInstrLink::ReadingFailed(int address)
{
    const int index = m_app.m_aInstrStatus.FindByAddress(address);
    if (index < 0) {
        QueueNextReading();
        return;
    }
    // By address: the instrument that did not answer, wherever the list has moved it.
    TakeOffline(index);
    m_nPollPos = index;
    QueueNextReading();
}

// The command was dropped without an answer to act on (refused, wrong status, no usable
// reply): the sequence it belongs to goes on without it.
void CInstrLink::AfterAbandon(int kind, int address, bool bSilent)
{
    if (m_phase == LinkPhase::ReadingParameters && address == m_nParamReadAddress) {
        EndParameterRead();
        return;
    }
    if (bSilent && m_setBringUp.contains(address))
        BringUpFailed(address);
    if (kind == GET_USER_CODE)
        UserCodeSettled(address);
    else if (kind == READ_CH_UM && m_phase != LinkPhase::ReadingParameters)
        AdvanceUnitPass(); // the unit stays unknown; among the setup's settings it is one read
}

// Takes the queued commands for the address out of the queue; the command in flight stays.
// The reading and unit commands that carry the cycles on go too only when asked.
QList<int> CInstrLink::TakeQueuedFor(int address, bool bCarriersToo)
{
    QList<int> kinds;
    for (auto it = m_queue.begin(); it != m_queue.end();) {
        const CCommand* command = it->get();
        const bool carrier = command->GetKind() == READ_CH || command->GetKind() == READ_CH_UM;
        if (command == m_pCurrent || command->GetAddress() != address ||
            (carrier && !bCarriersToo)) {
            ++it;
            continue;
        }
        kinds.append(command->GetKind());
        it = m_queue.erase(it);
    }
    return kinds;
}

void CInstrLink::BringUpFailed(int address)
{
    // The rest of its bring-up would only time out one command after another.
    m_setBringUp.remove(address);
    TakeQueuedFor(address, false);
    const int index = m_app.m_aInstrStatus.FindByAddress(address);
    if (index >= 0)
        TakeOffline(index);
    UserCodeSettled(address);
}

void CInstrLink::EndParameterRead()
{
    // Without all its parameters the setup dialog would show, and write back, values the
    // instrument never sent: the read ends here, and the failure was reported.
    const int address = std::exchange(m_nParamReadAddress, -1);
    TakeQueuedFor(address, false);
    m_phase = LinkPhase::Polling;
    m_ui.SetWaitText(QString());
    RestartSendTimerForList();
}

bool CInstrLink::IsSettingKind(int kind)
{
    switch (kind) {
    case SET_PRINT_TYPE:
    case SET_PRINT_INTERV:
    case SET_TEMPERATURE_UM:
    case SET_ALERT_LEVEL:
    case SET_DATE:
    case SET_ADDR:
    case SET_USER_CODE:
    case SET_ALERT_STATUS:
    case READ_CH_UM:
        return true;
    default:
        return false;
    }
}

void CInstrLink::EndSettingWrite()
{
    m_phase = LinkPhase::Polling;
    m_ui.SetWaitText(QString());
}

void CInstrLink::AbandonSettings()
{
    // The instrument stopped answering in the middle of the setup dialog's settings: the
    // ones still queued would each wait through every retry. They are dropped together and
    // the user is told once which settings did not reach the instrument; the readings go on
    // and take the instrument offline if it stays silent.
    const int address = m_pCurrent->GetAddress();
    QStringList names;
    auto name = [](const CCommand& c) {
        if (c.GetKind() == SET_ALERT_LEVEL)
            return QStringLiteral("alert level %1").arg(c.GetParam());
        return GetCommandName(c.GetKind());
    };
    names << name(*m_pCurrent);
    DropCurrent();
    for (auto it = m_queue.begin(); it != m_queue.end();) {
        if (IsSettingKind((*it)->GetKind())) {
            names.insert(1, name(**it)); // the queue's head is sent last
            it = m_queue.erase(it);
        } else {
            ++it;
        }
    }
    m_trace.Timeout(QStringLiteral("Instr(%1) settings abandoned").arg(address));
    m_bMaySend = true;
    EndSettingWrite();
    m_ui.Message(QStringLiteral("ERROR: Instrument %1 did not answer. These settings did not "
                                "reach it: %2.")
                     .arg(FormatAddress(address), names.join(QStringLiteral(", "))),
                 MsgIcon::Exclamation);
}

void CInstrLink::TakeOffline(int index)
{
    CInstrStatus record = m_app.m_aInstrStatus.GetAt(index);
    if (!record.m_bOnline)
        return;
    record.m_bOnline = false;
    if (record.m_pDisplayDlg)
        record.m_pDisplayDlg->SetOffline();
    m_app.m_aInstrStatus.SetAt(index, record);
    Q_EMIT OfflineWarning(QStringLiteral("WARNING:\nInstrument %1 (addr: %2) is offline.")
                              .arg(record.m_strUserCode, record.m_strAddress));
}

// ---------------------------------------------------------------------------------------------
// Line collection

void CInstrLink::OnPortReadyRead()
{
    m_pending += m_port.ReadAll();
    CollectBytes();
}

void CInstrLink::CollectBytes()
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
        QMetaObject::invokeMethod(this, &CInstrLink::OnSerialLine, Qt::QueuedConnection);
    }
    // What follows a line stays unread until the purge of the next send. Like the port's own
    // input queue it holds so much and no more: a device that babbles while no line is
    // wanted (a box open for hours) must not eat memory.
    m_pending.remove(0, used);
    if (m_pending.size() > PORT_QUEUE_SIZE)
        m_pending.truncate(PORT_QUEUE_SIZE);
}

QString CInstrLink::InstrumentNote(int address) const
{
    // The messages of the reading cycle say which instrument they are about.
    const int index = m_app.m_aInstrStatus.FindByAddress(address);
    const QString userCode =
        index >= 0 ? m_app.m_aInstrStatus.GetAt(index).m_strUserCode : QString();
    return QStringLiteral("\n\nInstrument: %1 (addr: %2)").arg(userCode, FormatAddress(address));
}

void CInstrLink::OnLineBufferFull()
{
    m_nOverflowBytes += LINE_BUFFER_LIMIT;
    if (m_bBufferFull)
        return;
    // One report per episode: a device (or noise) sending without line ends fills the buffer
    // again every 256 bytes until a line end comes, and a box per buffer would bury the user.
    m_bBufferFull = true;
    m_trace.Note(QStringLiteral("ERROR: Serial buffer full."));
    // Shown after the bytes at hand are sorted out, as the reader did it beside the
    // user-interface thread.
    const QString text = QStringLiteral("ERROR: Serial buffer full.") +
                         (m_pCurrent ? InstrumentNote(m_pCurrent->GetAddress()) : QString());
    QMetaObject::invokeMethod(
        this, [this, text]() { m_ui.Message(text, MsgIcon::None); }, Qt::QueuedConnection);
}

void CInstrLink::EndLineBufferFull()
{
    if (!m_bBufferFull)
        return;
    m_bBufferFull = false;
    m_trace.Note(QStringLiteral("Serial buffer full: %1 bytes without a line end dropped")
                     .arg(m_nOverflowBytes));
    m_nOverflowBytes = 0;
}

void CInstrLink::OnPortLost(const QString& reason)
{
    if (m_bPortLost)
        return;
    m_bPortLost = true;
    m_bPollingWhenLost = m_phase != LinkPhase::Scanning && !m_bScanBringUp;
    StopTimers();
    ClearQueue();
    m_pCurrent = nullptr;
    m_pDetached.reset();
    m_bMaySend = false;
    m_bLineWanted = false;
    m_bLinePosted = false;
    m_nParamReadAddress = -1;
    EndBringUp();
    Q_EMIT ConnectingWindowVisible(false);
    for (int i = 0; i < m_app.m_aInstrStatus.GetSize(); ++i) {
        CInstrStatus record = m_app.m_aInstrStatus.GetAt(i);
        if (!record.m_bOnline)
            continue;
        record.m_bOnline = false;
        if (record.m_pDisplayDlg)
            record.m_pDisplayDlg->SetOffline();
        m_app.m_aInstrStatus.SetAt(i, record);
    }
    SetConnectedFlag(false);
    const CConnConfig& config = m_app.m_connConfig;
    const bool reconnect = m_app.m_settings.m_bAutoReconnect;
    const QString device = ComDevicePath(m_app.m_settings, config.m_nComPort);
    Q_EMIT ConnectionStatusChanged(reconnect ? WaitingForDeviceText(device)
                                             : QStringLiteral("Disconnected"),
                                   PANE_YELLOW, PANE_DARK_RED);
    m_ui.Message(QStringLiteral("ERROR: Serial port COM%1 lost (%2).\nThe instruments are offline "
                                "%3")
                     .arg(config.m_nComPort)
                     .arg(reason, reconnect
                                      ? QStringLiteral("until the device is back: Stratovue tries "
                                                       "to open it every %1 seconds.")
                                            .arg(RECONNECT_PERIOD_MS / 1000)
                                      : QStringLiteral("until the next Connect.")),
                 MsgIcon::Error);
    if (reconnect) {
        // A wait window of the bring-up or a setup read would wait for nothing meanwhile.
        m_ui.SetWaitText(QString());
        m_trace.Note(QStringLiteral("Serial port lost: waiting for %1").arg(device));
        m_pReconnect->Start(device, config.m_nComBaudRate);
    }
    Q_EMIT PortLost();
}

void CInstrLink::OnPortReopened()
{
    m_trace.Note(QStringLiteral("Serial port back: %1").arg(m_pReconnect->Device()));
    if (!std::exchange(m_bPollingWhenLost, false)) {
        // Lost before the instruments were known: the check starts over, as Connect starts it.
        m_addressList.Rebuild();
        ClearInstruments();
        ConnectSerial();
        return;
    }
    m_bPortLost = false;
    m_bBufferFull = false;
    m_nOverflowBytes = 0;
    ResetReception();
    m_bLineWanted = false;
    m_nRetries = 0;
    m_phase = LinkPhase::Polling;
    SetConnectedFlag(true);
    Q_EMIT ConnectionStatusChanged(ConnectedStatusText(), PANE_GREEN, PANE_CYAN);
    // The records, windows and poll order are those of before: no scan, no bring-up. Each
    // instrument comes back online with its first good reading.
    m_nPollPos = 0;
    if (!m_app.m_aInstrStatus.IsEmpty())
        AddCommand(m_app.m_aInstrStatus.GetAt(0).GetAddressValue(), READ_CH);
    StartSendTimer(SEND_TICK_MS);
    RestartSendTimerForList();
    m_bMaySend = true;
}

QString CInstrLink::ConnectedStatusText() const
{
    // The device behind the port name follows, for the user who has to find it.
    const int comPort = m_app.m_connConfig.m_nComPort;
    return QString::asprintf("Connected to COM%d %d 8,N,1", comPort,
                             m_app.m_connConfig.m_nComBaudRate) +
           QStringLiteral(" (%1)").arg(ComDevicePath(m_app.m_settings, comPort));
}

// ---------------------------------------------------------------------------------------------
// Reply handling

void CInstrLink::OnSerialLine()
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
        OnBadReply(QStringLiteral("reply of %1 characters or more").arg(LINE_BUFFER_LIMIT - 1));
        return;
    }
    const SReply reply = DecodeReply(m_pCurrent->GetKind(), raw);
    if (reply.eType == ReplyType::Empty) {
        m_ui.Message(QStringLiteral("WARNING: Empty message received") +
                         InstrumentNote(m_pCurrent->GetAddress()),
                     MsgIcon::None);
        // Nothing else would wake the link up again: treat the line as no answer at all.
        if (m_pCurrent)
            OnReplyTimeout();
        return;
    }
    const CCommand& command = *m_pCurrent;
    const int kind = command.GetKind();

    if (reply.eType == ReplyType::Refused) {
        const QString message =
            QString::asprintf("WARNING Instrument%s: Command not recognized.\n\n(Command = %d "
                              ",param = %s)",
                              qPrintable(FormatAddress(command.GetAddress())), kind,
                              command.GetParam().toLatin1().constData());
        if (kind == READ_CH) {
            DropCurrent();
            QueueNextReading();
        } else if (kind == GET_MODE_JPN) {
            const int index = m_app.m_aInstrStatus.FindByAddress(command.GetAddress());
            if (index < 0) {
                DropCurrent();
            } else {
                CInstrStatus record = m_app.m_aInstrStatus.GetAt(index);
                if (++record.m_nModeQueryFailures >= MAX_MODE_QUERIES) {
                    DropCurrent();
                    record.m_nModeQueryFailures = 0;
                }
                m_app.m_aInstrStatus.SetAt(index, record);
            }
        } else {
            const int address = command.GetAddress();
            DropCurrent();
            AfterAbandon(kind, address, false);
            if (kind == SET_ALERT_STATUS)
                EndSettingWrite();
            m_ui.Message(message, MsgIcon::None);
        }
        Finish();
        return;
    }
    if (reply.eType == ReplyType::WrongStatus) {
        const int address = command.GetAddress();
        const QString message =
            QString::asprintf(
                "WARNING : WRONG INSTR STATUS Received.\n\n(Command = %d ,param = %s)", kind,
                command.GetParam().toLatin1().constData()) +
            InstrumentNote(address);
        DropCurrent();
        // Nothing else would queue the next reading: without this the cycle stops for good.
        // An instrument that answers every reading so is told of once, not every cycle.
        bool tell = true;
        if (kind == READ_CH) {
            QueueNextReading();
            tell = !m_setWrongReadingTold.contains(address);
            m_setWrongReadingTold.insert(address);
        } else {
            AfterAbandon(kind, address, false);
            if (kind == SET_ALERT_STATUS)
                EndSettingWrite();
        }
        if (tell)
            m_ui.Message(message, MsgIcon::None);
        Finish();
        return;
    }
    if (!HasReplyShape(kind, raw)) {
        // Nothing in it can be stored or shown: as good as no answer.
        OnBadReply(QStringLiteral("not the answer's shape"));
        return;
    }

    switch (kind) {
    case PING:
        HandlePing(command);
        Completion();
        FinishAfterPause();
        return;
    case GET_INSTR_MODEL:
        HandleModel(command, reply.strText);
        break;
    case GET_SERIAL_NUM:
        HandleSerial(command, reply.strText);
        break;
    case GET_USER_CODE:
        HandleUserCode(command, reply.strText);
        break;
    case READ_CH_UM: {
        HandleReadChUm(command, reply.nValue);
        return;
    }
    case READ_CH:
        if (!HandleReadCh(command, reply)) {
            Finish();
            return;
        }
        break;
    case GET_DATE:
        m_setupRecord.ResetToDefaults();
        m_setupRecord.m_strDateTime = reply.strText;
        break;
    case GET_PRINT_TYPE:
        m_setupRecord.m_nPrintType = reply.nValue;
        break;
    case GET_PRINT_INTERV:
        m_setupRecord.m_nPrintInterval = reply.nValue;
        break;
    case GET_TEMPERATURE_UM:
        m_setupRecord.m_nTempUnit = TemperatureUnit(reply.nValue);
        break;
    case GET_ALERT_LEVEL:
        HandleAlertLevel(command, reply.nValue);
        break;
    case GET_ALERT_STATUS:
        HandleAlertStatus(command, reply.nValue);
        break;
    case GET_CAL_DATE:
        HandleCalDate(command, reply.strText);
        break;
    case GET_MODE_JPN:
        HandleModeJpn(command, reply.nValue);
        break;
    case SET_ALERT_STATUS:
        EndSettingWrite();
        break;
    case RESET_MAX_MIN_AVG:
        // Completed before the box so that a disconnect under it finds nothing half done.
        Completion();
        m_ui.Message(QStringLiteral("Reset Max-Min-Avg values successfully"), MsgIcon::Information);
        Finish();
        return;
    default: // acknowledgements
        break;
    }
    Completion();
    Finish();
}

void CInstrLink::QueueNextReading()
{
    const int n = m_app.m_aInstrStatus.GetSize();
    if (n == 0)
        return;
    m_nPollPos = m_nPollPos < 0 || m_nPollPos >= n ? 0 : (m_nPollPos + 1) % n;
    AddCommand(m_app.m_aInstrStatus.GetAt(m_nPollPos).GetAddressValue(), READ_CH);
}

void CInstrLink::Completion()
{
    DropCurrent();
}

void CInstrLink::Finish()
{
    m_lastLine.clear();
    m_bLineWanted = true;
    m_bMaySend = true;
}

void CInstrLink::FinishAfterPause()
{
    // The instruments need half a second after answering a PING before the next frame; the
    // pause holds the bus, not the event loop.
    m_lastLine.clear();
    m_pPauseTimer->Start(PING_PAUSE_MS);
}

void CInstrLink::HandleReadChUm(const CCommand& command, int unit)
{
    CInstrList& list = m_app.m_aInstrStatus;
    const int index = list.FindByAddress(command.GetAddress());
    if (index >= 0) {
        const CInstrStatus record = list.GetAt(index);
        if (record.m_pDisplayDlg)
            record.m_pDisplayDlg->m_nTempUnit = TemperatureUnit(unit);
    }
    if (m_phase == LinkPhase::ReadingParameters) {
        // A unit read among the setup dialog's settings is for that one instrument: the
        // commands behind it (SET_ALERT_STATUS last of all) still have to reach it.
        Completion();
        Finish();
        return;
    }
    if (!AdvanceUnitPass())
        Completion();
    Finish();
}

// On to the next instrument's unit; after the last, the reading cycle starts. True when the
// pass is over (the queue was emptied).
bool CInstrLink::AdvanceUnitPass()
{
    CInstrList& list = m_app.m_aInstrStatus;
    ++m_nPollPos;
    if (m_nPollPos < list.GetSize()) {
        AddCommand(list.GetAt(m_nPollPos).GetAddressValue(), READ_CH_UM);
        return false;
    }
    m_ui.SetWaitText(QString());
    ClearQueue();
    m_nPollPos = 0;
    if (!list.IsEmpty())
        AddCommand(list.GetAt(0).GetAddressValue(), READ_CH);
    RestartSendTimerForList();
    EndBringUp();
    return true;
}

void CInstrLink::EndBringUp()
{
    m_setBringUp.clear();
    m_setAwaitingUserCode.clear();
    if (std::exchange(m_bScanBringUp, false))
        Q_EMIT BringUpFinished();
}

bool CInstrLink::HandleReadCh(const CCommand& command, const SReply& reply)
{
    CInstrList& list = m_app.m_aInstrStatus;
    const QString& line = reply.strText;
    const int n = list.GetSize();
    if (n == 0)
        return true;
    if (m_nPollPos < 0 || m_nPollPos >= n) {
        m_nPollPos = 0;
        AddCommand(list.GetAt(0).GetAddressValue(), READ_CH);
        return true;
    }
    Q_EMIT ReadingReceived(m_nPollPos, line);

    bool found = false;
    for (int tries = 0; tries < n; ++tries) {
        if (list.GetAt(m_nPollPos).GetAddressValue() == command.GetAddress()) {
            found = true;
            break;
        }
        m_nPollPos = (m_nPollPos + 1) % n;
    }
    if (!found) {
        // Only the stale readings go: settings queued behind a reading for an address the
        // setup dialog has just changed must still reach the instrument.
        DropCurrent();
        std::erase_if(m_queue, [](const auto& c) { return c->GetKind() == READ_CH; });
        m_nPollPos = 0;
        AddCommand(list.GetAt(0).GetAddressValue(), READ_CH);
        return false;
    }

    CInstrStatus record = list.GetAt(m_nPollPos);
    if (!record.m_bOnline) {
        if (CDisplayInstr* window = record.m_pDisplayDlg) {
            const QString title = window->GetTitle();
            if (title.contains(QLatin1String("OFFLINE - ")))
                window->SetTitle(title.mid(10));
            window->EnableSetup(true);
        }
        record.m_bOnline = true;
        list.SetAt(m_nPollPos, record);
        AddCommand(record.GetAddressValue(), SET_DATE, QString(), CurrentDateTimeParam());
    }

    const QStringList& fields = reply.aFields;
    if (CDisplayInstr* window = record.m_pDisplayDlg) {
        window->EnableSetup(true);
        for (int k = 0; k < 8; ++k)
            window->m_strField[k] = fields.at(k);
        window->Update();
    }
    Q_EMIT ReadingDecoded(record.GetAddressValue(), fields);
    m_setWrongReadingTold.remove(record.GetAddressValue());

    // Update() may have let other work run; the list is read again.
    const int size = list.GetSize();
    if (size > 0) {
        m_nPollPos = (m_nPollPos + 1) % size;
        AddCommand(list.GetAt(m_nPollPos).GetAddressValue(), READ_CH);
    }
    return true;
}

void CInstrLink::HandlePing(const CCommand& command)
{
    CInstrStatus record;
    record.m_strAddress = FormatAddress(command.GetAddress());
    PrefillFromNetConfig(record);
    m_app.m_aInstrStatus.Add(record);
    SetConnectingText(m_strConnectingText + QStringLiteral("\nINSTRUMENT FOUND"));
    if (m_phase == LinkPhase::Scanning && !m_bConnected) {
        SetConnectedFlag(true);
        Q_EMIT ConnectionStatusChanged(ConnectedStatusText(), PANE_GREEN, PANE_CYAN);
    }
    if (m_phase == LinkPhase::AddingInstrument) {
        const int address = command.GetAddress();
        m_setBringUp.insert(address);
        m_setAwaitingUserCode.insert(address);
        for (int kind : {GET_INSTR_MODEL, GET_PRINT_TYPE, GET_SERIAL_NUM, GET_USER_CODE,
                         GET_MODE_JPN, READ_CH_UM})
            AddCommand(address, kind);
    }
}

void CInstrLink::HandleModel(const CCommand& command, const QString& model)
{
    const int index = m_app.m_aInstrStatus.FindByAddress(command.GetAddress());
    if (index >= 0) {
        CInstrStatus record = m_app.m_aInstrStatus.GetAt(index);
        record.m_strModel = model;
        m_app.m_aInstrStatus.SetAt(index, record);
    }
    m_setupRecord.m_strModel = model;
}

void CInstrLink::HandleSerial(const CCommand& command, const QString& serial)
{
    const int index = m_app.m_aInstrStatus.FindByAddress(command.GetAddress());
    if (index < 0)
        return;
    CInstrStatus record = m_app.m_aInstrStatus.GetAt(index);
    record.m_strSerialNum = serial;
    m_app.m_aInstrStatus.SetAt(index, record);
}

QString CInstrLink::WindowTitle(int printType, const QString& userCode,
                                const QString& address) const
{
    static const char* const kTitles[] = {"Instr. %1 (addr %2)", "MAX - %1 (addr %2)",
                                          "MIN - %1 (addr %2)", "AVG - %1 (addr %2)"};
    if (printType < 0 || printType > 3)
        return QString();
    return QString::fromLatin1(kTitles[printType]).arg(userCode, address);
}

void CInstrLink::HandleUserCode(const CCommand& command, const QString& userCode)
{
    CInstrList& list = m_app.m_aInstrStatus;
    const int index = list.FindByAddress(command.GetAddress());
    if (index < 0)
        return;
    CInstrStatus record = list.GetAt(index);
    if (m_phase == LinkPhase::ReadingParameters)
        return;
    record.m_strUserCode = userCode;
    list.SetAt(index, record);
    if (m_setAwaitingUserCode.contains(command.GetAddress()))
        UserCodeSettled(command.GetAddress());
    else
        BringUpWindow(index);
}

// The user-code answer of an instrument in bring-up has come, or will not come: it gets its
// window with what is known of it. After the last one, the network check and the unit pass.
void CInstrLink::UserCodeSettled(int address)
{
    if (!m_setAwaitingUserCode.remove(address))
        return;
    const int index = m_app.m_aInstrStatus.FindByAddress(address);
    if (index >= 0)
        BringUpWindow(index);
    if (m_setAwaitingUserCode.isEmpty()) {
        NetworkCheckAndSave();
        StartUnitPass();
    }
}

void CInstrLink::BringUpWindow(int index)
{
    CInstrList& list = m_app.m_aInstrStatus;
    CInstrStatus record = list.GetAt(index);
    m_addressList.MarkInUse(record.GetAddressValue());
    record.m_pDisplayDlg = CreateWindowModel(record);
    if (!record.m_bOnline)
        record.m_pDisplayDlg->SetOffline();
    list.SetAt(index, record);
    Q_EMIT InstrumentWindowCreated(record.m_pDisplayDlg);

    // An instrument that stopped answering has nothing to read.
    if (record.m_bOnline) {
        for (const char* letter : kBringUpAlertLetters)
            AddCommand(record.GetAddressValue(), GET_ALERT_LEVEL, QLatin1String(letter));
        AddCommand(record.GetAddressValue(), GET_ALERT_STATUS);
    }
    Q_EMIT InstrumentRowAdded(record.m_strAddress, record.m_strUserCode, record.m_strSerialNum);
}

void CInstrLink::PrefillFromNetConfig(CInstrStatus& record) const
{
    // What NetConfig.ini knows of the instrument stands until it tells its own identity, so
    // one that never does keeps its line in the file instead of a "-1" in its place.
    const qsizetype at = m_netConfig.aAddresses.indexOf(record.GetAddressValue());
    if (at < 0)
        return;
    QString userCode;
    QString serial;
    if (ParseNetLine(m_netConfig.aLines.at(at), &userCode, &serial)) {
        record.m_strUserCode = userCode;
        record.m_strSerialNum = serial;
    }
}

CDisplayInstr* CInstrLink::CreateWindowModel(const CInstrStatus& record)
{
    // A second user-code answer for the same instrument renews the window it already has.
    CDisplayInstr* window = record.m_pDisplayDlg;
    if (!window) {
        window = new CDisplayInstr(this);
        // Recording errors and the save question reach the user through the same seam.
        window->SetUserInterface(&m_ui);
        window->SetProgramFolder(m_app.ProgramFolder());
        connect(window, &CDisplayInstr::SetupRequested, this, &CInstrLink::StartParameterRead);
    }
    window->m_nAddress = record.GetAddressValue();
    window->m_strSerialNum = record.m_strSerialNum;
    window->m_strUserCode = record.m_strUserCode;
    window->m_strModel = record.m_strModel;
    window->SetTitle(
        WindowTitle(m_setupRecord.m_nPrintType, record.m_strUserCode, record.m_strAddress));
    return window;
}

void CInstrLink::HandleAlertLevel(const CCommand& command, int raw)
{
    const int slot = AlertSlotFromLetter(command.GetParam());
    if (slot < 0)
        return;
    m_setupRecord.m_nAlertLevel[slot] = AlertLevelFromWire(slot, raw);
}

void CInstrLink::HandleAlertStatus(const CCommand& command, int word)
{
    m_setupRecord.m_wAlertStatus = std::uint16_t(word);
    const int index = m_app.m_aInstrStatus.FindByAddress(command.GetAddress());
    if (index < 0)
        return;
    CInstrStatus record = m_app.m_aInstrStatus.GetAt(index);
    record.m_wAlertStatus = m_setupRecord.m_wAlertStatus;
    record.m_nAlertLevel = m_setupRecord.m_nAlertLevel;
    m_app.m_aInstrStatus.SetAt(index, record);
    if (CDisplayInstr* window = record.m_pDisplayDlg) {
        window->m_wAlertStatus = record.m_wAlertStatus;
        for (int i = 0; i < ALERT_LEVEL_WINDOW_SLOTS; ++i)
            window->m_nAlertLevel[i] = record.m_nAlertLevel[i];
    }
}

void CInstrLink::HandleCalDate(const CCommand& command, const QString& calDate)
{
    m_setupRecord.m_strCalDate = calDate;
    m_nParamReadAddress = -1;
    const int index = m_app.m_aInstrStatus.FindByAddress(command.GetAddress());
    if (index >= 0) {
        CInstrStatus record = m_app.m_aInstrStatus.GetAt(index);
        record.m_strModel = m_setupRecord.m_strModel;
        record.m_strDateTime = m_setupRecord.m_strDateTime;
        record.m_strCalDate = m_setupRecord.m_strCalDate;
        record.m_nTempUnit = m_setupRecord.m_nTempUnit;
        record.m_nPrintType = m_setupRecord.m_nPrintType;
        record.m_nPrintInterval = m_setupRecord.m_nPrintInterval;
        record.m_wAlertStatus = m_setupRecord.m_wAlertStatus;
        record.m_nAlertLevel = m_setupRecord.m_nAlertLevel;
        m_app.m_aInstrStatus.SetAt(index, record);
        m_ui.SetWaitText(QString());
        Q_EMIT SetupDialogRequested(
            record.GetAddressValue(),
            QStringLiteral("Instrument setup (%1)").arg(record.m_strUserCode));
        if (CDisplayInstr* window = record.m_pDisplayDlg) {
            window->m_wAlertStatus = record.m_wAlertStatus;
            for (int i = 0; i < ALERT_LEVEL_WINDOW_SLOTS; ++i)
                window->m_nAlertLevel[i] = record.m_nAlertLevel[i];
        }
    }
    RestartSendTimerForList();
}

void CInstrLink::HandleModeJpn(const CCommand& command, int japanMode)
{
    const int index = m_app.m_aInstrStatus.FindByAddress(command.GetAddress());
    if (index >= 0) {
        CInstrStatus record = m_app.m_aInstrStatus.GetAt(index);
        record.m_bJapanMode = japanMode;
        record.m_nModeQueryFailures = 0;
        m_app.m_aInstrStatus.SetAt(index, record);
    }
    m_setupRecord.m_bJapanMode = japanMode;
}

// ---------------------------------------------------------------------------------------------
// Scan and bring-up

void CInstrLink::SetConnectingText(const QString& text)
{
    m_strConnectingText = text;
    Q_EMIT ConnectingTextChanged(text);
}

void CInstrLink::SetConnectedFlag(bool connected)
{
    if (m_bConnected == connected)
        return;
    m_bConnected = connected;
    Q_EMIT ConnectedChanged(connected);
}

void CInstrLink::SetConnected(bool connected)
{
    SetConnectedFlag(connected);
}

void CInstrLink::DestroyWindows()
{
    CInstrList& list = m_app.m_aInstrStatus;
    for (int i = 0; i < list.GetSize(); ++i) {
        CInstrStatus record = list.GetAt(i);
        if (!record.m_pDisplayDlg)
            continue;
        delete record.m_pDisplayDlg;
        record.m_pDisplayDlg = nullptr;
        list.SetAt(i, record);
    }
}

void CInstrLink::ClearInstruments()
{
    DestroyWindows();
    m_app.m_aInstrStatus.RemoveAll();
    ++m_nListGeneration;
    Q_EMIT InstrumentRowsCleared();
}

void CInstrLink::ConnectSerial()
{
    Q_EMIT BusyChanged(true);
    m_trace.SetPath(TracePath());
    StopTimers();
    m_pReconnect->Stop();
    m_phase = LinkPhase::Scanning;
    // Windows of an earlier run (a lost port leaves them up) go with their records.
    DestroyWindows();
    m_app.m_aInstrStatus.RemoveAll();
    ++m_nListGeneration;
    SetConnectingText(QString());
    Q_EMIT ConnectingWindowVisible(true);
    SetConnectedFlag(false);

    const CConnConfig& config = m_app.m_connConfig;
    m_port.Close();
    m_bPortLost = false;
    m_bBufferFull = false;
    m_nOverflowBytes = 0;
    if (!m_port.Open(ComDevicePath(m_app.m_settings, config.m_nComPort), config.m_nComBaudRate)) {
        Q_EMIT ConnectingWindowVisible(false);
        Q_EMIT BusyChanged(false);
        m_ui.Message(
            PortOpenErrorText(config.m_nComPort, ComDevicePath(m_app.m_settings, config.m_nComPort),
                              config.m_nComBaudRate, m_port.OpenError(), m_port.ErrorText()),
            MsgIcon::Error);
        return;
    }

    ClearQueue();
    m_pCurrent = nullptr;
    m_pDetached.reset();
    m_bLinePosted = false;
    m_bLineCut = false;
    m_nPollPos = 0;
    m_nParamReadAddress = -1;
    m_setWrongReadingTold.clear();
    EndBringUp();
    m_bScanBringUp = true;
    // Blank lines, addresses outside 0 to 255, lines that are no instrument lines and repeated
    // addresses are not scanned; the network check tells the user about them.
    m_netConfig = CNetConfig(m_app.ProgramFolder()).Read();
    if (m_netConfig.bFound) {
        m_trace.Note(QStringLiteral("NetConfig.ini found"));
        for (int address : m_netConfig.aAddresses)
            AddCommand(address, PING);
    } else {
        m_trace.Note(QStringLiteral("NetConfig.ini not found --> check all address"));
        for (int address = 0; address < ADDRESS_COUNT; ++address)
            AddCommand(address, PING);
    }
    StartSendTimer(SEND_TICK_MS);
    m_bMaySend = true;
    Q_EMIT BusyChanged(false);
}

void CInstrLink::SkipScan()
{
    Q_EMIT BusyChanged(true);
    for (auto& command : m_queue)
        if (command.get() == m_pCurrent)
            m_pDetached = std::move(command);
    m_queue.clear();
    if (m_pCurrent && m_pCurrent != m_pDetached.get())
        m_pCurrent = nullptr;
    Q_EMIT BusyChanged(false);
}

void CInstrLink::EndOfScan()
{
    Q_EMIT ConnectingWindowVisible(false);
    m_phase = LinkPhase::Polling;
    CInstrList& list = m_app.m_aInstrStatus;
    if (!list.IsEmpty()) {
        m_ui.SetWaitText(
            QStringLiteral("Receiving parameters from all instrument.\r\nPlease wait..."));
    } else {
        m_ui.Message(QStringLiteral("No Instrument detected."), MsgIcon::Exclamation);
        if (m_netConfig.nIgnored > 0)
            m_ui.Message(QStringLiteral("WARNING: Lines of NetConfig.ini not used:\n%1")
                             .arg(DescribeIgnoredLines(m_netConfig)),
                         MsgIcon::Exclamation);
        m_port.Close();
        EndBringUp();
    }
    Q_EMIT ScanFinished(list.GetSize());
    for (int i = 0; i < list.GetSize(); ++i) {
        const int address = list.GetAt(i).GetAddressValue();
        m_setBringUp.insert(address);
        m_setAwaitingUserCode.insert(address);
        AddCommand(address, GET_INSTR_MODEL);
        AddCommand(address, GET_SERIAL_NUM);
        AddCommand(address, GET_PRINT_TYPE);
        AddCommand(address, GET_USER_CODE);
        AddCommand(address, GET_MODE_JPN);
        AddCommand(address, SET_DATE, QString(), CurrentDateTimeParam());
    }
}

void CInstrLink::NetworkCheckAndSave()
{
    // The list is complete here: the questions are raised on it as it stands, and the bus goes
    // on while they are on screen. What the answers decide is done with the list as it is
    // then, unless the connection ended meanwhile.
    const CInstrList& list = m_app.m_aInstrStatus;
    const SNetConfigContent content = CNetConfig(m_app.ProgramFolder()).Read();
    const bool adding = m_phase == LinkPhase::AddingInstrument;
    QList<SQuestion> questions;
    for (const QString& line : content.aLines) {
        bool matched = false;
        for (int i = 0; i < list.GetSize() && !matched; ++i)
            matched = NetLine(list.GetAt(i)) == line;
        if (!matched)
            questions.append({QStringLiteral("WARNING: different net configuration detected.\n"
                                             "Instrument:\n%1not found.\nDo you want save new "
                                             "configuration?")
                                  .arg(line),
                              MsgIcon::Question});
    }
    // Answered last, and only this one must agree as well: the file keeps the lines it does
    // not use unless the user says so.
    const qsizetype lineQuestions = questions.size();
    // Told once a connection, and the file keeps those lines unless the user agrees. (An
    // addition only appends its line: there is nothing to agree to.)
    if (content.nIgnored > 0 && !adding)
        questions.append({QStringLiteral("WARNING: different net configuration "
                                         "detected.\nLines of NetConfig.ini not "
                                         "used:\n%1\nDo you want save new "
                                         "configuration?")
                              .arg(DescribeIgnoredLines(content)),
                          MsgIcon::Question});
    QString newInstrument;
    if (list.GetSize() > content.aLines.size() && !list.IsEmpty())
        newInstrument = NetLine(list.GetAt(list.GetSize() - 1));
    const int added =
        adding && !list.IsEmpty() ? list.GetAt(list.GetSize() - 1).GetAddressValue() : -1;
    const int generation = m_nListGeneration;

    AskInTurn(m_ui, questions, this,
              [this, lineQuestions, newInstrument, adding, added,
               generation](const QList<bool>& answers) {
                  if (generation != m_nListGeneration)
                      return;
                  // As before: the last line's answer, and the one about unused lines.
                  bool save = lineQuestions == 0 || answers.at(lineQuestions - 1);
                  if (answers.size() > lineQuestions)
                      save = save && answers.constLast();
                  SaveNetConfig(save, newInstrument, adding, added);
              });
}

void CInstrLink::SaveNetConfig(bool save, const QString& newInstrument, bool adding, int added)
{
    if (!newInstrument.isEmpty()) {
        m_ui.Message(QStringLiteral("WARNING: different net configuration detected.\nNew "
                                    "Instrument:\n%1found.")
                         .arg(newInstrument),
                     MsgIcon::Information);
        m_ui.SetWaitText(
            QStringLiteral("Receiving parametr from new instrument.\r\nPlease wait..."));
    }
    const CInstrList& list = m_app.m_aInstrStatus;
    if (list.IsEmpty())
        return;
    CNetConfig netConfig(m_app.ProgramFolder());
    const QString unableToOpen = QStringLiteral("WARNING: Unable to open NetConfig.ini");
    if (adding) {
        // Removed again while the question was on screen: nothing to append.
        const int index = list.FindByAddress(added);
        if (index < 0)
            return;
        const CInstrStatus record = list.GetAt(index);
        if (!netConfig.Append(record))
            m_ui.Message(unableToOpen, MsgIcon::Exclamation);
        if (record.m_pDisplayDlg) {
            const SWindowPlacement placement = AddedWindowPlacement();
            Q_EMIT InstrumentWindowPlaced(record.m_pDisplayDlg, placement.ptOffset,
                                          placement.bMinimized);
        }
        return;
    }
    if (save && !netConfig.Rewrite(list))
        m_ui.Message(unableToOpen, MsgIcon::Exclamation);
    int j = 0;
    for (int i = 0; i < list.GetSize(); ++i) {
        const CInstrStatus record = list.GetAt(i);
        if (!record.m_pDisplayDlg)
            continue;
        const SWindowPlacement placement = WindowPlacement(j++);
        Q_EMIT InstrumentWindowPlaced(record.m_pDisplayDlg, placement.ptOffset,
                                      placement.bMinimized);
    }
}

void CInstrLink::StartUnitPass()
{
    m_nPollPos = 0;
    if (!m_app.m_aInstrStatus.IsEmpty())
        AddCommand(m_app.m_aInstrStatus.GetAt(0).GetAddressValue(), READ_CH_UM);
    else
        EndBringUp();
}

void CInstrLink::StartParameterRead(int address)
{
    StartSendTimer(SEND_TICK_MS);
    m_phase = LinkPhase::ReadingParameters;
    m_nParamReadAddress = address;
    m_ui.SetWaitText(QStringLiteral("Receiving parametr from instrument.\r\nPlease wait..."));
    QString model;
    const int index = m_app.m_aInstrStatus.FindByAddress(address);
    if (index >= 0) {
        const CInstrStatus record = m_app.m_aInstrStatus.GetAt(index);
        model = record.m_pDisplayDlg ? record.m_pDisplayDlg->m_strModel : record.m_strModel;
    }
    for (int kind : {GET_DATE, GET_INSTR_MODEL, GET_SERIAL_NUM, GET_USER_CODE, GET_PRINT_TYPE,
                     GET_MODE_JPN, GET_PRINT_INTERV, GET_TEMPERATURE_UM, GET_ALERT_STATUS})
        AddCommand(address, kind);
    QStringList letters = {QStringLiteral("D"), QStringLiteral("E"), QStringLiteral("F"),
                           QStringLiteral("G"), QStringLiteral("H"), QStringLiteral("I")};
    if (ModelHasSpeed(model))
        letters << QStringLiteral("O") << QStringLiteral("P");
    if (ModelHasPressure(model))
        letters << QStringLiteral("L") << QStringLiteral("M") << QStringLiteral("N");
    letters << QStringLiteral("Q");
    for (const QString& letter : letters)
        AddCommand(address, GET_ALERT_LEVEL, letter);
    AddCommand(address, GET_CAL_DATE);
}

// ---------------------------------------------------------------------------------------------
// Connect, disconnect, add, remove

void CInstrLink::Connect()
{
    m_addressList.Rebuild();
    ClearInstruments();
    m_trace.SetPath(TracePath());
    m_trace.Start();
    const CConnConfig& config = m_app.m_connConfig;
    if (config.m_nConnMode == CONN_DIRECT) {
        ConnectSerial();
        if (config.m_bServerMode) {
            Q_EMIT MainTitleChanged(QStringLiteral("Stratovue - SERVER -"));
            if (m_hooks.fnStartServer)
                m_hooks.fnStartServer();
        }
    } else if (config.m_nConnMode == CONN_CLIENT) {
        Q_EMIT MainTitleChanged(QStringLiteral("Stratovue - CLIENT -"));
        if (m_hooks.fnConnectClient)
            m_hooks.fnConnectClient();
    }
}

void CInstrLink::DisconnectCommand()
{
    m_ui.Ask(QStringLiteral("Confirm disconnection ?"), MsgIcon::Information,
             {this, [this](bool yes) {
                  if (yes)
                      Disconnect();
              }});
}

void CInstrLink::Disconnect(CYesNoAnswer done)
{
    if (m_app.m_connConfig.m_nConnMode == CONN_DIRECT && m_hooks.fnStopLogging) {
        m_hooks.fnStopLogging({this, [this, done](bool stopped) {
                                   if (stopped)
                                       DisconnectNow();
                                   done(stopped);
                               }});
        return;
    }
    DisconnectNow();
    done(true);
}

void CInstrLink::DisconnectNow()
{
    const CConnConfig& config = m_app.m_connConfig;
    if (config.m_nConnMode == CONN_DIRECT) {
        StopTimers();
        m_pReconnect->Stop();
        Q_EMIT ConnectingWindowVisible(false);
        m_port.Purge();
        m_port.Close();
        m_bMaySend = false;
        m_bLineWanted = false;
        m_bLinePosted = false;
        SetConnectedFlag(false);
        if (config.m_bServerMode && m_hooks.fnStopServer)
            m_hooks.fnStopServer();
        ClearInstruments();
        Q_EMIT ConnectionStatusChanged(QStringLiteral("Disconnected"), PANE_YELLOW, PANE_DARK_RED);
        ClearQueue();
        m_pCurrent = nullptr;
        m_pDetached.reset();
        m_nParamReadAddress = -1;
        EndBringUp();
        return;
    }
    if (config.m_nConnMode == CONN_CLIENT) {
        if (m_hooks.fnDisconnectClient)
            m_hooks.fnDisconnectClient();
        SetConnectedFlag(false);
        Q_EMIT ConnectionStatusChanged(QStringLiteral("Disconnected"), PANE_RED, PANE_CYAN);
        ClearInstruments();
    }
}

void CInstrLink::Autodetect()
{
    m_ui.Ask(QStringLiteral("WARNING: Autodetect program will search all instrument "
                            "connected.\nThis program will required 2 minutes to search all "
                            "intruments.\nConfirm proceeds ?"),
             MsgIcon::Exclamation, {this, [this](bool yes) {
                                        if (!yes)
                                            return;
                                        CNetConfig(m_app.ProgramFolder()).Remove();
                                        m_addressList.Rebuild();
                                        ConnectSerial();
                                    }});
}

bool CInstrLink::IsBeingAdded(int address) const
{
    if (m_app.m_aInstrStatus.FindByAddress(address) >= 0 || m_setBringUp.contains(address))
        return true;
    if (m_pCurrent && m_pCurrent->GetKind() == PING && m_pCurrent->GetAddress() == address)
        return true;
    return std::any_of(m_queue.begin(), m_queue.end(), [address](const auto& command) {
        return command->GetKind() == PING && command->GetAddress() == address;
    });
}

bool CInstrLink::AddInstrument(int address)
{
    if (m_bScanBringUp) {
        // A PING of its own would end the scan early and its answer mix with the bring-up.
        m_ui.Message(QStringLiteral("WARNING: The instruments are still being checked.\nPlease "
                                    "add the instrument when the check has finished."),
                     MsgIcon::Exclamation);
        return false;
    }
    if (address < 0 || address >= ADDRESS_COUNT || m_addressList.IsInUse(address) ||
        IsBeingAdded(address)) {
        m_ui.Message(
            QStringLiteral("WARNING: Address is already in used.Please select another address."),
            MsgIcon::Exclamation);
        return false;
    }
    m_phase = LinkPhase::AddingInstrument;
    AddCommand(address, PING);
    return true;
}

// The instrument that was at `index` of the list is gone: nothing more is sent to it, no
// answer or time-out of its is waited for, and the cycle goes on with the instrument that took
// its place.
void CInstrLink::ForgetRemoved(int address, int index)
{
    QList<int> kinds = TakeQueuedFor(address, true);
    if (m_pCurrent && m_pCurrent->GetAddress() == address) {
        kinds.append(m_pCurrent->GetKind());
        DropCurrent();
        // No time-out for it, and a late answer of its must not pass for the next command's.
        ResetReception();
        m_bLineWanted = false;
        m_nRetries = 0;
        m_bMaySend = true;
    }
    const bool carried = kinds.contains(READ_CH) || kinds.contains(READ_CH_UM);
    if (m_nPollPos > index || (m_nPollPos == index && carried))
        --m_nPollPos;
    if (m_nPollPos >= m_app.m_aInstrStatus.GetSize())
        m_nPollPos = 0;
    m_setBringUp.remove(address);
    if (address == m_nParamReadAddress)
        EndParameterRead();
    if (kinds.contains(READ_CH))
        QueueNextReading();
    if (kinds.contains(READ_CH_UM))
        AdvanceUnitPass();
    UserCodeSettled(address);
}

void CInstrLink::RemoveInstrument(const QString& address, const QString& userCode,
                                  const QString& serial, CYesNoAnswer removed)
{
    if (address.trimmed().isEmpty()) {
        m_ui.Message(QStringLiteral("Please select the instrument to remove."),
                     MsgIcon::Information);
        removed(false);
        return;
    }
    m_ui.Ask(QStringLiteral("Confirm removing instrument\n\nAddr: %1\nUser Code: %2\n"
                            "Serial.Num:%3")
                 .arg(address, userCode, serial),
             MsgIcon::Information, {this, [this, address, removed](bool yes) {
                                        if (yes)
                                            RemoveConfirmed(address);
                                        removed(yes);
                                    }});
}

void CInstrLink::RemoveConfirmed(const QString& address)
{
    CInstrList& list = m_app.m_aInstrStatus;
    for (int i = 0; i < list.GetSize(); ++i) {
        const CInstrStatus record = list.GetAt(i);
        if (record.m_strAddress != address)
            continue;
        delete record.m_pDisplayDlg;
        list.RemoveAt(i);
        ForgetRemoved(record.GetAddressValue(), i);
        break;
    }
    Q_EMIT InstrumentRowRemoved(address);
    const int value = LeadingInt(address);
    m_addressList.MarkFree(value);
    CNetConfig(m_app.ProgramFolder()).RemoveAddress(value);
}

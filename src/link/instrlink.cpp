/*
 * Drives the instruments over a serial link: commands go out through the transport, which retries
 * them and reports back a reply, a give-up, a full buffer or a lost port, and each report comes
 * back here through a signal. Replies are decoded by command kind and update the records in
 * m_app.m_aInstrStatus, their window models and m_setupRecord, while the session holds the phase
 * and the poll position. The reading cycle keeps itself going: the handling of a reading's answer,
 * refusal or give-up queues READ_CH for the next listed instrument. The setup read queues commands
 * from GET_DATE to GET_CAL_DATE, and the last answer commits the record and asks for the setup
 * dialog.
 */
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

// Without a clock of its own the link makes a system clock.
CInstrLink::CInstrLink(CProgramState& app, IUserInterface& ui, ISerialPort& port, QObject* parent)
    : CInstrLink(app, ui, port, nullptr, parent)
{
}

CInstrLink::CInstrLink(CProgramState& app, IUserInterface& ui, ISerialPort& port, IClock& clock,
                       QObject* parent)
    : CInstrLink(app, ui, port, &clock, parent)
{
}

// The target of both public constructors: m_pOwnClock is made only when no clock is given, and
// m_clock then refers to it, so the transport and session work the same with either clock.
CInstrLink::CInstrLink(CProgramState& app, IUserInterface& ui, ISerialPort& port, IClock* clock,
                       QObject* parent)
    : QObject(parent), m_app(app), m_ui(ui), m_port(port),
      m_pOwnClock(clock ? nullptr : std::make_unique<CSystemClock>()),
      m_clock(clock ? *clock : *m_pOwnClock), m_transport(port, m_clock, m_trace, app.m_connConfig),
      m_session(app, ui, m_transport, m_trace, m_clock, *this),
      m_pReconnect(std::make_unique<CPortReconnect>(port, m_clock))
{
    qRegisterMetaType<CDisplayInstr*>();
    m_trace.SetPath(TracePath());
    // While scanning a command gets no retries, so an address with no instrument costs one
    // time-out; otherwise RetriesFor decides.
    m_transport.SetRetryPolicy([this](const CCommand& command) {
        return m_session.Phase() == LinkPhase::Scanning ? 0 : RetriesFor(command);
    });
    // Every transport event reaches the handlers below through these connections; the session's
    // signals are passed straight on.
    connect(&m_transport, &CLinkTransport::CommandSent, this, &CInstrLink::OnCommandSent);
    connect(&m_transport, &CLinkTransport::ReplyReceived, this, &CInstrLink::OnReply);
    connect(&m_transport, &CLinkTransport::GaveUp, this, &CInstrLink::OnGaveUp);
    connect(&m_transport, &CLinkTransport::BufferFull, this, &CInstrLink::OnBufferFull);
    connect(&m_transport, &CLinkTransport::PortLost, this, &CInstrLink::OnPortLost);
    connect(m_pReconnect.get(), &CPortReconnect::Reopened, this, &CInstrLink::OnPortReopened);
    connect(&m_session, &CConnectSession::ConnectingWindowVisible, this,
            &CInstrLink::ConnectingWindowVisible);
    connect(&m_session, &CConnectSession::BusyChanged, this, &CInstrLink::BusyChanged);
    connect(&m_session, &CConnectSession::ScanFinished, this, &CInstrLink::ScanFinished);
    connect(&m_session, &CConnectSession::BringUpFinished, this, &CInstrLink::BringUpFinished);
    connect(&m_session, &CConnectSession::InstrumentWindowPlaced, this,
            &CInstrLink::InstrumentWindowPlaced);
}

CInstrLink::~CInstrLink()
{
    // Timers stop first, so nothing is sent or timed out while the window models are being
    // removed.
    m_transport.StopTimers();
    // The models were made for this link's instruments and speak to its user interface: they
    // go with it.
    m_app.m_instrWindows.RemoveAll();
}

QString CInstrLink::CurrentDateTimeParam() const
{
    return EncodeDateTime(m_clock.Now());
}

QString CInstrLink::TracePath() const
{
    return m_app.FilePath(QLatin1String(TRACE_FILE));
}

// ---------------------------------------------------------------------------------------------
// Queue and timers

void CInstrLink::AddCommand(int address, int kind, const QString& p1, const QString& p2)
{
    // A command the transport refuses to queue is reported and dropped.
    if (!m_transport.AddCommand(address, kind, p1, p2))
        m_ui.Message(QStringLiteral("Syntax message incorrect"), MsgIcon::Exclamation);
}

void CInstrLink::OnCommandSent(const QByteArray& frame)
{
    // frame.mid(1, 2) is read as two hex digits of address after the first byte: "0A" gives 10,
    // shown as 010.
    SetConnectingText(QString::asprintf("Checking instrument on COM%d at address: %.3d",
                                        m_app.m_connConfig.m_nComPort,
                                        HexToByte(QString::fromLatin1(frame.mid(1, 2)))));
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

// The transport gave the command up after its retries: whatever it was part of goes on without
// it.
void CInstrLink::OnGaveUp(const CCommand* command, bool bTimeout)
{
    const bool scanning = m_session.Phase() == LinkPhase::Scanning;
    QString message;
    // The message is built only outside the scan; failures during the scan are never reported.
    if (!scanning && command)
        message = QString::asprintf("Instr(%d) Command %s param %s : %s", command->GetAddress(),
                                    qPrintable(GetCommandName(command->GetKind())),
                                    command->GetParam().toLatin1().constData(),
                                    bTimeout ? "Timeout Expired" : "Bad Reply Received");
    const int kind = command ? command->GetKind() : -1;
    const int address = command ? command->GetAddress() : -1;
    // A setting that fails during the setup read goes to AbandonSettings, which drops the other
    // queued settings with it; nothing else here runs for it.
    if (!scanning && m_session.Phase() == LinkPhase::ReadingParameters && IsSettingKind(kind)) {
        AbandonSettings(*command);
        return;
    }
    if (bTimeout)
        m_trace.Timeout(message);
    if (kind == READ_CH) {
        // Its time-outs are never reported by message box.
        ReadingFailed(address);
        return;
    }
    // A null command, or any failure during the scan, ends here: an address that stays silent is
    // just not added.
    if (scanning || kind == -1)
        return;
    // An instrument that stops answering in its bring-up is taken offline at once, which
    // tells the user; the other failures are reported by their message.
    const bool silentBringUp = bTimeout && m_session.IsBringingUp(address);
    // AfterAbandon carries the sequence on; with bTimeout set it also ends the bring-up for that
    // address.
    AfterAbandon(kind, address, bTimeout);
    if (!silentBringUp)
        m_ui.Message(message, MsgIcon::None);
}

void CInstrLink::ReadingFailed(int address)
{
    const int index = m_app.m_aInstrStatus.FindByAddress(address);
    // An address no longer in the list only moves the cycle on.
    if (index < 0) {
        QueueNextReading();
        return;
    }
    // By address: the instrument that did not answer, wherever the list has moved it.
    TakeOffline(index);
    // QueueNextReading then steps one past it: index 2 of 4 queues the reading of index 3.
    m_session.SetPollPosition(index);
    QueueNextReading();
}

// The command was dropped without an answer to act on (refused, wrong status, no usable
// reply): the sequence it belongs to goes on without it.
void CInstrLink::AfterAbandon(int kind, int address, bool bSilent)
{
    // Any failure for the instrument being read for the setup dialog ends that read, whatever the
    // command kind.
    if (m_session.Phase() == LinkPhase::ReadingParameters && address == m_nParamReadAddress) {
        EndParameterRead();
        return;
    }
    if (bSilent && m_session.IsBringingUp(address))
        m_session.BringUpFailed(address);
    // A failed GET_USER_CODE still settles the session's user-code wait, since no answer will come
    // to settle it.
    if (kind == GET_USER_CODE)
        m_session.UserCodeSettled(address);
    else if (kind == READ_CH_UM && m_session.Phase() != LinkPhase::ReadingParameters)
        m_session
            .AdvanceUnitPass(); // the unit stays unknown; among the setup's settings it is one read
}

// Takes the queued commands for the address out of the queue; the command in flight stays.
// The reading and unit commands that carry the cycles on go too only when asked.
void CInstrLink::EndParameterRead()
{
    // Without all its parameters the setup dialog would show, and write back, values the
    // instrument never sent: the read ends here, and the failure was reported.
    const int address = std::exchange(m_nParamReadAddress, -1);
    // With false, the reading and unit commands stay queued, so both cycles go on after the read
    // ends.
    m_session.TakeQueuedFor(address, false);
    m_session.SetPhase(LinkPhase::Polling);
    m_ui.SetWaitText(QString());
    // Back to polling, with the tick restarted for the list as it stands.
    m_session.RestartTickForList();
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
    // READ_CH_UM counts as a setting so that a unit read failing during the setup read is
    // abandoned along with the settings.
    case READ_CH_UM:
        return true;
    default:
        return false;
    }
}

void CInstrLink::EndSettingWrite()
{
    m_session.SetPhase(LinkPhase::Polling);
    m_ui.SetWaitText(QString());
}

void CInstrLink::AbandonSettings(const CCommand& current)
{
    // The instrument stopped answering in the middle of the setup dialog's settings: the
    // ones still queued would each wait through every retry. They are dropped together and
    // the user is told once which settings did not reach the instrument; the readings go on
    // and take the instrument offline if it stays silent.
    const int address = current.GetAddress();
    QStringList names;
    // Alert levels carry their letter, so the user sees which level was lost.
    auto name = [](const CCommand& c) {
        if (c.GetKind() == SET_ALERT_LEVEL)
            return QStringLiteral("alert level %1").arg(c.GetParam());
        return GetCommandName(c.GetKind());
    };
    names << name(current);
    const auto taken =
        m_transport.TakeQueued([](const CCommand& c) { return IsSettingKind(c.GetKind()); });
    // Example: with C failing and A then B queued, the names read C, B, A.
    for (const auto& command : taken)
        names.insert(1, name(*command)); // the queue's head is sent last
    m_trace.Timeout(QStringLiteral("Instr(%1) settings abandoned").arg(address));
    // The phase returns to polling before the message is shown.
    EndSettingWrite();
    m_ui.Message(QStringLiteral("ERROR: Instrument %1 did not answer. These settings did not "
                                "reach it: %2.")
                     .arg(FormatAddress(address), names.join(QStringLiteral(", "))),
                 MsgIcon::Exclamation);
}

void CInstrLink::TakeOffline(int index)
{
    // The record is a copy; the change counts only after SetAt.
    CInstrStatus record = m_app.m_aInstrStatus.GetAt(index);
    // Already offline: no second warning is emitted.
    if (!record.m_bOnline)
        return;
    record.m_bOnline = false;
    if (CDisplayInstr* window = WindowOf(record))
        window->SetOffline();
    m_app.m_aInstrStatus.SetAt(index, record);
    Q_EMIT OfflineWarning(QStringLiteral("WARNING:\nInstrument %1 (addr: %2) is offline.")
                              .arg(record.m_strUserCode, record.m_strAddress));
}

QString CInstrLink::InstrumentNote(int address) const
{
    // The messages of the reading cycle say which instrument they are about.
    const int index = m_app.m_aInstrStatus.FindByAddress(address);
    // An unknown address gives an empty user code, but its formatted address still shows.
    const QString userCode =
        index >= 0 ? m_app.m_aInstrStatus.GetAt(index).m_strUserCode : QString();
    return QStringLiteral("\n\nInstrument: %1 (addr: %2)").arg(userCode, FormatAddress(address));
}

void CInstrLink::OnBufferFull()
{
    // Shown after the bytes at hand are sorted out, as the reader did it beside the
    // user-interface thread.
    const CCommand* current = m_transport.CurrentCommand();
    const QString text = QStringLiteral("ERROR: Serial buffer full.") +
                         (current ? InstrumentNote(current->GetAddress()) : QString());
    // Queued, so the message is shown from the event loop after this handler has returned.
    QMetaObject::invokeMethod(
        this, [this, text]() { m_ui.Message(text, MsgIcon::None); }, Qt::QueuedConnection);
}

void CInstrLink::OnPortLost(const QString& reason)
{
    // A setup read in progress is forgotten; its wait text is cleared below.
    m_nParamReadAddress = -1;
    // Chooses OnPortReopened's path: true resumes the reading cycle, false starts a new scan; a
    // loss during the scan or the scan's bring-up counts as false.
    m_bPollingWhenLost = m_session.Phase() != LinkPhase::Scanning && !m_session.InScanBringUp();
    m_session.Stop();
    Q_EMIT ConnectingWindowVisible(false);
    // Each online record goes offline with its window, without the per-instrument warning that
    // TakeOffline would emit.
    for (int i = 0; i < m_app.m_aInstrStatus.GetSize(); ++i) {
        CInstrStatus record = m_app.m_aInstrStatus.GetAt(i);
        if (!record.m_bOnline)
            continue;
        record.m_bOnline = false;
        if (CDisplayInstr* window = WindowOf(record))
            window->SetOffline();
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
    // A wait window of the bring-up or a setup read would wait for nothing from now on.
    m_ui.SetWaitText(QString());
    // Only with auto reconnect does CPortReconnect try to reopen the same device at the stored
    // rate; otherwise the user has to Connect again.
    if (reconnect) {
        m_trace.Note(QStringLiteral("Serial port lost: waiting for %1").arg(device));
        m_pReconnect->Start(device, config.m_nComBaudRate);
    }
    Q_EMIT PortLost();
}

void CInstrLink::OnPortReopened()
{
    m_trace.Note(QStringLiteral("Serial port back: %1").arg(m_pReconnect->Device()));
    // The flag is read and reset in one step, so a later loss decides afresh.
    if (!std::exchange(m_bPollingWhenLost, false)) {
        // Lost before the instruments were known: the check starts over, as Connect starts it.
        m_addressList.Rebuild();
        ClearInstruments();
        m_session.StartScan();
        return;
    }
    // The transport goes first, then the connected flag and status, then the cycle resumes with
    // the old records.
    m_transport.PortReopened();
    SetConnectedFlag(true);
    Q_EMIT ConnectionStatusChanged(ConnectedStatusText(), PANE_GREEN, PANE_CYAN);
    // The records, windows and poll order are those of before: no scan, no bring-up. Each
    // instrument comes back online with its first good reading.
    m_session.ResumeReadingCycle();
}

QString CInstrLink::ConnectedStatusText() const
{
    // The device behind the port name follows, for the user who has to find it.
    const int comPort = m_app.m_connConfig.m_nComPort;
    // Example: COM2 at 9600 gives "Connected to COM2 9600 8,N,1" followed by the device in
    // brackets.
    return QString::asprintf("Connected to COM%d %d 8,N,1", comPort,
                             m_app.m_connConfig.m_nComBaudRate) +
           QStringLiteral(" (%1)").arg(ComDevicePath(m_app.m_settings, comPort));
}

// ---------------------------------------------------------------------------------------------
// Reply handling

void CInstrLink::OnReply(const CCommand& command, const QByteArray& raw)
{
    const SReply reply = DecodeReply(command.GetKind(), raw);
    if (reply.eType == ReplyType::Empty) {
        m_ui.Message(QStringLiteral("WARNING: Empty message received") +
                         InstrumentNote(command.GetAddress()),
                     MsgIcon::None);
        // Nothing else would wake the link up again: treat the line as no answer at all.
        if (m_transport.CurrentCommand())
            m_transport.TreatAsTimeout();
        return;
    }
    const int kind = command.GetKind();

    if (reply.eType == ReplyType::Refused) {
        const QString message =
            QString::asprintf("WARNING Instrument%s: Command not recognized.\n\n(Command = %d "
                              ",param = %s)",
                              qPrintable(FormatAddress(command.GetAddress())), kind,
                              command.GetParam().toLatin1().constData());
        // A refused reading is skipped, and the cycle moves on to the next instrument.
        if (kind == READ_CH) {
            m_transport.DropCurrent();
            QueueNextReading();
        } else if (kind == GET_MODE_JPN) {
            const int index = m_app.m_aInstrStatus.FindByAddress(command.GetAddress());
            if (index < 0) {
                m_transport.DropCurrent();
            } else {
                CInstrStatus record = m_app.m_aInstrStatus.GetAt(index);
                if (++record.m_nModeQueryFailures >= MAX_MODE_QUERIES) {
                    m_transport.DropCurrent();
                    record.m_nModeQueryFailures = 0;
                }
                m_app.m_aInstrStatus.SetAt(index, record);
            }
        } else {
            const int address = command.GetAddress();
            m_transport.DropCurrent();
            AfterAbandon(kind, address, false);
            // A refused SET_ALERT_STATUS ends the setting write, as its answer would have.
            if (kind == SET_ALERT_STATUS)
                EndSettingWrite();
            m_ui.Message(message, MsgIcon::None);
        }
        // Finish is called on every refused path, whether or not the command was dropped.
        m_transport.Finish();
        return;
    }
    if (reply.eType == ReplyType::WrongStatus) {
        const int address = command.GetAddress();
        const QString message =
            QString::asprintf(
                "WARNING : WRONG INSTR STATUS Received.\n\n(Command = %d ,param = %s)", kind,
                command.GetParam().toLatin1().constData()) +
            InstrumentNote(address);
        m_transport.DropCurrent();
        // Nothing else would queue the next reading: without this the cycle stops for good.
        // An instrument that answers every reading so is told of once, not every cycle.
        bool tell = true;
        // Example: an address that answers every reading with a wrong status is told of once; a
        // good reading takes it out of the set, so a later fault is told again.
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
        m_transport.Finish();
        return;
    }
    if (!HasReplyShape(kind, raw)) {
        // Nothing in it can be stored or shown: as good as no answer.
        m_transport.RejectReply(QStringLiteral("not the answer's shape"));
        return;
    }

    switch (kind) {
    case PING:
        HandlePing(command);
        m_transport.DropCurrent();
        // The instruments need half a second after answering a PING before the next frame.
        m_transport.FinishAfterPause(PING_PAUSE_MS);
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
    // Returns at once: HandleReadChUm drops and finishes the command itself.
    case READ_CH_UM: {
        HandleReadChUm(command, reply.nValue);
        return;
    }
    case READ_CH:
        // false means HandleReadCh has already dropped the command and queued a restart; only
        // Finish is left.
        if (!HandleReadCh(command, reply)) {
            m_transport.Finish();
            return;
        }
        break;
    case GET_DATE:
        // GET_DATE is the first command StartParameterRead queues, so its answer starts a fresh
        // setup record.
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
        m_transport.DropCurrent();
        m_ui.Message(QStringLiteral("Reset Max-Min-Avg values successfully"), MsgIcon::Information);
        m_transport.Finish();
        return;
    default: // acknowledgements
        break;
    }
    // Each case that breaks out of the switch ends here: the command is dropped, then finished.
    m_transport.DropCurrent();
    m_transport.Finish();
}

void CInstrLink::QueueNextReading()
{
    const int n = m_app.m_aInstrStatus.GetSize();
    if (n == 0)
        return;
    const int position = m_session.PollPosition();
    // Example with 3 instruments: position 1 goes to 2, position 2 to 0, and -1 or 5 to 0.
    m_session.SetPollPosition(position < 0 || position >= n ? 0 : (position + 1) % n);
    AddCommand(m_app.m_aInstrStatus.GetAt(m_session.PollPosition()).GetAddressValue(), READ_CH);
}

void CInstrLink::HandleReadChUm(const CCommand& command, int unit)
{
    CInstrList& list = m_app.m_aInstrStatus;
    const int index = list.FindByAddress(command.GetAddress());
    // The unit goes to the window only; the record is left as it is.
    if (index >= 0) {
        if (CDisplayInstr* window = WindowOf(list.GetAt(index)))
            window->m_nTempUnit = TemperatureUnit(unit);
    }
    if (m_session.Phase() == LinkPhase::ReadingParameters) {
        // A unit read among the setup dialog's settings is for that one instrument: the
        // commands behind it (SET_ALERT_STATUS last of all) still have to reach it.
        m_transport.DropCurrent();
        m_transport.Finish();
        return;
    }
    // Outside the setup read the unit pass goes on; when AdvanceUnitPass returns false the command
    // is dropped here, when true it is left in place.
    if (!m_session.AdvanceUnitPass())
        m_transport.DropCurrent();
    m_transport.Finish();
}

bool CInstrLink::HandleReadCh(const CCommand& command, const SReply& reply)
{
    CInstrList& list = m_app.m_aInstrStatus;
    const QString& line = reply.strText;
    const int n = list.GetSize();
    // An empty list: nothing is updated or queued, and OnReply drops the command.
    if (n == 0)
        return true;
    // A position out of range restarts the cycle at the first instrument; this reading is neither
    // shown nor stored.
    if (m_session.PollPosition() < 0 || m_session.PollPosition() >= n) {
        m_session.SetPollPosition(0);
        AddCommand(list.GetAt(0).GetAddressValue(), READ_CH);
        return true;
    }
    // Emitted with the position as it stands before the search below.
    Q_EMIT ReadingReceived(m_session.PollPosition(), line);

    bool found = false;
    // At most n steps: the position is rotated until it points at the record with the answering
    // address, so position 1 moves to 3 when that record has it.
    for (int tries = 0; tries < n; ++tries) {
        if (list.GetAt(m_session.PollPosition()).GetAddressValue() == command.GetAddress()) {
            found = true;
            break;
        }
        m_session.SetPollPosition((m_session.PollPosition() + 1) % n);
    }
    if (!found) {
        // Only the stale readings go: settings queued behind a reading for an address the
        // setup dialog has just changed must still reach the instrument.
        m_transport.DropCurrent();
        m_transport.TakeQueued([](const CCommand& c) { return c.GetKind() == READ_CH; });
        m_session.SetPollPosition(0);
        AddCommand(list.GetAt(0).GetAddressValue(), READ_CH);
        return false;
    }

    CInstrStatus record = list.GetAt(m_session.PollPosition());
    // A reading from an offline instrument brings it back online: its window loses the offline
    // prefix, setup is enabled again, and its clock is set to now.
    if (!record.m_bOnline) {
        if (CDisplayInstr* window = WindowOf(record)) {
            const QString title = window->GetTitle();
            // mid(10) removes the first ten characters, the length of "OFFLINE - ".
            if (title.contains(QLatin1String("OFFLINE - ")))
                window->SetTitle(title.mid(10));
            window->EnableSetup(true);
        }
        record.m_bOnline = true;
        list.SetAt(m_session.PollPosition(), record);
        // SET_DATE carries the current date and time as its second parameter.
        AddCommand(record.GetAddressValue(), SET_DATE, QString(), CurrentDateTimeParam());
    }

    const QStringList& fields = reply.aFields;
    if (CDisplayInstr* window = WindowOf(record)) {
        window->EnableSetup(true);
        // The first eight fields of the reading go to the window, which then redraws.
        for (int k = 0; k < 8; ++k)
            window->m_strField[k] = fields.at(k);
        window->Update();
    }
    Q_EMIT ReadingDecoded(record.GetAddressValue(), fields);
    // After a good reading, a later wrong status from this address is told again.
    m_setWrongReadingTold.remove(record.GetAddressValue());

    // Update() may have let other work run; the list is read again.
    const int size = list.GetSize();
    if (size > 0) {
        // The next reading is queued here rather than in OnReply.
        m_session.SetPollPosition((m_session.PollPosition() + 1) % size);
        AddCommand(list.GetAt(m_session.PollPosition()).GetAddressValue(), READ_CH);
    }
    return true;
}

void CInstrLink::HandlePing(const CCommand& command)
{
    CInstrStatus record;
    record.m_strAddress = FormatAddress(command.GetAddress());
    // PrefillFromNetConfig fills what it can before the new record is added to the list.
    m_session.PrefillFromNetConfig(record);
    m_app.m_aInstrStatus.Add(record);
    SetConnectingText(m_strConnectingText + QStringLiteral("\nINSTRUMENT FOUND"));
    // The first instrument found in a scan marks the link connected; later finds see m_bConnected
    // already set.
    if (m_session.Phase() == LinkPhase::Scanning && !m_bConnected) {
        SetConnectedFlag(true);
        Q_EMIT ConnectionStatusChanged(ConnectedStatusText(), PANE_GREEN, PANE_CYAN);
    }
    if (m_session.Phase() == LinkPhase::AddingInstrument)
        m_session.StartAddedBringUp(command.GetAddress());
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
    // Only print types 0 to 3 have a title, any other gives an empty one; type 1 gives "MAX - code
    // (addr 010)".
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
    // During the setup read the user code is not stored anywhere: the function returns before the
    // record changes.
    if (m_session.Phase() == LinkPhase::ReadingParameters)
        return;
    record.m_strUserCode = userCode;
    list.SetAt(index, record);
    // A user code the session is waiting for settles that wait; any other builds or renews the
    // instrument's window.
    if (m_session.IsAwaitingUserCode(command.GetAddress()))
        m_session.UserCodeSettled(command.GetAddress());
    else
        BringUpWindow(index);
}

void CInstrLink::BringUpWindow(int index)
{
    CInstrList& list = m_app.m_aInstrStatus;
    CInstrStatus record = list.GetAt(index);
    // The address is marked in use before the window exists, so AddInstrument refuses it from now
    // on.
    m_addressList.MarkInUse(record.GetAddressValue());
    CDisplayInstr* window = WindowModelFor(record);
    if (!record.m_bOnline)
        window->SetOffline();
    Q_EMIT InstrumentWindowCreated(window);

    // An instrument that stopped answering has nothing to read.
    if (record.m_bOnline) {
        // Twelve alert levels, then the status: HandleAlertStatus copies the levels collected in
        // m_setupRecord, so they have to be read first.
        for (const char* letter : kBringUpAlertLetters)
            AddCommand(record.GetAddressValue(), GET_ALERT_LEVEL, QLatin1String(letter));
        AddCommand(record.GetAddressValue(), GET_ALERT_STATUS);
    }
    Q_EMIT InstrumentRowAdded(record.m_strAddress, record.m_strUserCode, record.m_strSerialNum);
}

CDisplayInstr* CInstrLink::WindowOf(const CInstrStatus& record) const
{
    return m_app.m_instrWindows.Find(record.GetAddressValue());
}

CDisplayInstr* CInstrLink::WindowModelFor(const CInstrStatus& record)
{
    // A second user-code answer for the same instrument renews the window it already has.
    CDisplayInstr* window = WindowOf(record);
    // Only a newly made window is wired to the user interface, the program folder and the setup
    // request.
    if (!window)
        window = m_app.m_instrWindows.Create(record.GetAddressValue(), [this](CDisplayInstr& w) {
            // Recording errors and the save question reach the user through the same seam.
            w.SetUserInterface(&m_ui);
            w.SetProgramFolder(m_app.ProgramFolder());
            connect(&w, &CDisplayInstr::SetupRequested, this, &CInstrLink::StartParameterRead);
        });
    window->m_strSerialNum = record.m_strSerialNum;
    window->m_strUserCode = record.m_strUserCode;
    window->m_strModel = record.m_strModel;
    // The title uses the print type in m_setupRecord, the last one read, not a value of this
    // record.
    window->SetTitle(
        WindowTitle(m_setupRecord.m_nPrintType, record.m_strUserCode, record.m_strAddress));
    return window;
}

void CInstrLink::HandleAlertLevel(const CCommand& command, int raw)
{
    // A letter that names no slot is ignored.
    const int slot = AlertSlotFromLetter(command.GetParam());
    if (slot < 0)
        return;
    m_setupRecord.m_nAlertLevel[slot] = AlertLevelFromWire(slot, raw);
}

void CInstrLink::HandleAlertStatus(const CCommand& command, int word)
{
    // The status goes into m_setupRecord even for an address missing from the list.
    m_setupRecord.m_wAlertStatus = std::uint16_t(word);
    const int index = m_app.m_aInstrStatus.FindByAddress(command.GetAddress());
    if (index < 0)
        return;
    CInstrStatus record = m_app.m_aInstrStatus.GetAt(index);
    record.m_wAlertStatus = m_setupRecord.m_wAlertStatus;
    // The levels copied are those that the GET_ALERT_LEVEL answers put into m_setupRecord before.
    record.m_nAlertLevel = m_setupRecord.m_nAlertLevel;
    m_app.m_aInstrStatus.SetAt(index, record);
    if (CDisplayInstr* window = WindowOf(record)) {
        window->m_wAlertStatus = record.m_wAlertStatus;
        // Only the first ALERT_LEVEL_WINDOW_SLOTS levels go to the window.
        for (int i = 0; i < ALERT_LEVEL_WINDOW_SLOTS; ++i)
            window->m_nAlertLevel[i] = record.m_nAlertLevel[i];
    }
}

void CInstrLink::HandleCalDate(const CCommand& command, const QString& calDate)
{
    m_setupRecord.m_strCalDate = calDate;
    // GET_CAL_DATE is the last command of the setup read; with the address cleared, later failures
    // for this instrument no longer end a read.
    m_nParamReadAddress = -1;
    const int index = m_app.m_aInstrStatus.FindByAddress(command.GetAddress());
    if (index >= 0) {
        CInstrStatus record = m_app.m_aInstrStatus.GetAt(index);
        // Everything the read gathered goes into the record at once, after its last answer.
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
        // The wait text is cleared first, then the setup dialog is asked for with the user code in
        // its title.
        Q_EMIT SetupDialogRequested(
            record.GetAddressValue(),
            QStringLiteral("Instrument setup (%1)").arg(record.m_strUserCode));
        if (CDisplayInstr* window = WindowOf(record)) {
            window->m_wAlertStatus = record.m_wAlertStatus;
            for (int i = 0; i < ALERT_LEVEL_WINDOW_SLOTS; ++i)
                window->m_nAlertLevel[i] = record.m_nAlertLevel[i];
        }
    }
    m_session.RestartTickForList();
}

void CInstrLink::HandleModeJpn(const CCommand& command, int japanMode)
{
    const int index = m_app.m_aInstrStatus.FindByAddress(command.GetAddress());
    if (index >= 0) {
        CInstrStatus record = m_app.m_aInstrStatus.GetAt(index);
        // A good answer also resets the count of refused mode queries.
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
    // Emits only on a change, so setting the same value twice signals once.
    if (m_bConnected == connected)
        return;
    m_bConnected = connected;
    Q_EMIT ConnectedChanged(connected);
}

void CInstrLink::SetConnected(bool connected)
{
    SetConnectedFlag(connected);
}

void CInstrLink::ClearRecords()
{
    m_app.m_instrWindows.RemoveAll();
    m_app.m_aInstrStatus.RemoveAll();
    // The generation counter goes up with each clear of the list.
    ++m_nListGeneration;
}

void CInstrLink::ResetReplyState()
{
    m_nParamReadAddress = -1;
    m_setWrongReadingTold.clear();
}

void CInstrLink::SkipScan()
{
    m_session.SkipScan();
}

void CInstrLink::ClearInstruments()
{
    ClearRecords();
    Q_EMIT InstrumentRowsCleared();
}

void CInstrLink::StartParameterRead(int address)
{
    // The send tick is started so that the commands queued below go out.
    m_transport.StartTicking(SEND_TICK_MS);
    m_session.SetPhase(LinkPhase::ReadingParameters);
    m_nParamReadAddress = address;
    m_ui.SetWaitText(QStringLiteral("Receiving parametr from instrument.\r\nPlease wait..."));
    QString model;
    const int index = m_app.m_aInstrStatus.FindByAddress(address);
    if (index >= 0) {
        const CInstrStatus record = m_app.m_aInstrStatus.GetAt(index);
        const CDisplayInstr* window = WindowOf(record);
        // The window's model is preferred to the record's to choose which alert letters are read.
        model = window ? window->m_strModel : record.m_strModel;
    }
    // GET_DATE comes first and GET_CAL_DATE last: the first answer resets m_setupRecord, the last
    // commits it and asks for the setup dialog.
    for (int kind : {GET_DATE, GET_INSTR_MODEL, GET_SERIAL_NUM, GET_USER_CODE, GET_PRINT_TYPE,
                     GET_MODE_JPN, GET_PRINT_INTERV, GET_TEMPERATURE_UM, GET_ALERT_STATUS})
        AddCommand(address, kind);
    QStringList letters = {QStringLiteral("D"), QStringLiteral("E"), QStringLiteral("F"),
                           QStringLiteral("G"), QStringLiteral("H"), QStringLiteral("I")};
    // Example: a model with speed but no pressure reads D to I, O, P and Q, nine levels.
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
    // Any reconnect attempt stops before the new connection is built.
    m_pReconnect->Stop();
    m_addressList.Rebuild();
    ClearInstruments();
    m_trace.SetPath(TracePath());
    // The trace starts over for each Connect, at the path that TracePath gives now.
    m_trace.Start();
    const CConnConfig& config = m_app.m_connConfig;
    // Only direct mode scans; client mode hands over to its hook, and any other mode does nothing
    // here.
    if (config.m_nConnMode == CONN_DIRECT) {
        m_session.StartScan();
        if (config.m_bServerMode) {
            Q_EMIT MainTitleChanged(QStringLiteral("Stratovue - SERVER -"));
            // Hooks are optional; an unset one is skipped.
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
    // In direct mode with a stop-logging hook the disconnect waits for its answer; if logging was
    // not stopped nothing is disconnected and done gets false.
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
    m_pReconnect->Stop();
    const CConnConfig& config = m_app.m_connConfig;
    if (config.m_nConnMode == CONN_DIRECT) {
        // The transport is shut down first, then the flag, the server, the records and the status
        // follow.
        m_transport.Shutdown();
        Q_EMIT ConnectingWindowVisible(false);
        SetConnectedFlag(false);
        if (config.m_bServerMode && m_hooks.fnStopServer)
            m_hooks.fnStopServer();
        ClearInstruments();
        Q_EMIT ConnectionStatusChanged(QStringLiteral("Disconnected"), PANE_YELLOW, PANE_DARK_RED);
        m_nParamReadAddress = -1;
        m_session.Stop();
        return;
    }
    if (config.m_nConnMode == CONN_CLIENT) {
        if (m_hooks.fnDisconnectClient)
            m_hooks.fnDisconnectClient();
        SetConnectedFlag(false);
        // Client mode clears its records too, but it has no transport or session to stop here.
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
                                        // The stored network configuration is removed before the
                                        // new scan starts.
                                        CNetConfig(m_app.ProgramFolder()).Remove();
                                        m_pReconnect->Stop();
                                        m_addressList.Rebuild();
                                        m_session.StartScan();
                                    }});
}

bool CInstrLink::IsBeingAdded(int address) const
{
    // An address counts as being added when it is listed, in bring-up, or has a PING in flight or
    // queued.
    if (m_app.m_aInstrStatus.FindByAddress(address) >= 0 || m_session.IsBringingUp(address))
        return true;
    const auto isPing = [address](const CCommand& command) {
        return command.GetKind() == PING && command.GetAddress() == address;
    };
    const CCommand* current = m_transport.CurrentCommand();
    return (current && isPing(*current)) || m_transport.AnyQueued(isPing);
}

bool CInstrLink::AddInstrument(int address)
{
    if (m_session.InScanBringUp()) {
        // A PING of its own would end the scan early and its answer mix with the bring-up.
        m_ui.Message(QStringLiteral("WARNING: The instruments are still being checked.\nPlease "
                                    "add the instrument when the check has finished."),
                     MsgIcon::Exclamation);
        return false;
    }
    // Addresses run from 0 to ADDRESS_COUNT - 1; one that is negative, too large, in use or
    // pending is refused.
    if (address < 0 || address >= ADDRESS_COUNT || m_addressList.IsInUse(address) ||
        IsBeingAdded(address)) {
        m_ui.Message(
            QStringLiteral("WARNING: Address is already in used.Please select another address."),
            MsgIcon::Exclamation);
        return false;
    }
    // In this phase the PING answer starts the instrument's bring-up from HandlePing.
    m_session.SetPhase(LinkPhase::AddingInstrument);
    AddCommand(address, PING);
    return true;
}

// The instrument that was at `index` of the list is gone: nothing more is sent to it, no
// answer or time-out of its is waited for, and the cycle goes on with the instrument that took
// its place.
void CInstrLink::ForgetRemoved(int address, int index)
{
    // With true the cycle's reading and unit commands are taken too, and their kinds come back so
    // the cycles can be carried on below.
    QList<int> kinds = m_session.TakeQueuedFor(address, true);
    const CCommand* current = m_transport.CurrentCommand();
    if (current && current->GetAddress() == address) {
        kinds.append(current->GetKind());
        m_transport.CancelInFlight();
    }
    const bool carried = kinds.contains(READ_CH) || kinds.contains(READ_CH_UM);
    int position = m_session.PollPosition();
    // Example: removing index 1 moves position 3 to 2; position 1 with its reading taken moves to
    // 0, so QueueNextReading picks index 1, the instrument that took its place.
    if (position > index || (position == index && carried))
        --position;
    if (position >= m_app.m_aInstrStatus.GetSize())
        position = 0;
    m_session.SetPollPosition(position);
    m_session.ForgetBringUp(address);
    if (address == m_nParamReadAddress)
        EndParameterRead();
    if (kinds.contains(READ_CH))
        QueueNextReading();
    if (kinds.contains(READ_CH_UM))
        m_session.AdvanceUnitPass();
    // Any user-code wait for the address is settled as well.
    m_session.UserCodeSettled(address);
}

void CInstrLink::RemoveInstrument(const QString& address, const QString& userCode,
                                  const QString& serial, CYesNoAnswer removed)
{
    if (address.trimmed().isEmpty()) {
        m_ui.Message(QStringLiteral("Please select the instrument to remove."),
                     MsgIcon::Information);
        // removed gets false, and no question is asked.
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
    // Only the first record whose address text matches exactly is removed.
    for (int i = 0; i < list.GetSize(); ++i) {
        const CInstrStatus record = list.GetAt(i);
        if (record.m_strAddress != address)
            continue;
        // The window goes before the record, and ForgetRemoved runs after RemoveAt, so it sees the
        // shortened list.
        m_app.m_instrWindows.Remove(record.GetAddressValue());
        list.RemoveAt(i);
        ForgetRemoved(record.GetAddressValue(), i);
        break;
    }
    // The row, the address and the stored network entry are freed even when no record matched.
    Q_EMIT InstrumentRowRemoved(address);
    const int value = LeadingInt(address);
    m_addressList.MarkFree(value);
    CNetConfig(m_app.ProgramFolder()).RemoveAddress(value);
}

#include "link/connectsession.h"

#include "base/codec.h"
#include "base/userinterface.h"
#include "link/command.h"
#include "link/linktrace.h"
#include "link/linktransport.h"
#include "link/programstate.h"
#include "link/serialport.h"
#include "link/windowplacement.h"
#include "registry/instrstatus.h"

#include <utility>

CConnectSession::CConnectSession(CProgramState& app, IUserInterface& ui, CLinkTransport& transport,
                                 CLinkTrace& trace, IClock& clock, ISessionHost& host,
                                 QObject* parent)
    : QObject(parent), m_app(app), m_ui(ui), m_transport(transport), m_trace(trace), m_clock(clock),
      m_host(host)
{
    connect(&m_transport, &CLinkTransport::QueueEmpty, this, &CConnectSession::OnQueueEmpty);
}

QString CConnectSession::CurrentDateTimeParam() const
{
    return EncodeDateTime(m_clock.Now());
}

// Every state is entered here, with what entering it does whatever led to it.
void CConnectSession::Enter(SessionState state)
{
    m_eState = state;
    switch (state) {
    case SessionState::Disconnected:
    case SessionState::Running:
        m_setBringUp.clear();
        m_setAwaitingUserCode.clear();
        if (std::exchange(m_bScanBringUp, false))
            Q_EMIT BringUpFinished();
        break;
    case SessionState::Scanning:
        m_bScanBringUp = true;
        // Blank lines, addresses outside 0 to 255, lines that are no instrument lines and
        // repeated addresses are not scanned; the network check tells the user about them.
        m_netConfig = CNetConfig(m_app.ProgramFolder()).Read();
        if (m_netConfig.bFound) {
            m_trace.Note(QStringLiteral("NetConfig.ini found"));
            for (int address : m_netConfig.aAddresses)
                m_transport.AddCommand(address, PING);
        } else {
            m_trace.Note(QStringLiteral("NetConfig.ini not found --> check all address"));
            for (int address = 0; address < ADDRESS_COUNT; ++address)
                m_transport.AddCommand(address, PING);
        }
        m_transport.StartTicking(SEND_TICK_MS);
        m_transport.AllowSending();
        break;
    case SessionState::BringingUp:
        // The commands of a bring-up depend on what started it (scan or addition).
        break;
    case SessionState::UnitPass:
        m_nPollPos = 0;
        if (!m_app.m_aInstrStatus.IsEmpty())
            m_transport.AddCommand(m_app.m_aInstrStatus.GetAt(0).GetAddressValue(), READ_CH_UM);
        else
            Enter(SessionState::Running);
        break;
    }
}

void CConnectSession::StartScan()
{
    Q_EMIT BusyChanged(true);
    m_trace.SetPath(m_app.FilePath(QLatin1String(TRACE_FILE)));
    m_transport.StopTimers();
    m_ePhase = LinkPhase::Scanning;
    // Windows of an earlier run (a lost port leaves them up) go with their records.
    m_host.ClearRecords();
    m_host.SetConnectingText(QString());
    Q_EMIT ConnectingWindowVisible(true);
    m_host.SetConnectedFlag(false);

    const CConnConfig& config = m_app.m_connConfig;
    const QString device = ComDevicePath(m_app.m_settings, config.m_nComPort);
    if (!m_transport.Open(device, config.m_nComBaudRate)) {
        Q_EMIT ConnectingWindowVisible(false);
        Q_EMIT BusyChanged(false);
        const ISerialPort& port = m_transport.Port();
        m_ui.Message(PortOpenErrorText(config.m_nComPort, device, config.m_nComBaudRate,
                                       port.OpenError(), port.ErrorText()),
                     MsgIcon::Error);
        return;
    }
    m_transport.ForgetAll();
    m_nPollPos = 0;
    m_host.ResetReplyState();
    Enter(SessionState::Disconnected);
    Enter(SessionState::Scanning);
    Q_EMIT BusyChanged(false);
}

void CConnectSession::SkipScan()
{
    Q_EMIT BusyChanged(true);
    m_transport.SkipQueued();
    Q_EMIT BusyChanged(false);
}

// A tick found nothing left to send: in the scan, every address has had its PING.
void CConnectSession::OnQueueEmpty()
{
    if (m_ePhase != LinkPhase::Scanning)
        return;
    Q_EMIT ConnectingWindowVisible(false);
    m_ePhase = LinkPhase::Polling;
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
        m_transport.ClosePort();
        Enter(SessionState::Disconnected);
    }
    Q_EMIT ScanFinished(list.GetSize());
    if (list.IsEmpty())
        return;
    Enter(SessionState::BringingUp);
    for (int i = 0; i < list.GetSize(); ++i) {
        const int address = list.GetAt(i).GetAddressValue();
        m_setBringUp.insert(address);
        m_setAwaitingUserCode.insert(address);
        m_transport.AddCommand(address, GET_INSTR_MODEL);
        m_transport.AddCommand(address, GET_SERIAL_NUM);
        m_transport.AddCommand(address, GET_PRINT_TYPE);
        m_transport.AddCommand(address, GET_USER_CODE);
        m_transport.AddCommand(address, GET_MODE_JPN);
        m_transport.AddCommand(address, SET_DATE, QString(), CurrentDateTimeParam());
    }
}

void CConnectSession::StartAddedBringUp(int address)
{
    Enter(SessionState::BringingUp);
    m_setBringUp.insert(address);
    m_setAwaitingUserCode.insert(address);
    for (int kind :
         {GET_INSTR_MODEL, GET_PRINT_TYPE, GET_SERIAL_NUM, GET_USER_CODE, GET_MODE_JPN, READ_CH_UM})
        m_transport.AddCommand(address, kind);
}

// The instrument gets its window with what is known of it. After the last one, the network
// check and the unit pass.
void CConnectSession::UserCodeSettled(int address)
{
    if (!m_setAwaitingUserCode.remove(address))
        return;
    const int index = m_app.m_aInstrStatus.FindByAddress(address);
    if (index >= 0)
        m_host.BringUpWindow(index);
    if (m_setAwaitingUserCode.isEmpty()) {
        NetworkCheckAndSave();
        Enter(SessionState::UnitPass);
    }
}

void CConnectSession::BringUpFailed(int address)
{
    // The rest of its bring-up would only time out one command after another.
    m_setBringUp.remove(address);
    TakeQueuedFor(address, false);
    const int index = m_app.m_aInstrStatus.FindByAddress(address);
    if (index >= 0)
        m_host.TakeOffline(index);
    UserCodeSettled(address);
}

QList<int> CConnectSession::TakeQueuedFor(int address, bool bCarriersToo)
{
    QList<int> kinds;
    const auto taken = m_transport.TakeQueued([address, bCarriersToo](const CCommand& command) {
        const bool carrier = command.GetKind() == READ_CH || command.GetKind() == READ_CH_UM;
        return command.GetAddress() == address && (bCarriersToo || !carrier);
    });
    for (const auto& command : taken)
        kinds.append(command->GetKind());
    return kinds;
}

bool CConnectSession::AdvanceUnitPass()
{
    CInstrList& list = m_app.m_aInstrStatus;
    ++m_nPollPos;
    if (m_nPollPos < list.GetSize()) {
        m_transport.AddCommand(list.GetAt(m_nPollPos).GetAddressValue(), READ_CH_UM);
        return false;
    }
    m_ui.SetWaitText(QString());
    m_transport.ClearQueue();
    m_nPollPos = 0;
    if (!list.IsEmpty())
        m_transport.AddCommand(list.GetAt(0).GetAddressValue(), READ_CH);
    RestartTickForList();
    Enter(SessionState::Running);
    return true;
}

void CConnectSession::ResumeReadingCycle()
{
    m_ePhase = LinkPhase::Polling;
    m_nPollPos = 0;
    const CInstrList& list = m_app.m_aInstrStatus;
    if (!list.IsEmpty())
        m_transport.AddCommand(list.GetAt(0).GetAddressValue(), READ_CH);
    m_transport.StartTicking(SEND_TICK_MS);
    RestartTickForList();
    Enter(SessionState::Running);
    m_transport.AllowSending();
}

void CConnectSession::RestartTickForList()
{
    const int n = m_app.m_aInstrStatus.GetSize();
    if (n >= 1 && n <= 4)
        m_transport.StartTicking(1000 / n);
}

void CConnectSession::PrefillFromNetConfig(CInstrStatus& record) const
{
    // One that never tells its identity keeps its line in the file instead of a "-1" in its
    // place.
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

void CConnectSession::NetworkCheckAndSave()
{
    // The list is complete here: the questions are raised on it as it stands, and the bus goes
    // on while they are on screen. What the answers decide is done with the list as it is
    // then, unless the connection ended meanwhile.
    const CInstrList& list = m_app.m_aInstrStatus;
    const SNetConfigContent content = CNetConfig(m_app.ProgramFolder()).Read();
    const bool adding = m_ePhase == LinkPhase::AddingInstrument;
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
    const int generation = m_host.ListGeneration();

    AskInTurn(m_ui, questions, this,
              [this, lineQuestions, newInstrument, adding, added,
               generation](const QList<bool>& answers) {
                  if (generation != m_host.ListGeneration())
                      return;
                  // As before: the last line's answer, and the one about unused lines.
                  bool save = lineQuestions == 0 || answers.at(lineQuestions - 1);
                  if (answers.size() > lineQuestions)
                      save = save && answers.constLast();
                  SaveNetConfig(save, newInstrument, adding, added);
              });
}

void CConnectSession::SaveNetConfig(bool save, const QString& newInstrument, bool adding, int added)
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
    const CInstrWindows& windows = m_app.m_instrWindows;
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
        if (CDisplayInstr* window = windows.Find(record.GetAddressValue())) {
            const SWindowPlacement placement = AddedWindowPlacement();
            Q_EMIT InstrumentWindowPlaced(window, placement.ptOffset, placement.bMinimized);
        }
        return;
    }
    if (save && !netConfig.Rewrite(list))
        m_ui.Message(unableToOpen, MsgIcon::Exclamation);
    int j = 0;
    for (int i = 0; i < list.GetSize(); ++i) {
        CDisplayInstr* window = windows.Find(list.GetAt(i).GetAddressValue());
        if (!window)
            continue;
        const SWindowPlacement placement = WindowPlacement(j++);
        Q_EMIT InstrumentWindowPlaced(window, placement.ptOffset, placement.bMinimized);
    }
}

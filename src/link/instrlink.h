#pragma once

#include "base/clock.h"
#include "base/userinterface.h"
#include "link/command.h"
#include "link/linktrace.h"
#include "link/windowplacement.h"
#include "registry/instrstatus.h"
#include "registry/netconfig.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>

class CDisplayInstr;
class CPortReconnect;
class CProgramState;
class ISerialPort;
struct SReply;

enum class LinkPhase : int
{
    Scanning = 0,
    Polling = -1,
    ReadingParameters = 1,
    AddingInstrument = 2,
};

inline constexpr int MAX_RETRIES = 10;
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
inline constexpr int LINE_BUFFER_LIMIT = 256;
// Bytes the serial port holds in each direction.
inline constexpr int PORT_QUEUE_SIZE = 2048;
inline constexpr int MAX_MODE_QUERIES = 5;
inline constexpr int SEND_TICK_MS = 200;
inline constexpr int PING_PAUSE_MS = 500;

// Status pane colours, 0xRRGGBB.
inline constexpr std::uint32_t PANE_GREEN = 0x00FF00;
inline constexpr std::uint32_t PANE_YELLOW = 0xFFFF00;
inline constexpr std::uint32_t PANE_RED = 0xFF0000;
inline constexpr std::uint32_t PANE_CYAN = 0x00FFFF;
inline constexpr std::uint32_t PANE_DARK_RED = 0x800000;

// What the link cannot do itself: the TCP server and client and the data logger live in
// other parts of the program and plug in here. Empty functions mean "not present".
struct SLinkHooks
{
    std::function<void()> fnStartServer;
    std::function<void()> fnStopServer;
    // Connection mode 1: create and connect the client socket (reports its own errors).
    std::function<void()> fnConnectClient;
    // Connection mode 1: send "CLIENT_CONN_CLOSE&&" and close the client socket.
    std::function<void()> fnDisconnectClient;
    // Asks the data-logging window to stop; `stopped` learns false when the user declines.
    std::function<void(CYesNoAnswer stopped)> fnStopLogging;
};

// The instrument link: the command queue, the send tick and reply time-out, line collection
// from the serial port, reply handling, the bus scan and bring-up, and connect/disconnect.
// Lives on the user-interface thread; the GUI, the tests and the headless mode all drive this
// one engine and show what it reports through IUserInterface and the signals below.
class CInstrLink : public QObject
{
    Q_OBJECT

public:
    // On the system clock.
    CInstrLink(CProgramState& app, IUserInterface& ui, ISerialPort& port,
               QObject* parent = nullptr);
    // Every period (send tick, reply time-out, the pause after a PING answer) and the clock
    // sent to the instruments come from `clock`, which must outlive the link.
    CInstrLink(CProgramState& app, IUserInterface& ui, ISerialPort& port, IClock& clock,
               QObject* parent = nullptr);
    ~CInstrLink() override;

    void SetHooks(const SLinkHooks& hooks) { m_hooks = hooks; }

    // --- commands ---
    // The only way onto the bus. Refuses kinds that have no frame ("Syntax message
    // incorrect"). Resets the retry count of the command in flight.
    void AddCommand(int address, int kind, const QString& p1 = QString(),
                    const QString& p2 = QString());
    int QueueSize() const { return int(m_queue.size()); }
    // Kinds and addresses of the queued commands, tail (next to go) first.
    QList<QPair<int, int>> QueuedCommands() const;
    const CCommand* CurrentCommand() const { return m_pCurrent; }

    // --- connection (menu commands) ---
    void Connect();
    // The disconnect operation itself (no confirmation). A data logger is asked to stop first;
    // `done` learns whether the link was disconnected (false when the logger refused).
    void Disconnect(CYesNoAnswer done = {});
    // The "Disconnect" menu command: asks "Confirm disconnection ?" first.
    void DisconnectCommand();
    // "Instr. Autodetect": asks, forgets NetConfig.ini and scans all addresses.
    void Autodetect();
    void ConnectSerial();
    // The connecting window's "PRESS TO SKIP INSTRUMENT CHECKING".
    void SkipScan();
    // "Setup..." of an instrument window: reads the instrument's parameters for the setup
    // dialog (phase ReadingParameters).
    void StartParameterRead(int address);

    // --- instrument list editing (add/remove dialogs) ---
    // Refuses an address in use or being added, and any addition while the scan and its
    // bring-up run, with a warning; otherwise queues PING in phase AddingInstrument. True when
    // the dialog may close.
    bool AddInstrument(int address);
    // False from Connect until the scan's bring-up and unit pass are over.
    bool CanAddInstrument() const { return m_bConnected && !m_bScanBringUp; }
    // The remove dialog's "Remove" with the selected row's texts; an empty address (nothing
    // selected) is refused. Asks for confirmation; `removed` learns whether the instrument was
    // removed (the dialog closes).
    void RemoveInstrument(const QString& address, const QString& userCode, const QString& serial,
                          CYesNoAnswer removed = {});
    const CAddressList& AddressList() const { return m_addressList; }
    CAddressList& AddressList() { return m_addressList; }

    // --- state ---
    LinkPhase GetPhase() const { return m_phase; }
    void SetPhase(LinkPhase phase) { m_phase = phase; }
    bool IsConnected() const { return m_bConnected; }
    // The TCP client sets it when the server accepts it.
    void SetConnected(bool connected);
    int PollPosition() const { return m_nPollPos; }
    int SendTickInterval() const { return m_nSendPeriod; }
    bool IsSendTimerActive() const { return m_pSendTimer->IsActive(); }
    int ReplyTimeoutFor(const CCommand& command) const;
    QString ConnectingText() const { return m_strConnectingText; }
    QString TracePath() const;
    ISerialPort& Port() { return m_port; }
    // Waits for a lost port's device to come back (AUTO_RECONNECT=1 in "Stratovue.ini").
    const CPortReconnect& Reconnect() const { return *m_pReconnect; }

    CInstrStatus m_setupRecord;

Q_SIGNALS:
    // The reading as it will be forwarded to remote clients ("&" removed): the index of the
    // instrument at the poll position and the line. The TCP server connects here.
    void ReadingReceived(int index, const QString& line);
    // A reading stored in an instrument window: its address and the eight fields.
    void ReadingDecoded(int address, const QStringList& fields);
    // A new instrument window model (not shown yet); the GUI builds its widget over it.
    void InstrumentWindowCreated(CDisplayInstr* window);
    // Place the window at this offset from where it was created and show it.
    void InstrumentWindowPlaced(CDisplayInstr* window, QPoint offset, bool minimized);
    // Rows of the main view's instrument list.
    void InstrumentRowAdded(const QString& address, const QString& userCode, const QString& serial);
    void InstrumentRowRemoved(const QString& address);
    void InstrumentRowsCleared();
    // The connecting window.
    void ConnectingTextChanged(const QString& text);
    void ConnectingWindowVisible(bool visible);
    // The modeless offline warning window ("WARNING:\nInstrument %s (addr: %s) is offline.").
    void OfflineWarning(const QString& text);
    // The reply to GET_CAL_DATE: (re)open the setup dialog for this address.
    void SetupDialogRequested(int address, const QString& title);
    // Status bar pane 1: text, background and disabled-state colour (0xRRGGBB).
    void ConnectionStatusChanged(const QString& text, std::uint32_t background,
                                 std::uint32_t disabledColour);
    void ConnectedChanged(bool connected);
    void MainTitleChanged(const QString& title);
    // Wait cursor during the scan start and the skip.
    void BusyChanged(bool busy);
    // The serial port went away while connected (after the message was shown).
    void PortLost();
    // The scan is over with this many instruments found (none: the port is closed again).
    void ScanFinished(int instruments);
    // The scan's bring-up and unit pass are over: the reading cycle runs.
    void BringUpFinished();

private:
    CInstrLink(CProgramState& app, IUserInterface& ui, ISerialPort& port, IClock* clock,
               QObject* parent);

    // Send tick, reply time-out and reply entry.
    void OnSendTick();
    void OnReplyTimeout();
    void OnBadReply(const QString& what);
    void ResetReception();
    void RetryOrGiveUp(bool bTimeout);
    int RetriesFor(const CCommand& command) const;
    void AfterAbandon(int kind, int address, bool bSilent);
    void ReadingFailed(int address);
    QList<int> TakeQueuedFor(int address, bool bCarriersToo);
    void BringUpFailed(int address);
    void UserCodeSettled(int address);
    void BringUpWindow(int index);
    bool AdvanceUnitPass();
    void EndBringUp();
    void EndParameterRead();
    void ForgetRemoved(int address, int index);
    bool IsBeingAdded(int address) const;
    void PrefillFromNetConfig(CInstrStatus& record) const;
    void SendCommand(const QByteArray& frame);
    void OnPortReadyRead();
    void OnPortLost(const QString& reason);
    // The lost port is open again: polling goes on with the instruments known before.
    void OnPortReopened();
    QString ConnectedStatusText() const;
    void CollectBytes();
    void OnLineBufferFull();
    QString InstrumentNote(int address) const;
    void EndLineBufferFull();
    void OnSerialLine();
    void QueueNextReading();
    void Completion();
    void Finish();
    void FinishAfterPause();
    void DropCurrent();
    void ClearQueue();
    void StartSendTimer(int periodMs);
    void RestartSendTimerForList();
    void StopTimers();
    QString CurrentDateTimeParam() const;

    // What a decoded reply (replydecoder.h) does to the records, by kind.
    void HandleReadChUm(const CCommand& cmd, int unit);
    bool HandleReadCh(const CCommand& cmd, const SReply& reply);
    void HandlePing(const CCommand& cmd);
    void HandleModel(const CCommand& cmd, const QString& model);
    void HandleSerial(const CCommand& cmd, const QString& serial);
    void HandleUserCode(const CCommand& cmd, const QString& userCode);
    void HandleAlertLevel(const CCommand& cmd, int raw);
    void HandleAlertStatus(const CCommand& cmd, int word);
    void HandleCalDate(const CCommand& cmd, const QString& calDate);
    void HandleModeJpn(const CCommand& cmd, int japanMode);

    // Scan and bring-up.
    void EndOfScan();
    // Compares the list with NetConfig.ini and asks about the differences; the answers save
    // the file and place the windows (SaveNetConfig).
    void NetworkCheckAndSave();
    void SaveNetConfig(bool save, const QString& newInstrument, bool adding, int added);
    void DisconnectNow();
    void RemoveConfirmed(const QString& address);
    void StartUnitPass();
    // The window model of a record (its widget is the GUI's business), made on first use.
    CDisplayInstr* CreateWindowModel(const CInstrStatus& record);
    void DestroyWindows();
    void ClearInstruments();
    void SetConnectingText(const QString& text);
    void SetConnectedFlag(bool connected);
    void TakeOffline(int index);
    // The setup dialog's settings: their end, and their loss when the instrument goes silent.
    static bool IsSettingKind(int kind);
    void EndSettingWrite();
    void AbandonSettings();
    QString WindowTitle(int printType, const QString& userCode, const QString& address) const;

    CProgramState& m_app;
    IUserInterface& m_ui;
    ISerialPort& m_port;
    std::unique_ptr<IClock> m_pOwnClock; // when no clock was given
    IClock& m_clock;
    SLinkHooks m_hooks;
    CLinkTrace m_trace;
    CAddressList m_addressList;

    // Head at the front, tail (the command in flight) at the back.
    std::deque<std::unique_ptr<CCommand>> m_queue;
    CCommand* m_pCurrent = nullptr;
    // The command in flight after the skip button took it out of the queue.
    std::unique_ptr<CCommand> m_pDetached;
    LinkPhase m_phase = LinkPhase::Polling;
    bool m_bMaySend = false;
    bool m_bLineWanted = false;
    int m_nRetries = 0;
    int m_nPollPos = 0;
    bool m_bConnected = false;
    bool m_bPortLost = false;
    QByteArray m_lineBuffer;
    QByteArray m_pending;
    QByteArray m_lastLine;
    bool m_bLinePosted = false;
    // The line in collection ran over the buffer: the rest of it up to its line end is thrown
    // away and the reply counts as a bad one.
    bool m_bLineCut = false;
    // Bring-up: instruments whose bring-up runs, and those whose user-code answer is still to
    // come; the scan's bring-up lasts until the end of its unit pass.
    QSet<int> m_setBringUp;
    QSet<int> m_setAwaitingUserCode;
    bool m_bScanBringUp = false;
    // The instrument whose parameters are being read for the setup dialog, -1 for none.
    int m_nParamReadAddress = -1;
    // Instruments told of a wrong status to their reading, until they send a good one.
    QSet<int> m_setWrongReadingTold;
    // NetConfig.ini as the scan read it.
    SNetConfigContent m_netConfig;
    // NUL bytes dropped from the line being collected, and from the last line.
    int m_nLineNuls = 0;
    int m_nLastLineNuls = 0;
    // A buffer-full episode: from the first overflow to the next line end.
    bool m_bBufferFull = false;
    qint64 m_nOverflowBytes = 0;
    QString m_strConnectingText;
    // Counts the instrument lists thrown away, so an answer about an earlier one is dropped.
    int m_nListGeneration = 0;
    std::unique_ptr<ITimer> m_pSendTimer;
    std::unique_ptr<ITimer> m_pReplyTimer;
    std::unique_ptr<ITimer> m_pPauseTimer;
    std::unique_ptr<CPortReconnect> m_pReconnect;
    // The port was lost while the reading cycle ran (not during the scan or its bring-up).
    bool m_bPollingWhenLost = false;
    int m_nSendPeriod = SEND_TICK_MS;
};

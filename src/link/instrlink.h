#pragma once

#include "base/clock.h"
#include "base/userinterface.h"
#include "link/command.h"
#include "link/connectsession.h"
#include "link/linktrace.h"
#include "link/linktransport.h"
#include "link/programstate.h"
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
#include <functional>
#include <memory>

class CDisplayInstr;
class CPortReconnect;
class CProgramState;
class ISerialPort;
struct SReply;

inline constexpr int MAX_RETRIES = 10;
inline constexpr int MAX_MODE_QUERIES = 5;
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

// The instrument link as the rest of the program sees it. The bus (queue, ticks, time-outs,
// retries, lines) is CLinkTransport; the scan, bring-up, network check and unit pass are
// CConnectSession; this class decodes the replies and applies them to the records and window
// models, reads and writes the setup dialog's parameters, adds and removes instruments, and
// connects and disconnects (with the server and client hooks). Lives on the user-interface thread;
// the GUI, the tests and the headless mode all drive this one engine and show what it reports
// through IUserInterface and the signals below.
class CInstrLink : public QObject, private ISessionHost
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
    int QueueSize() const { return m_transport.QueueSize(); }
    // Kinds and addresses of the queued commands, tail (next to go) first.
    QList<QPair<int, int>> QueuedCommands() const { return m_transport.QueuedCommands(); }
    const CCommand* CurrentCommand() const { return m_transport.CurrentCommand(); }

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
    bool CanAddInstrument() const { return m_bConnected && !m_session.InScanBringUp(); }
    // The remove dialog's "Remove" with the selected row's texts; an empty address (nothing
    // selected) is refused. Asks for confirmation; `removed` learns whether the instrument was
    // removed (the dialog closes).
    void RemoveInstrument(const QString& address, const QString& userCode, const QString& serial,
                          CYesNoAnswer removed = {});
    const CAddressList& AddressList() const { return m_addressList; }
    CAddressList& AddressList() { return m_addressList; }

    // --- state ---
    LinkPhase GetPhase() const { return m_session.Phase(); }
    void SetPhase(LinkPhase phase) { m_session.SetPhase(phase); }
    SessionState GetSessionState() const { return m_session.State(); }
    bool IsConnected() const { return m_bConnected; }
    // The TCP client sets it when the server accepts it.
    void SetConnected(bool connected);
    int PollPosition() const { return m_session.PollPosition(); }
    int SendTickInterval() const { return m_transport.TickInterval(); }
    bool IsSendTimerActive() const { return m_transport.IsTicking(); }
    int ReplyTimeoutFor(const CCommand& command) const
    {
        return m_transport.ReplyTimeoutFor(command);
    }
    QString ConnectingText() const { return m_strConnectingText; }
    QString TracePath() const;
    ISerialPort& Port() { return m_port; }
    // The owner of the instrument window models (the program state's): find one by address.
    CInstrWindows& Windows() { return m_app.m_instrWindows; }
    const CInstrWindows& Windows() const { return m_app.m_instrWindows; }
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

    // What the transport reports.
    void OnCommandSent(const QByteArray& frame);
    void OnReply(const CCommand& command, const QByteArray& raw);
    void OnGaveUp(const CCommand* command, bool bTimeout);
    void OnBufferFull();
    void OnPortLost(const QString& reason);
    // The lost port is open again: polling goes on with the instruments known before.
    void OnPortReopened();
    QString ConnectedStatusText() const;
    int RetriesFor(const CCommand& command) const;
    void AfterAbandon(int kind, int address, bool bSilent);
    void ReadingFailed(int address);
    void EndParameterRead();
    void ForgetRemoved(int address, int index);
    bool IsBeingAdded(int address) const;
    QString InstrumentNote(int address) const;
    void QueueNextReading();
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

    // What the connect session asks of the records and windows.
    void ClearRecords() override;
    void BringUpWindow(int index) override;
    void TakeOffline(int index) override;
    void SetConnectingText(const QString& text) override;
    void SetConnectedFlag(bool connected) override;
    void ResetReplyState() override;
    int ListGeneration() const override { return m_nListGeneration; }

    // The window model of a record, or null (m_app.m_instrWindows owns them).
    CDisplayInstr* WindowOf(const CInstrStatus& record) const;
    // The window model of a record with the record's identity and title (its widget is the
    // GUI's business); the owner makes it on first use.
    CDisplayInstr* WindowModelFor(const CInstrStatus& record);
    void ClearInstruments();
    void DisconnectNow();
    void RemoveConfirmed(const QString& address);
    // The setup dialog's settings: their end, and their loss when the instrument goes silent.
    static bool IsSettingKind(int kind);
    void EndSettingWrite();
    void AbandonSettings(const CCommand& current);
    QString WindowTitle(int printType, const QString& userCode, const QString& address) const;

    CProgramState& m_app;
    IUserInterface& m_ui;
    ISerialPort& m_port;
    std::unique_ptr<IClock> m_pOwnClock; // when no clock was given
    IClock& m_clock;
    SLinkHooks m_hooks;
    CLinkTrace m_trace;
    CAddressList m_addressList;

    CLinkTransport m_transport;
    CConnectSession m_session;
    std::unique_ptr<CPortReconnect> m_pReconnect;
    // The port was lost while the reading cycle ran (not during the scan or its bring-up).
    bool m_bPollingWhenLost = false;
    bool m_bConnected = false;
    // The instrument whose parameters are being read for the setup dialog, -1 for none.
    int m_nParamReadAddress = -1;
    // Instruments told of a wrong status to their reading, until they send a good one.
    QSet<int> m_setWrongReadingTold;
    QString m_strConnectingText;
    // Counts the instrument lists thrown away, so an answer about an earlier one is dropped.
    int m_nListGeneration = 0;
};

#pragma once

#include "registry/netconfig.h"

#include <QList>
#include <QObject>
#include <QPoint>
#include <QSet>
#include <QString>

class CDisplayInstr;
class CInstrStatus;
class CLinkTrace;
class CLinkTransport;
class CProgramState;
class IClock;
class IUserInterface;

// What a reply means depends on what the link is doing.
enum class LinkPhase : int
{
    Scanning = 0,
    Polling = -1,
    ReadingParameters = 1,
    AddingInstrument = 2,
};

// Where a connection stands, from the scan to the reading cycle.
enum class SessionState
{
    Disconnected, // port closed (or lost), nothing queued
    Scanning,     // PINGs to the addresses of NetConfig.ini, or to all of them
    BringingUp,   // identity reads of the instruments found; windows as user codes come in
    UnitPass,     // after the network check: the unit of one instrument after the other
    Running,      // the reading cycle
};

// What the session needs of the records and windows that its owner keeps.
class ISessionHost
{
public:
    // Drops the window models and records of an earlier run.
    virtual void ClearRecords() = 0;
    // The instrument at `index` of the list gets its window with what is known of it.
    virtual void BringUpWindow(int index) = 0;
    virtual void TakeOffline(int index) = 0;
    virtual void SetConnectingText(const QString& text) = 0;
    virtual void SetConnectedFlag(bool connected) = 0;
    // A new scan: what the replies of the last run left behind is forgotten.
    virtual void ResetReplyState() = 0;
    // Changes whenever the instrument list is thrown away (connect, disconnect), so an answer
    // about an earlier list is dropped.
    virtual int ListGeneration() const = 0;

protected:
    ~ISessionHost() = default;
};

// The connect session: opening the port and scanning the bus, the bring-up of the instruments
// found (or added), the network check against NetConfig.ini, the unit pass and the start of
// the reading cycle; a lost port or a disconnect ends it. Each state is entered in one place
// (Enter); the events that move it on come from the transport and the reply handling.
class CConnectSession : public QObject
{
    Q_OBJECT

public:
    CConnectSession(CProgramState& app, IUserInterface& ui, CLinkTransport& transport,
                    CLinkTrace& trace, IClock& clock, ISessionHost& host,
                    QObject* parent = nullptr);

    SessionState State() const { return m_eState; }
    LinkPhase Phase() const { return m_ePhase; }
    void SetPhase(LinkPhase phase) { m_ePhase = phase; }
    // From Connect until the scan's bring-up and unit pass are over.
    bool InScanBringUp() const { return m_bScanBringUp; }
    bool IsBringingUp(int address) const { return m_setBringUp.contains(address); }
    bool IsAwaitingUserCode(int address) const { return m_setAwaitingUserCode.contains(address); }

    // --- events ---
    // Opens the port and scans (the records of an earlier run go first).
    void StartScan();
    // The connecting window's skip: the scan ends with the instruments found so far.
    void SkipScan();
    // An instrument answered the PING of an addition: its bring-up.
    void StartAddedBringUp(int address);
    // The user-code answer of an instrument in bring-up came, or will not come.
    void UserCodeSettled(int address);
    // An instrument stopped answering in its bring-up.
    void BringUpFailed(int address);
    // An instrument's bring-up is no more (it was removed).
    void ForgetBringUp(int address) { m_setBringUp.remove(address); }
    // On to the next instrument's unit; after the last, the reading cycle starts. True when the
    // pass is over (the queue was emptied).
    bool AdvanceUnitPass();
    // The lost port is back: the reading cycle starts again from the first instrument, with
    // the records and windows of before (no scan, no bring-up).
    void ResumeReadingCycle();
    // The port went away, or the user disconnected.
    void Stop() { Enter(SessionState::Disconnected); }

    // Takes the queued commands for the address out of the queue (the one in flight stays), the
    // reading and unit commands that carry the cycles on only when asked; their kinds.
    QList<int> TakeQueuedFor(int address, bool bCarriersToo);
    // What NetConfig.ini knows of the instrument stands until it tells its own identity.
    void PrefillFromNetConfig(CInstrStatus& record) const;
    // The send tick follows the instrument count: 1000 ms / n for one to four instruments.
    void RestartTickForList();

    // The index of the instrument the reading cycle (or the unit pass) is at.
    int PollPosition() const { return m_nPollPos; }
    void SetPollPosition(int position) { m_nPollPos = position; }

Q_SIGNALS:
    void ConnectingWindowVisible(bool visible);
    void BusyChanged(bool busy);
    void ScanFinished(int instruments);
    void BringUpFinished();
    void InstrumentWindowPlaced(CDisplayInstr* window, QPoint offset, bool minimized);

private:
    void Enter(SessionState state);
    void OnQueueEmpty();
    // Compares the list with NetConfig.ini and asks about the differences; the answers save
    // the file and place the windows (SaveNetConfig).
    void NetworkCheckAndSave();
    void SaveNetConfig(bool save, const QString& newInstrument, bool adding, int added);
    QString CurrentDateTimeParam() const;

    CProgramState& m_app;
    IUserInterface& m_ui;
    CLinkTransport& m_transport;
    CLinkTrace& m_trace;
    IClock& m_clock;
    ISessionHost& m_host;

    SessionState m_eState = SessionState::Disconnected;
    int m_nPollPos = 0;
    LinkPhase m_ePhase = LinkPhase::Polling;
    // Instruments whose bring-up runs, and those whose user-code answer is still to come; the
    // scan's bring-up lasts until the end of its unit pass.
    QSet<int> m_setBringUp;
    QSet<int> m_setAwaitingUserCode;
    bool m_bScanBringUp = false;
    // NetConfig.ini as the scan read it.
    SNetConfigContent m_netConfig;
};

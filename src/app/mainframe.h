#pragma once

#include "app/commandstate.h"
#include "graph/graphtimeformat.h"

#include <QColor>
#include <QHash>
#include <QMainWindow>
#include <QPoint>
#include <QPointer>

#include <functional>
#include <memory>

class CDisplayInstr;
class CErrDlg;
class CHandBookDlg;
class CInstrLoggerDlg;
class CInstrSetupDlg;
class CInstrLink;
class IClock;
class CRemoteMonitor;
class CRemoteWindows;
class CStratovueApp;
class CStratovueView;
class CTryConnDlg;
class ISerialPort;
class IUserInterface;
class QAction;
class QLabel;
class QMenu;
class QToolBar;

// The main window: menus, toolbar, status bar with the connection pane, and the plant view.
// It owns the instrument link and the windows that hang off its commands.
class CMainFrame : public QMainWindow
{
    Q_OBJECT

public:
    // Without a port the frame opens the real serial port, without a clock the link runs on
    // the system clock; tests hand in a scripted port and a clock they move.
    CMainFrame(CStratovueApp& app, IUserInterface& ui, ISerialPort* port = nullptr,
               IClock* clock = nullptr, QWidget* parent = nullptr);
    ~CMainFrame() override;

    // The running program's main window (the last one constructed), or nullptr.
    static CMainFrame* Instance();

    CInstrLink& Link() { return *m_pLink; }
    CRemoteMonitor& Remote() { return *m_pRemote; }
    CRemoteWindows* RemoteWindows() const { return m_pRemoteWindows; }
    CStratovueView* View() const { return m_pView; }
    QAction* Action(int commandId) const { return m_actions.value(commandId); }
    QToolBar* ToolBar() const { return m_pToolBar; }

    // What the enable rules of the commands look at, taken from the link and the settings.
    SCommandState CommandState() const;
    void UpdateCommandStates();

    // Status bar pane 1: a text on a background colour (the second colour is the one the pane
    // would take while disabled).
    void SetConnectionPane(const QString& text, const QColor& background, const QColor& disabled);
    QString ConnectionPaneText() const;
    QColor ConnectionPaneColour() const;

    // "&Open" after the file was chosen: the viewer of its kind, nothing for other files.
    void OpenFile(const QString& path);
    QStringList RecentFiles() const;

    // The instrument window widget over a link window model, if one was built.
    QWidget* InstrumentWindow(CDisplayInstr* model) const;
    // The instrument setup dialog, while one is open.
    CInstrSetupDlg* SetupDialog() const;
    // Double-click on a row of the instrument list.
    void OnInstrumentRowActivated(int row);

    // The program's one graph time format (0 date and time, 1 date only, 2 time only), 0 at
    // start; every graph follows it.
    CGraphTimeFormat& GraphTimeFormat() { return m_graphTimeFormat; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void CreateActions();
    void CreateMenus();
    void CreateToolBar();
    void CreateStatusBar();
    void ConnectLink();
    void ConnectRemote();
    QAction* AddAction(int id, const QString& text, const QString& prompt = QString());
    void AddRecentFile(const QString& path);
    void RebuildRecentFilesMenu();
    // "<what> is not available ... yet", then what to do instead.
    void ShowPlaceholder(const QString& what, const QString& instead = QString());
    // Connection Setup with a line saying why it opened; true when the settings were stored.
    bool RunConnectionSetup(const QString& intro);
    // Stops every running recording as its toggle would, asking whether to save the data.
    // Stops every recording, asking about each in turn, then runs `then`.
    void StopRecordings(std::function<void()> then);
    void StopNextRecording(QList<int> addresses, std::function<void()> then);
    // A file viewer, modal until the user closes it.
    template <class TViewer> void OpenViewer(const QString& path);

    void OnFileOpen();
    void OnConnect();
    void OnDisconnect();
    void OnAddInstr();
    void OnRemoveInstr();
    void OnDataLogger();
    void OnConnectionSetup();
    void OnCustomizePlant();
    void OnChatWindows();
    void OnServerWindows();
    void OnAutodetect();
    void OnAbout();
    void OnLicense();
    void OnHandbook();

    void OnInstrumentWindowCreated(CDisplayInstr* model);
    void OnInstrumentWindowPlaced(CDisplayInstr* model, QPoint offset, bool minimized);
    void OnConnectingWindowVisible(bool visible);
    void OnConnectingTextChanged(const QString& text);
    void OnBusyChanged(bool busy);
    void OnOfflineWarning(const QString& text);
    void OnSetupDialogRequested(int address, const QString& title);

    CStratovueApp& m_app;
    IUserInterface& m_ui;
    std::unique_ptr<ISerialPort> m_pOwnPort;
    std::unique_ptr<CInstrLink> m_pLink;
    std::unique_ptr<CRemoteMonitor> m_pRemote;
    CRemoteWindows* m_pRemoteWindows = nullptr;
    CStratovueView* m_pView = nullptr;
    QToolBar* m_pToolBar = nullptr;
    QLabel* m_pConnectionPane = nullptr;
    QColor m_clrPane;
    QColor m_clrPaneDisabled;
    QList<QAction*> m_aRecentActions;
    QAction* m_pRecentNone = nullptr;
    QAction* m_pViewToolBar = nullptr;
    QAction* m_pViewStatusBar = nullptr;
    QHash<int, QAction*> m_actions;
    QPointer<CTryConnDlg> m_pTryConnDlg;
    QPointer<CHandBookDlg> m_pHandBookDlg;
    QPointer<CErrDlg> m_pOfflineDlg;
    QPointer<CInstrLoggerDlg> m_pLoggerDlg;
    QPointer<CInstrSetupDlg> m_pSetupDlg;
    QHash<CDisplayInstr*, QPointer<QWidget>> m_instrumentWindows;
    QHash<CDisplayInstr*, QPoint> m_instrumentOrigins;
    bool m_bViewInitialised = false;
    // Exit was confirmed and everything stopped: the next close goes through.
    bool m_bCloseConfirmed = false;
    // The close being handled, while its questions are asked.
    QCloseEvent* m_pCloseEvent = nullptr;
    bool m_bBusyCursor = false;
    CGraphTimeFormat m_graphTimeFormat;
};

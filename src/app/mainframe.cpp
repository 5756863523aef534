/*
 * The program's main window. It owns the instrument link, and also a serial port when none is
 * passed in, and it wires the link's signals to the status bar panes, the view, the instrument
 * windows and the helper dialogs. Every command is a QAction stored by id in m_actions;
 * UpdateCommandStates() sets their enable states and runs on link changes and whenever a menu
 * opens. Confirmations use the interface's asynchronous Ask(), so exit and disconnect are chains
 * of callbacks: the question, then each recording stopped in turn, then the link's own Disconnect.
 * A file-scope pointer lets Instance() reach the frame.
 */
#include "app/mainframe.h"

#include "app/aboutdlg.h"
#include "app/customizeplantdlg.h"
#include "app/handbookdlg.h"
#include "app/licensedlg.h"
#include "app/mqttstart.h"
#include "app/splashdlg.h"
#include "app/stratovueapp.h"
#include "app/stratovueview.h"
#include "base/userinterface.h"
#include "config/instrsetupdlg.h"
#include "link/connectsetupdlg.h"
#include "link/instrlink.h"
#include "link/qtserialport.h"
#include "link/tryconndlg.h"
#include "logging/instrloggerdlg.h"
#include "logging/instrloggersetupdlg.h"
#include "monitor/displayinstr.h"
#include "monitor/displayinstrdlg.h"
#include "monitor/errdlg.h"
#include "monitor/instrwindowlayout.h"
#include "mqtt/mqttpublisher.h"
#include "overview/alarmlistdlg.h"
#include "overview/markerlayer.h"
#include "overview/plantoverview.h"
#include "registry/addnewinstrdlg.h"
#include "registry/removeinstrdlg.h"
#include "remote/remotemonitor.h"
#include "remote/remotewindows.h"
#include "resources/artwork.h"
#include "review/displayloggeddatadlg.h"
#include "review/viewfiledlg.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QToolBar>

namespace {
// Set by the constructor; the destructor clears it only if it still points at that frame.
CMainFrame* g_pMainFrame = nullptr;

// Number of recent-file slots in the File menu, and also the longest list kept in the settings.
constexpr int kRecentFiles = 4;
constexpr int kConnectionPaneWidth = 200;
const QColor kYellow(255, 255, 0);
const QColor kDarkRed(128, 0, 0);
// Instrument windows start here (from the screen's top-left corner); the bring-up then moves
// each one by its own offset.
constexpr QPoint kWindowOrigin(40, 40);
constexpr QPoint kDoubleClickShift(100, 100);

// Each double-click steps the window by kDoubleClickShift; a step that would take it past the
// main view's right or bottom edge starts that coordinate again at the view's edge, so the
// window never leaves the view and cannot get lost off the screen.
QPoint NextWindowPosition(const QRect& window, const QRect& area)
{
    // With a window 300 wide at x 600 in an area from 0 to 799: next x is 700, and 700 + 300 =
    // 1000 is past 800, so x starts again at 0. The +1 is there because QRect::right() is left +
    // width - 1.
    QPoint next = window.topLeft() + kDoubleClickShift;
    if (next.x() < area.left() || next.x() + window.width() > area.right() + 1)
        next.setX(area.left());
    if (next.y() < area.top() || next.y() + window.height() > area.bottom() + 1)
        next.setY(area.top());
    return next;
}

QColor FromRgb(std::uint32_t rgb)
{
    // Reads the value as 0xRRGGBB and ignores the top byte: 0xFF8000 gives (255, 128, 0).
    return QColor(int((rgb >> 16) & 0xFF), int((rgb >> 8) & 0xFF), int(rgb & 0xFF));
}

// QSettings key under which the recent-file list is stored.
QString RecentFilesKey()
{
    return QStringLiteral("Recent File List");
}
} // namespace

CMainFrame::CMainFrame(CStratovueApp& app, IUserInterface& ui, ISerialPort* port, IClock* clock,
                       QWidget* parent)
    : QMainWindow(parent), m_app(app), m_ui(ui)
{
    g_pMainFrame = this;
    // Without a given port the frame makes its own and owns it, so that *port is valid for as long
    // as the link exists.
    if (port == nullptr) {
        m_pOwnPort = std::make_unique<CQtSerialPort>();
        port = m_pOwnPort.get();
    }
    // The clock is optional; with none, the link is built by its constructor that takes no clock.
    m_pLink = clock ? std::make_unique<CInstrLink>(app, ui, *port, *clock)
                    : std::make_unique<CInstrLink>(app, ui, *port);

    setWindowTitle(QStringLiteral("Stratovue"));
    setWindowIcon(ProgramIcon());
    resize(900, 600);

    // The view has to exist before ConnectLink() and ConnectOverview(), which connect signals to
    // it.
    m_pView = new CStratovueView(this);
    setCentralWidget(m_pView);
    connect(m_pView, &CStratovueView::InstrumentRowActivated, this,
            &CMainFrame::OnInstrumentRowActivated);

    // Actions come first: the menus and the tool bar look them up by id, and CreateToolBar() and
    // CreateStatusBar() use the two view toggles made here.
    CreateActions();
    CreateMenus();
    CreateToolBar();
    CreateStatusBar();
    ConnectLink();
    ConnectRemote();
    ConnectOverview(clock);
    ConnectMqtt(clock);

    m_pView->ReloadPlantPicture(m_app.ProgramFolder());
    m_app.m_strLogFilePath = m_app.FilePath(QStringLiteral("LogInstr.ldn"));
    // The layout file through which instrument windows are tracked and their positions restored.
    m_pWindowLayout =
        new CInstrWindowLayout(m_app.FilePath(QLatin1String(WINDOW_LAYOUT_INI)), this);
    // Sets the enable states the commands start with, before any link signal has arrived.
    UpdateCommandStates();
}

CMainFrame::~CMainFrame()
{
    // The window models go with the link (it empties CInstrWindows) and their widgets follow
    // them, so the link goes first while the frame's bookkeeping is still intact.
    m_pMqtt.reset();
    // Cuts every connection from the link to this frame, so no frame slot runs while the link is
    // being torn down.
    m_pLink->disconnect(this);
    m_pRemote.reset();
    m_pLink.reset();
    // The port goes last, because the link was built on a reference to it.
    m_pOwnPort.reset();
    if (g_pMainFrame == this)
        g_pMainFrame = nullptr;
}

CMainFrame* CMainFrame::Instance()
{
    return g_pMainFrame;
}

// The action belongs to the frame and is stored by id; inserting an id a second time replaces the
// stored action.
QAction* CMainFrame::AddAction(int id, const QString& text, const QString& prompt)
{
    auto* action = new QAction(text, this);
    const QIcon icon = CommandIcon(id);
    if (!icon.isNull())
        action->setIcon(icon);
    // Icons appear on the tool bar only, never in the menus.
    action->setIconVisibleInMenu(false);
    // The prompt is the status bar text, then a line break and the tool tip.
    if (!prompt.isEmpty()) {
        // "Open an existing file\nOpen" gives status tip "Open an existing file" and tool tip
        // "Open"; a prompt without a line break is used for both, and an empty prompt sets
        // neither.
        const int br = prompt.indexOf(QLatin1Char('\n'));
        action->setStatusTip(br < 0 ? prompt : prompt.left(br));
        action->setToolTip(br < 0 ? prompt : prompt.mid(br + 1));
    }
    m_actions.insert(id, action);
    return action;
}

void CMainFrame::CreateActions()
{
    connect(AddAction(ID_FILE_OPEN, QStringLiteral("&Open"),
                      QStringLiteral("Open an existing file\nOpen")),
            &QAction::triggered, this, &CMainFrame::OnFileOpen);
    m_actions.value(ID_FILE_OPEN)->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    connect(AddAction(ID_APP_EXIT, QStringLiteral("&Exit"),
                      QStringLiteral("Quit the application\nExit")),
            &QAction::triggered, this, &CMainFrame::close);
    connect(AddAction(ID_CONNECT, QStringLiteral("Connect"), QStringLiteral("Connect\nConnect")),
            &QAction::triggered, this, &CMainFrame::OnConnect);
    connect(AddAction(ID_DISCONNECT, QStringLiteral("Disconnect"),
                      QStringLiteral("Disconnect\nDisconnect")),
            &QAction::triggered, this, &CMainFrame::OnDisconnect);
    connect(AddAction(ID_ADD_INSTR, QStringLiteral("Add Instr."),
                      QStringLiteral("Add Instrument\nAdd Instrument")),
            &QAction::triggered, this, &CMainFrame::OnAddInstr);
    connect(AddAction(ID_REMOVE_INSTR, QStringLiteral("Remove Instr."),
                      QStringLiteral("Remove Instrument\nRemove Instrument")),
            &QAction::triggered, this, &CMainFrame::OnRemoveInstr);
    connect(AddAction(ID_DATALOGGER, QStringLiteral("DataLogger"),
                      QStringLiteral("Activate Datalogging\nActivate Datalogging")),
            &QAction::triggered, this, &CMainFrame::OnDataLogger);
    // The two view toggles get no slot here: CreateToolBar() and CreateStatusBar() connect them to
    // their bars.
    m_pViewToolBar = AddAction(ID_VIEW_TOOLBAR, QStringLiteral("Instrument bar"),
                               QStringLiteral("Show or hide the toolbar\nToggle ToolBar"));
    m_pViewStatusBar = AddAction(ID_VIEW_STATUS_BAR, QStringLiteral("Status bar"),
                                 QStringLiteral("Show or hide the status bar\nToggle StatusBar"));
    m_pViewToolBar->setCheckable(true);
    m_pViewStatusBar->setCheckable(true);
    connect(AddAction(ID_CONNECTION_SETUP, QStringLiteral("Connection Setup"),
                      QStringLiteral("Connection setup\nConnection setup")),
            &QAction::triggered, this, &CMainFrame::OnConnectionSetup);
    connect(AddAction(ID_CUSTOMIZE_PLANT, QStringLiteral("Customize Plant")), &QAction::triggered,
            this, &CMainFrame::OnCustomizePlant);
    connect(AddAction(ID_CHAT_WINDOWS, QStringLiteral("Chat Windows")), &QAction::triggered, this,
            &CMainFrame::OnChatWindows);
    connect(AddAction(ID_SERVER_WINDOWS, QStringLiteral("Server Windows")), &QAction::triggered,
            this, &CMainFrame::OnServerWindows);
    connect(AddAction(ID_AUTODETECT, QStringLiteral("Instr. Autodetect"),
                      QStringLiteral("Instrument Autodetect\nInstrument Autodetect")),
            &QAction::triggered, this, &CMainFrame::OnAutodetect);
    connect(AddAction(ID_APP_ABOUT, QStringLiteral("Stratovue Info"),
                      QStringLiteral("Display program information and version\nAbout")),
            &QAction::triggered, this, &CMainFrame::OnAbout);
    connect(AddAction(ID_LICENSE, QStringLiteral("Stratovue License")), &QAction::triggered, this,
            &CMainFrame::OnLicense);
    connect(AddAction(ID_HANDBOOK, QStringLiteral("Stratovue Handbook"),
                      QStringLiteral("Stratovue Handbook\nStratovue Handbook")),
            &QAction::triggered, this, &CMainFrame::OnHandbook);
}

void CMainFrame::CreateMenus()
{
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    file->addAction(m_actions.value(ID_FILE_OPEN));
    file->addSeparator();
    // A disabled placeholder that RebuildRecentFilesMenu() shows only while the list is empty.
    m_pRecentNone = file->addAction(QStringLiteral("Recent File"));
    m_pRecentNone->setEnabled(false);
    // A fixed number of hidden slots, reused on every rebuild; each opens the path kept in its
    // data().
    for (int i = 0; i < kRecentFiles; ++i) {
        QAction* recent = file->addAction(QString());
        recent->setVisible(false);
        connect(recent, &QAction::triggered, this,
                [this, recent] { OpenFile(recent->data().toString()); });
        m_aRecentActions.append(recent);
    }
    file->addSeparator();
    file->addAction(m_actions.value(ID_APP_EXIT));
    // Runs only after the slots exist, because the rebuild fills them in.
    RebuildRecentFilesMenu();

    QMenu* instrument = menuBar()->addMenu(QStringLiteral("&Instrument"));
    for (int id : {ID_CONNECT, ID_DISCONNECT, ID_ADD_INSTR, ID_REMOVE_INSTR, ID_DATALOGGER})
        instrument->addAction(m_actions.value(id));

    QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
    view->addAction(m_pViewToolBar);
    view->addAction(m_pViewStatusBar);
    view->addSeparator();
    // Not stored in m_actions, so UpdateCommandStates() never disables it.
    view->addAction(QStringLiteral("Plant &Alarms..."), this, [this] { ShowAlarmList(); });

    QMenu* tools = menuBar()->addMenu(QStringLiteral("Tools"));
    tools->addAction(m_actions.value(ID_CONNECTION_SETUP));
    tools->addSeparator();
    tools->addAction(m_actions.value(ID_CUSTOMIZE_PLANT));
    tools->addSeparator();
    tools->addAction(m_actions.value(ID_CHAT_WINDOWS));
    tools->addAction(m_actions.value(ID_SERVER_WINDOWS));
    tools->addSeparator();
    tools->addAction(m_actions.value(ID_AUTODETECT));

    QMenu* help = menuBar()->addMenu(QStringLiteral("&?"));
    for (int id : {ID_APP_ABOUT, ID_LICENSE, ID_HANDBOOK})
        help->addAction(m_actions.value(id));

    // Enable states follow the link, but a menu is also brought up to date as it opens.
    for (QMenu* menu : {file, instrument, view, tools, help})
        connect(menu, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandStates);
}

void CMainFrame::CreateToolBar()
{
    m_pToolBar = addToolBar(QStringLiteral("Instrument bar"));
    m_pToolBar->setObjectName(QStringLiteral("InstrumentBar"));
    m_pToolBar->setMovable(true);
    m_pToolBar->setFloatable(false);
    m_pToolBar->setIconSize(QSize(22, 22));
    m_pToolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    for (int id : {ID_FILE_OPEN, ID_CONNECT, ID_DISCONNECT, ID_ADD_INSTR, ID_REMOVE_INSTR,
                   ID_DATALOGGER, ID_CONNECTION_SETUP, ID_AUTODETECT})
        m_pToolBar->addAction(m_actions.value(id));
    m_pToolBar->addSeparator();
    m_pToolBar->addAction(m_actions.value(ID_HANDBOOK));

    // Checked before the two connections exist; from then on the action and the tool bar stay in
    // step both ways, so hiding the bar in any other way also unchecks the action.
    m_pViewToolBar->setChecked(true);
    connect(m_pViewToolBar, &QAction::toggled, m_pToolBar, &QToolBar::setVisible);
    connect(m_pToolBar, &QToolBar::visibilityChanged, m_pViewToolBar, &QAction::setChecked);
}

void CMainFrame::CreateStatusBar()
{
    QStatusBar* bar = statusBar();
    // Pane 0: command prompts over the idle text.
    bar->addWidget(new QLabel(QStringLiteral("Pronto"), bar), 1);
    m_pConnectionPane = new QLabel(bar);
    // 200 pixels hold the pane's texts in the classic dialog font; a wider window font or a
    // long server name widens the pane rather than cutting its text off.
    m_pConnectionPane->setMinimumWidth(kConnectionPaneWidth);
    // Without auto-fill the label would not paint its palette's Window colour, so the pane colour
    // would not show.
    m_pConnectionPane->setAutoFillBackground(true);
    m_pConnectionPane->setFrameShape(QFrame::Panel);
    m_pConnectionPane->setFrameShadow(QFrame::Sunken);
    m_pConnectionPane->setContentsMargins(4, 0, 4, 0);
    bar->addPermanentWidget(m_pConnectionPane);
    // Start state: "Disconnected" on yellow, dark red when disabled.
    SetConnectionPane(QStringLiteral("Disconnected"), kYellow, kDarkRed);

    m_pViewStatusBar->setChecked(true);
    connect(m_pViewStatusBar, &QAction::toggled, bar, &QStatusBar::setVisible);
}

void CMainFrame::ConnectMqtt(IClock* clock)
{
    // Null when MQTT is off; then no pane is added, and MqttPaneText() returns an empty string.
    m_pMqtt = StartMqtt(m_app, *m_pLink, m_ui, clock);
    if (!m_pMqtt)
        return; // off: the status bar stays as it was
    m_pMqttPane = new QLabel(statusBar());
    m_pMqttPane->setFrameShape(QFrame::Panel);
    m_pMqttPane->setFrameShadow(QFrame::Sunken);
    m_pMqttPane->setContentsMargins(4, 0, 4, 0);
    statusBar()->addPermanentWidget(m_pMqttPane);
    CMqttClient& client = m_pMqtt->Client();
    // The pane stays short beside the connection pane; the broker and the last fault are in its
    // tooltip.
    auto show = [this, &client]() {
        // The lambda holds a reference to the client, which belongs to m_pMqtt, so it relies on
        // the frame keeping the publisher alive.
        m_pMqttPane->setText(client.StatusText());
        m_pMqttPane->setToolTip(
            QStringLiteral("MQTT broker %1 (topics %2/...)")
                .arg(client.BrokerName(), m_pMqtt->Prefix()) +
            (m_strMqttProblem.isEmpty() ? QString() : QLatin1Char('\n') + m_strMqttProblem));
    };
    connect(&client, &CMqttClient::StatusChanged, this, show);
    connect(&client, &CMqttClient::Problem, this, [this, show](const QString& text) {
        // The last problem stays in the tooltip until another problem replaces it; status changes
        // do not clear it.
        m_strMqttProblem = text;
        show();
    });
    // Fills the pane once at once, without waiting for the first signal.
    show();
}

QString CMainFrame::MqttPaneText() const
{
    return m_pMqttPane ? m_pMqttPane->text() : QString();
}

void CMainFrame::ConnectLink()
{
    CInstrLink* link = m_pLink.get();
    // The link sends colours as 0xRRGGBB integers; a change of connection status can also change
    // which commands are enabled.
    connect(link, &CInstrLink::ConnectionStatusChanged, this,
            [this](const QString& text, std::uint32_t background, std::uint32_t disabled) {
                SetConnectionPane(text, FromRgb(background), FromRgb(disabled));
                UpdateCommandStates();
            });
    connect(link, &CInstrLink::ConnectedChanged, this, &CMainFrame::UpdateCommandStates);
    connect(link, &CInstrLink::BringUpFinished, this, &CMainFrame::UpdateCommandStates);
    connect(link, &CInstrLink::PortLost, this, &CMainFrame::UpdateCommandStates);
    connect(link, &CInstrLink::MainTitleChanged, this, &CMainFrame::setWindowTitle);
    connect(link, &CInstrLink::InstrumentRowAdded, m_pView, &CStratovueView::AddInstrumentRow);
    connect(link, &CInstrLink::InstrumentRowRemoved, m_pView, &CStratovueView::RemoveInstrumentRow);
    connect(link, &CInstrLink::InstrumentRowsCleared, m_pView,
            &CStratovueView::DeleteAllInstrumentRows);
    connect(link, &CInstrLink::ConnectingTextChanged, this, &CMainFrame::OnConnectingTextChanged);
    connect(link, &CInstrLink::ConnectingWindowVisible, this,
            &CMainFrame::OnConnectingWindowVisible);
    connect(link, &CInstrLink::BusyChanged, this, &CMainFrame::OnBusyChanged);
    // Autodetect starts the scan once its question is answered.
    connect(link, &CInstrLink::BusyChanged, this, &CMainFrame::UpdateCommandStates);
    connect(link, &CInstrLink::InstrumentWindowCreated, this,
            &CMainFrame::OnInstrumentWindowCreated);
    connect(link, &CInstrLink::InstrumentWindowPlaced, this, &CMainFrame::OnInstrumentWindowPlaced);
    connect(link, &CInstrLink::OfflineWarning, this, &CMainFrame::OnOfflineWarning);
    connect(link, &CInstrLink::SetupDialogRequested, this, &CMainFrame::OnSetupDialogRequested);
}

void CMainFrame::ConnectRemote()
{
    // The remote monitor and its windows are built on the link; its hooks are collected first and
    // then given to the link.
    m_pRemote = std::make_unique<CRemoteMonitor>(m_app, *m_pLink, m_ui);
    m_pRemoteWindows = new CRemoteWindows(*m_pRemote, m_app, m_ui, this);
    SLinkHooks hooks;
    m_pRemote->FillHooks(hooks);
    // With no logger dialog open there is nothing to stop, so the answer is true at once.
    hooks.fnStopLogging = [this](CYesNoAnswer stopped) {
        if (m_pLoggerDlg)
            m_pLoggerDlg->StopWithConfirmation(std::move(stopped));
        else
            stopped(true);
    };
    // Given to the link only after every hook, the frame's own included, has been filled in.
    m_pLink->SetHooks(hooks);
    connect(&m_pRemote->Client(), &CSocketClient::PlantPictureFetched, this,
            [this] { m_pView->ReloadPlantPicture(m_app.ProgramFolder()); });
}

void CMainFrame::ConnectOverview(IClock* clock)
{
    m_pOverview = new CPlantOverview(*m_pLink, clock, m_app.ProgramFolder(), this);
    m_pView->AttachOverview(*m_pOverview);
    // Every line that was skipped goes into a single warning, one line each, at start-up.
    if (const QStringList problems = m_pOverview->LoadProblems(); !problems.isEmpty())
        m_ui.Message(QStringLiteral("WARNING: These lines could not be read and were skipped:\n%1")
                         .arg(problems.join(QLatin1Char('\n'))),
                     MsgIcon::Exclamation);
    connect(m_pView, &CStratovueView::MarkerClicked, this, &CMainFrame::OnMarkerClicked);
    connect(m_pView->MarkerLayer(), &CPlantMarkerLayer::SaveFailed, this,
            [this](const QString& path) {
                m_ui.Message(QStringLiteral("ERROR: Unable to write the plant markers to %1.")
                                 .arg(QDir::toNativeSeparators(path)),
                             MsgIcon::Exclamation);
            });
    connect(&m_pOverview->Alarms(), &CAlarmLog::WriteFailed, this,
            [this](const QString& path, const QString& reason) {
                m_ui.Message(QStringLiteral("ERROR: Unable to write the alarm list to %1 (%2).\n"
                                            "New alarms are kept until the program ends.")
                                 .arg(QDir::toNativeSeparators(path), reason),
                             MsgIcon::Exclamation);
            });
    auto* notifier = new CAlarmNotifier(m_pOverview->Alarms(), this);
    connect(notifier, &CAlarmNotifier::AlarmListRequested, this, [this] { ShowAlarmList(); });
}

CAlarmListDlg* CMainFrame::ShowAlarmList()
{
    // Made once and then only shown and raised again; the frame is its parent.
    if (!m_pAlarmDlg)
        m_pAlarmDlg = new CAlarmListDlg(m_pOverview->Alarms(), this);
    m_pAlarmDlg->show();
    m_pAlarmDlg->raise();
    m_pAlarmDlg->activateWindow();
    return m_pAlarmDlg;
}

void CMainFrame::OnMarkerClicked(int address)
{
    // Linear search by address; entries whose window is already gone are null and are skipped, and
    // only the first match is brought up.
    for (auto it = m_instrumentWindows.cbegin(); it != m_instrumentWindows.cend(); ++it) {
        QWidget* window = it.value();
        if (it.key()->m_nAddress != address || !window)
            continue;
        window->showNormal();
        window->raise();
        window->activateWindow();
        return;
    }
}

SCommandState CMainFrame::CommandState() const
{
    SCommandState state;
    state.bConnected = m_pLink->IsConnected();
    state.nConnMode = m_app.m_connConfig.m_nConnMode;
    state.bServerMode = m_app.m_connConfig.m_bServerMode;
    // Busy checking the bus means connected while the link refuses new instruments.
    state.bBusChecking = state.bConnected && !m_pLink->CanAddInstrument();
    // Becomes false by itself when the logger dialog is deleted, because the pointer is then null.
    state.bLoggerCreated = !m_pLoggerDlg.isNull();
    return state;
}

void CMainFrame::UpdateCommandStates()
{
    const SCommandState state = CommandState();
    // Every stored action is set from one snapshot of the state; IsCommandEnabled() decides for
    // each id.
    for (auto it = m_actions.cbegin(); it != m_actions.cend(); ++it)
        it.value()->setEnabled(IsCommandEnabled(it.key(), state));
}

void CMainFrame::SetConnectionPane(const QString& text, const QColor& background,
                                   const QColor& disabled)
{
    // The colours are kept so that ConnectionPaneColour() can report them.
    m_clrPane = background;
    m_clrPaneDisabled = disabled;
    m_pConnectionPane->setText(text);
    QPalette palette = m_pConnectionPane->palette();
    palette.setColor(QPalette::Active, QPalette::Window, background);
    palette.setColor(QPalette::Inactive, QPalette::Window, background);
    // The disabled colour applies only while the pane itself is disabled.
    palette.setColor(QPalette::Disabled, QPalette::Window, disabled);
    // Dark text stays readable on every pane colour the program uses.
    palette.setColor(QPalette::WindowText, Qt::black);
    m_pConnectionPane->setPalette(palette);
    // Repaints at once instead of waiting for the event loop.
    m_pConnectionPane->repaint();
}

QString CMainFrame::ConnectionPaneText() const
{
    return m_pConnectionPane->text();
}

QColor CMainFrame::ConnectionPaneColour() const
{
    return m_clrPane;
}

void CMainFrame::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Only the first show brings up the splash window; later shows, such as after a restore, do
    // not.
    if (m_bViewInitialised)
        return;
    m_bViewInitialised = true;
    auto* splash = new CSplashDlg(this);
    splash->show();
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    // The second pass: the user has confirmed everything, so the window really closes.
    if (m_bCloseConfirmed) {
        event->accept();
        return;
    }
    // The questions come one after the other while the window stays. The last answer closes
    // it: at once when every answer came inside this call, else with a close of its own.
    event->ignore();
    // Kept so that an answer arriving before Ask() returns can accept this very event; accepting
    // it works even after ignore(), because the flag is only read once this handler returns.
    m_pCloseEvent = event;
    m_ui.Ask(QStringLiteral("Confirm Exit?"), MsgIcon::None,
             {this, [this](bool yes) {
                  if (!yes)
                      return;
                  StopRecordings([this] {
                      // A data logger that the user keeps running also keeps the program open.
                      m_pLink->Disconnect({this, [this](bool disconnected) {
                                               // A disconnect that was declined or failed keeps the
                                               // window open.
                                               if (!disconnected)
                                                   return;
                                               m_bCloseConfirmed = true;
                                               if (m_pCloseEvent)
                                                   m_pCloseEvent->accept();
                                               else
                                                   close();
                                           }});
                  });
              }});
    // Cleared so that a later answer calls close() instead of touching an event that is gone; the
    // new close then meets m_bCloseConfirmed.
    m_pCloseEvent = nullptr;
}

// --- File ---

void CMainFrame::OnFileOpen()
{
    SFileChoice choice;
    choice.strFolder = m_app.ProgramFolder();
    choice.strDefaultName = QStringLiteral("Stratovue");
    choice.strDefaultExt = QStringLiteral("idn");
    choice.strFilter = QStringLiteral("Stratovue files (*.idn *.ldn);;Instrument Stratovue files "
                                      "(*.idn);;Logger Stratovue files (*.ldn)");
    m_ui.ChooseFile(choice, {this, [this](const QString& path) {
                                 // An empty path means the dialog was cancelled.
                                 if (!path.isEmpty())
                                     OpenFile(path);
                             }});
}

void CMainFrame::OpenFile(const QString& path)
{
    // Only recognised files go into the recent list; any other file gets a message and nothing
    // more.
    switch (ClassifyOpenedFile(path)) {
    case OpenedFileKind::Recording:
        AddRecentFile(path);
        OpenViewer<CViewFileDlg>(path);
        break;
    case OpenedFileKind::Log:
        AddRecentFile(path);
        OpenViewer<CDispayLoggedDataDlg>(path);
        break;
    case OpenedFileKind::None:
        m_ui.Message(QStringLiteral("Stratovue opens recording files (.idn) and log files (.ldn) "
                                    "only:\n%1 is neither.")
                         .arg(QDir::toNativeSeparators(path)),
                     MsgIcon::Information);
        break;
    }
}

template <class TViewer> void CMainFrame::OpenViewer(const QString& path)
{
    // A modal viewer on the absolute path; m_graphTimeFormat is passed by pointer, so every viewer
    // works on the frame's one value.
    TViewer viewer(m_ui, QFileInfo(path).absoluteFilePath(), m_app.ProgramFolder(),
                   &m_graphTimeFormat, this);
    viewer.Load();
    viewer.exec();
}

QStringList CMainFrame::RecentFiles() const
{
    // A default QSettings, so the list is stored under the application's organisation and name.
    QSettings settings;
    return settings.value(RecentFilesKey()).toStringList();
}

void CMainFrame::AddRecentFile(const QString& path)
{
    // With [a, b, c, d], opening c gives [c, a, b, d]; opening e then gives [e, c, a, b] after the
    // trim.
    const QString absolute = QFileInfo(path).absoluteFilePath();
    QStringList files = RecentFiles();
    files.removeAll(absolute);
    files.prepend(absolute);
    while (files.size() > kRecentFiles)
        files.removeLast();
    QSettings settings;
    settings.setValue(RecentFilesKey(), files);
    RebuildRecentFilesMenu();
}

void CMainFrame::RebuildRecentFilesMenu()
{
    const QStringList files = RecentFiles();
    for (int i = 0; i < m_aRecentActions.size(); ++i) {
        QAction* action = m_aRecentActions.at(i);
        const bool used = i < files.size();
        action->setVisible(used);
        if (used) {
            // "&1 path": the slot's number becomes its keyboard mnemonic.
            action->setText(QStringLiteral("&%1 %2").arg(i + 1).arg(files.at(i)));
            action->setData(files.at(i));
        }
    }
    m_pRecentNone->setVisible(files.isEmpty());
}

void CMainFrame::ShowPlaceholder(const QString& what, const QString& instead)
{
    // The text names the missing feature; a non-empty "instead" is added on a second line.
    QString text = QStringLiteral("%1 is not available in this version of Stratovue yet: it comes "
                                  "with a later release.")
                       .arg(what);
    if (!instead.isEmpty())
        text += QLatin1Char('\n') + instead;
    m_ui.Message(text, MsgIcon::Information);
}

void CMainFrame::StopRecordings(std::function<void()> then)
{
    // Stopped as the window's toggle stops them, one after the other: the user is asked
    // whether to keep the data of each.
    QList<int> addresses;
    // Only the addresses are collected, not the windows, because the windows may go while
    // questions are on screen.
    for (int i = 0; i < m_app.m_aInstrStatus.GetSize(); ++i) {
        const int address = m_app.m_aInstrStatus.GetAt(i).GetAddressValue();
        const CDisplayInstr* window = m_app.m_instrWindows.Find(address);
        if (window && window->m_bRecording)
            addresses.append(address);
    }
    StopNextRecording(addresses, std::move(then));
}

void CMainFrame::StopNextRecording(QList<int> addresses, std::function<void()> then)
{
    while (!addresses.isEmpty()) {
        // The link goes on while a question is on screen: an instrument may be gone by now.
        const int address = addresses.takeFirst();
        // An address that is no longer in the status list, or whose window no longer exists or no
        // longer records, is skipped.
        CDisplayInstr* window = m_app.m_aInstrStatus.FindByAddress(address) < 0
                                    ? nullptr
                                    : m_app.m_instrWindows.Find(address);
        if (!window || !window->m_bRecording)
            continue;
        // On to the next one when the questions are over, or when the instrument goes while
        // they are on screen.
        auto next = [this, addresses, then, once = std::make_shared<bool>(false)] {
            if (!std::exchange(*once, true))
                StopNextRecording(addresses, then);
        };
        connect(window, &QObject::destroyed, this, next);
        window->SetRecording(false, next);
        return;
    }
    // Runs when no recordings are left, at once when there were none.
    then();
}

// --- Instrument ---

void CMainFrame::OnConnect()
{
    // Without settings Connect could do nothing: the setup dialog comes first, and Connect
    // goes on with what the user stores there.
    if (!m_app.m_connConfig.IsComplete()) {
        const bool stored = RunConnectionSetup(QStringLiteral(
            "Connect needs to know how to reach the instruments. Choose Direct to COM with the "
            "port and baud rate of the bus, then OK to connect."));
        // Checked again, because OK may store settings that are still incomplete.
        if (!stored || !m_app.m_connConfig.IsComplete())
            return;
    }
    m_pLink->Connect();
    UpdateCommandStates();
}

void CMainFrame::OnDisconnect()
{
    m_ui.Ask(QStringLiteral("Confirm disconnection ?"), MsgIcon::Information,
             {this, [this](bool yes) {
                  if (!yes)
                      return;
                  StopRecordings([this] {
                      // The result of Disconnect is ignored; only the enable states are brought up
                      // to date.
                      m_pLink->Disconnect({this, [this](bool) { UpdateCommandStates(); }});
                  });
              }});
}

void CMainFrame::OnAddInstr()
{
    CInstrLink* link = m_pLink.get();
    // The dialog gets the current address entries and adds through the link, which decides whether
    // an address is accepted.
    CAddNewInstrDlg dlg(
        link->AddressList().Entries(), m_ui,
        [link](int address) { return link->AddInstrument(address); }, this);
    dlg.exec();
}

void CMainFrame::OnRemoveInstr()
{
    CInstrLink* link = m_pLink.get();
    CRemoveInstrDlg dlg(
        m_app.m_aInstrStatus,
        [link](const QString& address, const QString& userCode, const QString& serial,
               CYesNoAnswer removed) {
            link->RemoveInstrument(address, userCode, serial, std::move(removed));
        },
        this);
    dlg.exec();
}

void CMainFrame::OnDataLogger()
{
    // Only one logger at a time; the command is also disabled while one exists.
    if (m_pLoggerDlg)
        return;
    const QDateTime now = QDateTime::currentDateTime();
    CInstrLoggerSetupDlg setup(m_app.m_aInstrStatus, m_ui, m_app.m_strLogFilePath,
                               m_app.ProgramFolder(), false, this);
    // Start and stop both begin at the current time, with an interval of 1.
    setup.SetTimes(now, now, 1);
    if (setup.exec() != QDialog::Accepted)
        return;
    m_pLoggerDlg = new CInstrLoggerDlg(m_app, m_ui, this);
    // When the logger dialog goes, DataLogger is enabled again.
    connect(m_pLoggerDlg, &QObject::destroyed, this, &CMainFrame::UpdateCommandStates);
    m_pLoggerDlg->StartRun(setup.GetStart(), setup.GetStop(), setup.GetIntervalMinutes());
    m_pLoggerDlg->show();
    UpdateCommandStates();
}

// --- Tools ---

void CMainFrame::OnConnectionSetup()
{
    RunConnectionSetup(QString());
}

bool CMainFrame::RunConnectionSetup(const QString& intro)
{
    // The dialog is told whether the link is connected.
    CConnectSetupDlg dlg(m_app, m_ui, m_pLink->IsConnected(), this);
    dlg.SetIntro(intro);
    const bool stored = dlg.exec() == QDialog::Accepted;
    UpdateCommandStates();
    return stored;
}

void CMainFrame::OnCustomizePlant()
{
    CCustomizePlantDlg dlg(
        m_app, m_ui, [this] { m_pView->ReloadPlantPicture(m_app.ProgramFolder()); }, this);
    dlg.exec();
}

void CMainFrame::OnChatWindows()
{
    m_pRemoteWindows->OpenChat();
}

void CMainFrame::OnServerWindows()
{
    m_pRemoteWindows->OpenServerStatus();
}

void CMainFrame::OnAutodetect()
{
    m_pLink->Autodetect();
    UpdateCommandStates();
}

// --- ? ---

void CMainFrame::OnAbout()
{
    CAboutDlg dlg(this);
    dlg.exec();
}

void CMainFrame::OnLicense()
{
    // Checked before the dialog is built, so a missing file gets an error instead of an empty
    // dialog.
    const QString path = m_app.FilePath(QStringLiteral("License.txt"));
    if (!QFileInfo(path).isFile()) {
        m_ui.Message(QStringLiteral("ERROR: Unable to open the licence text %1.")
                         .arg(QDir::toNativeSeparators(path)),
                     MsgIcon::Exclamation);
        return;
    }
    CLicenseDlg dlg(path, this);
    dlg.exec();
}

void CMainFrame::OnHandbook()
{
    if (!m_pHandBookDlg) {
        // Settings written on Windows name the file with backslashes.
        QString name = m_app.m_strHandbook;
        // "docs\Handbook.html" becomes "docs/Handbook.html"; the name is then appended to the
        // program folder as it is.
        name.replace(QLatin1Char('\\'), QLatin1Char('/'));
        const QString path = m_app.ProgramFolder() + name;
        if (name.isEmpty() || !QFileInfo(path).isFile()) {
            // Two cases: no HANDBOOK line at all, or a file that cannot be found.
            m_ui.Message(name.isEmpty()
                             ? QStringLiteral("ERROR: Stratovue.ini names no handbook: add the "
                                              "line HANDBOOK=Handbook.html.")
                             : QStringLiteral("ERROR: Unable to open the handbook %1.\nCheck the "
                                              "HANDBOOK= line of Stratovue.ini.")
                                   .arg(QDir::toNativeSeparators(path)),
                         MsgIcon::Exclamation);
            return;
        }
        // Made only once; later calls show the same dialog, so a changed HANDBOOK line only takes
        // effect after a restart.
        m_pHandBookDlg = new CHandBookDlg(path, this);
    }
    m_pHandBookDlg->show();
    m_pHandBookDlg->raise();
    m_pHandBookDlg->activateWindow();
}

// --- Link windows ---

QWidget* CMainFrame::InstrumentWindow(CDisplayInstr* model) const
{
    // Null for an unknown model, or for a window that has been deleted.
    return m_instrumentWindows.value(model).data();
}

void CMainFrame::OnInstrumentWindowCreated(CDisplayInstr* model)
{
    auto* window = new CDisplayInstrDlg(model, this);
    const QScreen* screen = this->screen();
    // The available screen's top-left plus (40, 40): an available area starting at (0, 25) gives
    // (40, 65).
    const QPoint origin =
        (screen ? screen->availableGeometry().topLeft() : QPoint()) + kWindowOrigin;
    window->move(origin);
    m_instrumentWindows.insert(model, window);
    // Both maps are keyed by the model, and both entries are removed when the model is destroyed.
    m_instrumentOrigins.insert(model, origin);
    m_pWindowLayout->Track(window);
    connect(model, &QObject::destroyed, this, [this, model] {
        m_instrumentWindows.remove(model);
        m_instrumentOrigins.remove(model);
    });
}

void CMainFrame::OnInstrumentWindowPlaced(CDisplayInstr* model, QPoint offset, bool minimized)
{
    QWidget* window = InstrumentWindow(model);
    if (window == nullptr)
        return;
    // Moved to origin plus the link's offset first; Restore() runs after that, so the layout file
    // can override the position.
    window->move(m_instrumentOrigins.value(model) + offset);
    m_pWindowLayout->Restore(window, model->m_nAddress);
    if (minimized)
        window->showMinimized();
    else
        window->show();
}

void CMainFrame::OnInstrumentRowActivated(int row)
{
    // Guards against a row outside the status list, such as -1.
    if (row < 0 || row >= m_app.m_aInstrStatus.GetSize())
        return;
    const CInstrStatus record = m_app.m_aInstrStatus.GetAt(row);
    QWidget* window = InstrumentWindow(m_app.m_instrWindows.Find(record.GetAddressValue()));
    if (window == nullptr)
        return;
    // The view's rect is turned into global coordinates, because the frame geometry of a top-level
    // window is global.
    window->move(NextWindowPosition(window->frameGeometry(),
                                    m_pView->rect().translated(m_pView->mapToGlobal(QPoint()))));
    window->showNormal();
    window->raise();
    window->activateWindow();
}

void CMainFrame::OnConnectingTextChanged(const QString& text)
{
    // Made on the first text, and then reused; its Skip button goes straight to the link's
    // SkipScan.
    if (!m_pTryConnDlg) {
        m_pTryConnDlg = new CTryConnDlg(this);
        connect(m_pTryConnDlg, &CTryConnDlg::SkipRequested, m_pLink.get(), &CInstrLink::SkipScan);
    }
    m_pTryConnDlg->SetText(text);
}

void CMainFrame::OnConnectingWindowVisible(bool visible)
{
    if (visible) {
        // Also creates the dialog if no text has arrived yet, which the show() below needs.
        OnConnectingTextChanged(m_pLink->ConnectingText());
        m_pTryConnDlg->show();
        m_pTryConnDlg->raise();
    } else if (m_pTryConnDlg) {
        m_pTryConnDlg->hide();
    }
}

void CMainFrame::OnBusyChanged(bool busy)
{
    // The override cursor is a stack, so this guard keeps each set matched by exactly one restore.
    if (busy == m_bBusyCursor)
        return;
    m_bBusyCursor = busy;
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void CMainFrame::OnOfflineWarning(const QString& text)
{
    // One error dialog is made and reused for every offline warning.
    if (!m_pOfflineDlg)
        m_pOfflineDlg = new CErrDlg(this);
    m_pOfflineDlg->ShowText(text);
}

void CMainFrame::OnSetupDialogRequested(int address, const QString& title)
{
    // A fresh read replaces any setup dialog still open.
    delete m_pSetupDlg;
    m_pSetupDlg =
        new CInstrSetupDlg(*m_pLink, m_app.m_aInstrStatus, m_ui, m_app.ProgramFolder(), this);
    connect(&m_pSetupDlg->Setup(), &CInstrSetup::InstrumentRowChanged, m_pView,
            &CStratovueView::ChangeInstrumentRow);
    // If Open() fails for this address, the new dialog is deleted and nothing is shown.
    if (!m_pSetupDlg->Open(address)) {
        delete m_pSetupDlg;
        return;
    }
    m_pSetupDlg->setWindowTitle(title);
    m_pSetupDlg->show();
}

CInstrSetupDlg* CMainFrame::SetupDialog() const
{
    // Null when no setup dialog exists, because the pointer clears when the dialog is deleted.
    return m_pSetupDlg;
}

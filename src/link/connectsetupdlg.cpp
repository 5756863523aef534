/*
 * Builds the connection setup dialog, fills it from the stored connection settings and writes the
 * chosen mode's fields back on OK. The constructor lays out the widgets and ends with
 * LoadSettings, which fills the port and baud lists and enables only the stored mode's fields. A
 * click on a mode radio button goes to OnModeClicked, which enables that mode's fields instead.
 * DisableAllWhenConnected runs last in both, so while a connection is open every input and OK stay
 * disabled. accept runs CheckInput first and stores nothing while it reports a field.
 */
#include "link/connectsetupdlg.h"

#include "base/codec.h"
#include "base/userinterface.h"
#include "link/programstate.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace {
// A COM number, not a list index: OnModeClicked subtracts one, so with no valid stored port COM1
// at index 0 is selected.
constexpr int kDefaultComPort = 1;
} // namespace

// Every widget, OK included, has to exist before LoadSettings runs at the end, since it and
// DisableAllWhenConnected touch all the fields.
CConnectSetupDlg::CConnectSetupDlg(CProgramState& app, IUserInterface& ui, bool bConnected,
                                   QWidget* parent)
    : QDialog(parent), m_app(app), m_ui(ui), m_bConnected(bConnected)
{
    setWindowTitle(QStringLiteral("Connection Setup"));

    m_pDirect = new QRadioButton(QStringLiteral("Direct to COM"), this);
    m_pNetwork = new QRadioButton(QStringLiteral("Network"), this);
    m_pModem = new QRadioButton(QStringLiteral("Modem"), this);
    // The modem choice stays hidden, yet LoadSettings still checks it for a stored CONN_MODEM, and
    // SelectedMode can then return that mode.
    m_pModem->setVisible(false);
    // The group makes the three radio buttons exclusive and sends each click to OnModeClicked; the
    // ids given here are not read elsewhere in this file.
    auto* group = new QButtonGroup(this);
    group->addButton(m_pDirect, 0);
    group->addButton(m_pNetwork, 1);
    group->addButton(m_pModem, 2);
    connect(group, &QButtonGroup::buttonClicked, this, &CConnectSetupDlg::OnModeClicked);

    // Ports and rates are chosen from their lists: typed text could not be stored. The device
    // behind each COM port is set in "Stratovue.ini".
    m_pPort = new QComboBox(this);
    m_pBaud = new QComboBox(this);
    m_pServer = new QCheckBox(QStringLiteral("Enable Server Mode"), this);
    m_pHost = new QComboBox(this);
    // Editable so that a host missing from the hosts file can be typed; NoInsert keeps typed text
    // out of the list, while currentText still returns it.
    m_pHost->setEditable(true);
    m_pHost->setInsertPolicy(QComboBox::NoInsert);
    m_pHost->setMinimumWidth(200);
    m_pIpPort = new QLineEdit(this);
    m_pIpPort->setMaxLength(5);
    // The validator accepts 1 to MAX_TCP_PORT; CheckInput relies on hasAcceptableInput, so empty
    // or out-of-range text blocks OK.
    m_pIpPort->setValidator(new QIntValidator(1, MAX_TCP_PORT, m_pIpPort));
    m_pModemConfig = new QPushButton(QStringLiteral("Modem configuration"), this);
    m_pModemConfig->setVisible(false);

    auto* direct = new QGroupBox(this);
    auto* directForm = new QFormLayout(direct);
    directForm->addRow(m_pDirect);
    directForm->addRow(QStringLiteral("Port:"), m_pPort);
    // The serial device behind the chosen COM name ("COMn=" in Stratovue.ini).
    m_pDevice = new QLabel(this);
    m_pDevice->setTextInteractionFlags(Qt::TextSelectableByMouse);
    directForm->addRow(QString(), m_pDevice);
    // Each change of the selected port, including the reset to -1 in LoadSettings, refreshes the
    // device label.
    connect(m_pPort, &QComboBox::currentTextChanged, this, &CConnectSetupDlg::ShowDevice);
    directForm->addRow(QStringLiteral("Baud rate:"), m_pBaud);
    directForm->addRow(m_pServer);

    auto* network = new QGroupBox(this);
    auto* networkForm = new QFormLayout(network);
    networkForm->addRow(m_pNetwork);
    networkForm->addRow(QStringLiteral("Server:"), m_pHost);
    networkForm->addRow(QStringLiteral("Server port:"), m_pIpPort);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // Kept so that DisableAllWhenConnected can disable OK; Cancel is never disabled, so the dialog
    // can always be closed.
    m_pOk = buttons->button(QDialogButtonBox::Ok);
    // accepted reaches the overridden accept, which validates and stores before the dialog closes.
    connect(buttons, &QDialogButtonBox::accepted, this, &CConnectSetupDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CConnectSetupDlg::reject);

    m_pIntro = new QLabel(this);
    m_pIntro->setWordWrap(true);
    m_pIntro->setVisible(false);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pIntro);
    auto* boxes = new QHBoxLayout;
    boxes->addWidget(direct);
    boxes->addWidget(network);
    layout->addLayout(boxes);
    layout->addWidget(m_pModem);
    layout->addWidget(m_pModemConfig);
    layout->addWidget(buttons);

    LoadSettings();
}

CConnectSetupDlg::~CConnectSetupDlg() = default;

void CConnectSetupDlg::SetIntro(const QString& text)
{
    m_pIntro->setText(text);
    m_pIntro->setVisible(!text.isEmpty());
}

void CConnectSetupDlg::LoadSettings()
{
    // m_connConfig is taken only after ReadConnectionSettings has run, so the fields show it as
    // that call leaves it.
    m_app.ReadConnectionSettings(m_ui);
    const CConnConfig& cfg = m_app.m_connConfig;

    m_pPort->clear();
    // The list index is the COM number minus one, COM1 at 0; each item's tooltip is the device
    // path configured for that number.
    for (int n = 1; n <= COM_PORT_COUNT; ++n) {
        m_pPort->addItem(QStringLiteral("COM%1").arg(n));
        m_pPort->setItemData(n - 1, ComDevicePath(m_app.m_settings, n), Qt::ToolTipRole);
    }
    m_pBaud->clear();
    // Items follow COM_BAUD_RATES order, which accept relies on when it maps the selected index
    // back to a rate.
    for (int rate : COM_BAUD_RATES)
        m_pBaud->addItem(QString::number(rate));
    // Nothing is selected at first: a port and rate are set below only for a stored direct
    // connection, so CheckInput catches an unset one.
    m_pPort->setCurrentIndex(-1);
    m_pBaud->setCurrentIndex(-1);

    switch (cfg.m_nConnMode) {
    case CONN_DIRECT:
        m_pDirect->setChecked(true);
        break;
    case CONN_CLIENT:
        m_pNetwork->setChecked(true);
        break;
    case CONN_MODEM:
        m_pModem->setChecked(true);
        break;
    default:
        break;
    }
    // Every mode field starts disabled; only the stored mode's fields are turned back on below.
    for (QWidget* w : std::initializer_list<QWidget*>{m_pPort, m_pBaud, m_pServer, m_pHost,
                                                      m_pIpPort, m_pModemConfig})
        w->setEnabled(false);

    if (cfg.m_nConnMode == CONN_DIRECT) {
        // Example: a stored m_nComPort of 3 gives index 2, COM3; a value outside 1 to
        // COM_PORT_COUNT gives -1 and no selection.
        const int portIndex = cfg.m_nComPort - 1;
        m_pPort->setCurrentIndex(portIndex >= 0 && portIndex < COM_PORT_COUNT ? portIndex : -1);
        // findText returns -1 for a rate missing from the list, which leaves the rate unselected.
        m_pBaud->setCurrentIndex(m_pBaud->findText(QString::number(cfg.m_nComBaudRate)));
        m_pServer->setChecked(cfg.m_bServerMode);
        m_pPort->setEnabled(true);
        m_pBaud->setEnabled(true);
        m_pServer->setEnabled(true);
    } else if (cfg.m_nConnMode == CONN_CLIENT) {
        m_pHost->clear();
        // The host list is filled only for a stored client mode; if another mode was stored, it
        // stays empty even after Network is clicked.
        m_pHost->addItems(KnownHosts());
        m_pHost->setEnabled(true);
        m_pIpPort->setEnabled(true);
        int found = -1;
        // The first known name that begins with the stored address, case ignored, is selected: a
        // stored "lab" selects "Lab-server" when that comes first.
        for (int i = 0; i < m_pHost->count() && found < 0; ++i)
            if (m_pHost->itemText(i).startsWith(cfg.m_strIpAddress, Qt::CaseInsensitive))
                found = i;
        m_pHost->setCurrentIndex(found);
        // A host that is not in the list of known names is still the stored one.
        if (found < 0 && cfg.m_strIpAddress != QLatin1String("-1"))
            m_pHost->setEditText(cfg.m_strIpAddress);
        // The stored port goes in as text; a later click on Network replaces it.
        m_pIpPort->setText(QString::number(cfg.m_nIpPort));
    } else if (cfg.m_nConnMode == CONN_MODEM) {
        m_pModemConfig->setEnabled(true);
    }
    // Runs last so that the enabling above is undone while connected.
    DisableAllWhenConnected();
}

void CConnectSetupDlg::ShowDevice()
{
    const int index = m_pPort->currentIndex();
    // Index -1 (no port chosen) clears the label; index 2 shows the device configured for COM3.
    m_pDevice->setText(
        index < 0 ? QString()
                  : QStringLiteral("Device: %1").arg(ComDevicePath(m_app.m_settings, index + 1)));
}

void CConnectSetupDlg::OnModeClicked(QAbstractButton* button)
{
    const bool direct = button == m_pDirect;
    const bool network = button == m_pNetwork;
    // A port already chosen stays chosen; otherwise the stored one, else COM1, and the
    // instruments' factory rate.
    if (direct && m_pPort->currentIndex() < 0) {
        const int stored = m_app.m_connConfig.m_nComPort;
        // Example: a stored port of 0 falls back to kDefaultComPort, giving index 0, COM1.
        m_pPort->setCurrentIndex(
            (stored >= 1 && stored <= COM_PORT_COUNT ? stored : kDefaultComPort) - 1);
    }
    // Index 0 is the first rate of COM_BAUD_RATES.
    if (direct && m_pBaud->currentIndex() < 0)
        m_pBaud->setCurrentIndex(0);
    // Each click on Network puts "16" in the server port, replacing whatever was there.
    if (network)
        m_pIpPort->setText(QStringLiteral("16"));
    m_pPort->setEnabled(direct);
    m_pBaud->setEnabled(direct);
    m_pServer->setEnabled(direct);
    m_pHost->setEnabled(network);
    m_pIpPort->setEnabled(network);
    // The modem configuration button is enabled only for the hidden modem choice.
    m_pModemConfig->setEnabled(button == m_pModem);
    // Called last, as in LoadSettings, so that no field enabled above stays enabled while
    // connected.
    DisableAllWhenConnected();
}

void CConnectSetupDlg::DisableAllWhenConnected()
{
    // m_bConnected is fixed at construction, so the dialog does not follow a connection made or
    // lost while it is open.
    if (!m_bConnected)
        return;
    for (QWidget* w :
         std::initializer_list<QWidget*>{m_pDirect, m_pNetwork, m_pModem, m_pPort, m_pBaud,
                                         m_pServer, m_pHost, m_pIpPort, m_pModemConfig, m_pOk})
        w->setEnabled(false);
}

ConnMode CConnectSetupDlg::SelectedMode() const
{
    // The first checked button wins; with none checked, as after an unset or unknown stored mode,
    // the result is CONN_UNSET.
    if (m_pDirect->isChecked())
        return CONN_DIRECT;
    if (m_pNetwork->isChecked())
        return CONN_CLIENT;
    if (m_pModem->isChecked())
        return CONN_MODEM;
    return CONN_UNSET;
}

QString CConnectSetupDlg::CheckInput(QWidget** ppField) const
{
    // Sets the out parameter and passes the message through, so each failing check is a single
    // return.
    auto wrong = [ppField](QWidget* field, const QString& text) {
        *ppField = field;
        return text;
    };
    *ppField = nullptr;
    const ConnMode mode = SelectedMode();
    if (mode == CONN_UNSET)
        return wrong(m_pDirect, QStringLiteral("ERROR: Choose how to connect: Direct to COM or "
                                               "Network."));
    // Direct mode checks the port before the rate and network mode the host before the port; only
    // the first failure is reported.
    if (mode == CONN_DIRECT && m_pPort->currentIndex() < 0)
        return wrong(m_pPort, QStringLiteral("ERROR: Port: choose one of COM1 to COM8.\n"
                                             "The serial device behind each COM port is set in "
                                             "Stratovue.ini, for example COM1=/dev/ttyUSB0."));
    if (mode == CONN_DIRECT && m_pBaud->currentIndex() < 0)
        return wrong(m_pBaud, QStringLiteral("ERROR: Baud rate: choose 9600, 4800, 2400, 1200 "
                                             "or 300, as set in the instruments."));
    if (mode == CONN_CLIENT) {
        const QString host = m_pHost->currentText().trimmed();
        // The host has already been trimmed, so only inner whitespace fails here, as in "lab pc".
        static const QRegularExpression blank(QStringLiteral("\\s"));
        if (host.isEmpty() || host == QLatin1String("-1") || host.contains(blank))
            return wrong(m_pHost, QStringLiteral("ERROR: Server: enter the host name or address "
                                                 "of the Stratovue server."));
        // False for empty text or for a number outside 1 to MAX_TCP_PORT.
        if (!m_pIpPort->hasAcceptableInput())
            return wrong(m_pIpPort, QStringLiteral("ERROR: Server port: enter a number from 1 to "
                                                   "%1, the SERVER_PORT of the server's "
                                                   "Stratovue.ini.")
                                        .arg(MAX_TCP_PORT));
    }
    return QString();
}

void CConnectSetupDlg::accept()
{
    // While connected, OK is disabled, and this return also stops any other path to accept: the
    // dialog then closes only through Cancel.
    if (m_bConnected)
        return;
    // Nothing is stored until every field of the chosen mode holds a value that can be.
    QWidget* field = nullptr;
    const QString problem = CheckInput(&field);
    if (!problem.isEmpty()) {
        m_ui.Message(problem, MsgIcon::Exclamation);
        if (field)
            field->setFocus();
        return;
    }
    CConnConfig& cfg = m_app.m_connConfig;
    const ConnMode mode = SelectedMode();
    // The fields of the modes not chosen are set to -1, so the stored record holds only the chosen
    // mode's values.
    if (mode == CONN_DIRECT) {
        cfg.m_nComPort = m_pPort->currentIndex() + 1;
        // The baud list was built from COM_BAUD_RATES in order and CheckInput has rejected index
        // -1, so the index picks the shown rate.
        cfg.m_nComBaudRate = COM_BAUD_RATES[m_pBaud->currentIndex()];
        cfg.m_bServerMode = m_pServer->isChecked();
        cfg.m_strIpAddress = QStringLiteral("-1");
        cfg.m_nIpPort = -1;
        cfg.m_nModemPort = -1;
        cfg.m_nModemBaudRate = -1;
    } else if (mode == CONN_CLIENT) {
        cfg.m_strIpAddress = m_pHost->currentText().trimmed();
        // CheckInput has passed, so the text is a number the validator accepted.
        cfg.m_nIpPort = m_pIpPort->text().trimmed().toInt();
        cfg.m_nComPort = -1;
        cfg.m_nComBaudRate = -1;
        cfg.m_nModemPort = -1;
        cfg.m_nModemBaudRate = -1;
    } else if (mode == CONN_MODEM) {
        cfg.m_strIpAddress = QStringLiteral("-1");
        cfg.m_nModemPort = 0;
        cfg.m_nIpPort = -1;
        cfg.m_nComPort = -1;
        cfg.m_nComBaudRate = -1;
        cfg.m_nModemBaudRate = 0;
    }
    cfg.m_nConnMode = mode;
    // A failed write is reported, but the dialog still closes, and m_connConfig already holds the
    // new values.
    if (!m_app.WriteConnectionSettings())
        m_ui.Message(QStringLiteral("ERROR: Unable to save configuration parameters."),
                     MsgIcon::Exclamation);
    QDialog::accept();
}

QStringList CConnectSetupDlg::KnownHosts(const QString& hostsFile)
{
    QStringList hosts;
    QFile file(hostsFile);
    // A missing or unreadable file gives an empty list.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return hosts;
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    while (!file.atEnd()) {
        QString line = QString::fromLocal8Bit(file.readLine());
        // Text from '#' on is a comment and is dropped before the line is split.
        const int hash = line.indexOf(QLatin1Char('#'));
        if (hash >= 0)
            line.truncate(hash);
        const QStringList fields = line.split(blanks, Qt::SkipEmptyParts);
        for (int i = 1; i < fields.size(); ++i) {
            const QString& name = fields.at(i);
            // IPv6 loopback and multicast aliases are no servers.
            if (name.startsWith(QLatin1String("ip6-")) || hosts.contains(name))
                continue;
            hosts.append(name);
        }
    }
    return hosts;
}

/*
 * A modeless dialog that shows the alarm log through CAlarmListModel. It also has a notifier that
 * turns each raised alarm into a tray message. The dialog's buttons act on the log in m_strUser's
 * name, and UpdateState recomputes the summary and the buttons' enabled state after each selection
 * change and log signal. The notifier builds its text for every raised alarm and creates its tray
 * icon on the first alarm, and only if the desktop has a tray.
 */
#include "overview/alarmlistdlg.h"

#include "overview/alarmlistmodel.h"
#include "overview/alarmlog.h"
#include "overview/livelistview.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

CAlarmListDlg::CAlarmListDlg(CAlarmLog& log, QWidget* parent)
    : QDialog(parent), m_log(log), m_strUser(DesktopUserName())
{
    setWindowTitle(QStringLiteral("Plant Alarms"));
    m_pModel = new CAlarmListModel(log, this);
    // The proxy is given the model's foreground-colour role, so unacknowledged rows can be
    // coloured.
    auto* proxy = new CRgbRoleProxy(-1, ALARM_ROLE_FOREGROUND_RGB, -1, this);
    proxy->setSourceModel(m_pModel);

    m_pView = new QTreeView(this);
    m_pView->setModel(proxy);
    m_pView->setRootIsDecorated(false);
    m_pView->setUniformRowHeights(true);
    m_pView->setAlternatingRowColors(true);
    m_pView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    const QFontMetrics metrics = fontMetrics();
    // Widths come from sample text in the dialog's font plus 16 pixels of padding, so time stamps
    // and instrument names fit without clipping.
    m_pView->header()->resizeSection(
        ALARM_COL_TIME, metrics.horizontalAdvance(QStringLiteral("0000-00-00 00:00:00")) + 16);
    m_pView->header()->resizeSection(
        ALARM_COL_INSTRUMENT,
        metrics.horizontalAdvance(QStringLiteral("Instrument 00 (000)")) + 16);
    m_pView->header()->resizeSection(ALARM_COL_TEXT, metrics.averageCharWidth() * 64);

    m_pSummary = new QLabel(this);
    m_pAcknowledge = new QPushButton(QStringLiteral("&Acknowledge"), this);
    m_pAcknowledgeAll = new QPushButton(QStringLiteral("Acknowledge A&ll"), this);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_pSummary, 1);
    buttons->addWidget(m_pAcknowledge);
    buttons->addWidget(m_pAcknowledgeAll);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pView, 1);
    layout->addLayout(buttons);
    // Sized to about 150 average characters wide and 24 text lines high.
    resize(metrics.averageCharWidth() * 150, metrics.height() * 24);

    connect(m_pAcknowledge, &QPushButton::clicked, this, &CAlarmListDlg::AcknowledgeSelected);
    connect(m_pAcknowledgeAll, &QPushButton::clicked, this, &CAlarmListDlg::AcknowledgeAll);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    connect(m_pView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &CAlarmListDlg::UpdateState);
    // The log's int argument is dropped; any raise or acknowledgement just triggers a full
    // refresh.
    for (auto signal : {&CAlarmLog::AlarmRaised, &CAlarmLog::AlarmAcknowledged})
        connect(&m_log, signal, this, &CAlarmListDlg::UpdateState);
    connect(&m_log, &CAlarmLog::Reloaded, this, &CAlarmListDlg::UpdateState);
    // Run once so the summary and buttons are correct before the first signal.
    UpdateState();
}

CAlarmListDlg::~CAlarmListDlg() = default;

void CAlarmListDlg::AcknowledgeSelected()
{
    // Rows are turned into alarm ids before any acknowledgement, so the loop works on ids rather
    // than row positions; IdAt gives 0 for a row out of range.
    QList<int> ids;
    for (const QModelIndex& index : m_pView->selectionModel()->selectedRows())
        ids.append(m_pModel->IdAt(index.row()));
    for (int id : ids)
        m_log.Acknowledge(id, m_strUser);
    // One refresh after the whole batch.
    UpdateState();
}

void CAlarmListDlg::AcknowledgeAll()
{
    m_log.AcknowledgeAll(m_strUser);
    UpdateState();
}

void CAlarmListDlg::UpdateState()
{
    const int open = m_log.UnacknowledgedCount();
    const int total = int(m_log.Alarms().size());
    // Example: 5 alarms with 2 open gives "5 alarms, 2 not acknowledged."
    m_pSummary->setText(
        total == 0 ? QStringLiteral("No alarms.")
                   : QStringLiteral("%1 alarms, %2 not acknowledged.").arg(total).arg(open));
    bool selectedOpen = false;
    // Acknowledge is enabled only if at least one selected row is still open; a row whose id is no
    // longer in the log counts as not open.
    for (const QModelIndex& index : m_pView->selectionModel()->selectedRows()) {
        const int i = m_log.IndexOf(m_pModel->IdAt(index.row()));
        selectedOpen = selectedOpen || (i >= 0 && !m_log.Alarms().at(i).IsAcknowledged());
    }
    m_pAcknowledge->setEnabled(selectedOpen);
    m_pAcknowledgeAll->setEnabled(open > 0);
}

CAlarmNotifier::CAlarmNotifier(CAlarmLog& log, QObject* parent) : QObject(parent), m_log(log)
{
    connect(&m_log, &CAlarmLog::AlarmRaised, this, &CAlarmNotifier::OnAlarmRaised);
}

CAlarmNotifier::~CAlarmNotifier()
{
    // The tray icon is made without a parent, so the notifier deletes it; the QPointer is null if
    // it was never made or is already gone.
    delete m_pTray;
}

void CAlarmNotifier::OnAlarmRaised(int index)
{
    const SAlarm& alarm = m_log.Alarms().at(index);
    // Built before the tray check, so LastMessage holds the text even when nothing is shown.
    // Example: user code "TH1" at address 7 gives "TH1 (addr 007): …".
    m_strLast = QStringLiteral("%1 (addr %2): %3")
                    .arg(alarm.strUserCode)
                    .arg(alarm.nAddress, 3, 10, QLatin1Char('0'))
                    .arg(AlarmShownText(alarm.strText));
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return;
    // Made once, on the first alarm. Both a click on the message and a click on the icon emit
    // AlarmListRequested.
    if (!m_pTray) {
        m_pTray = new QSystemTrayIcon(QApplication::windowIcon());
        m_pTray->setToolTip(QStringLiteral("Stratovue"));
        connect(m_pTray, &QSystemTrayIcon::messageClicked, this,
                &CAlarmNotifier::AlarmListRequested);
        connect(m_pTray, &QSystemTrayIcon::activated, this, &CAlarmNotifier::AlarmListRequested);
        m_pTray->show();
    }
    m_pTray->showMessage(QStringLiteral("Stratovue alarm"), m_strLast, QSystemTrayIcon::Warning);
}

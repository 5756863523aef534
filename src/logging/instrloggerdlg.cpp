/*
 * Drives the logging window. Start runs the setup dialog, and on OK StartRun empties the log file,
 * rebuilds the table's instrument columns, starts the run and both timers, and adds a START
 * LOGGING row. Each sample-timer timeout asks m_run whether a sample is due; a due sample goes
 * into the table, and when the run reports itself stopped the window adds an END LOGGING row and
 * calls EndRun. EndRun is reached either from that path or from a confirmed Stop; it halts both
 * timers and restores the title. The clock and the setup dialog can each be replaced through
 * stored function objects.
 */
#include "logging/instrloggerdlg.h"

#include "link/programstate.h"
#include "logging/instrloggersetupdlg.h"
#include "logging/logfile.h"
#include "logging/logschedule.h"
#include "logging/logtablemodel.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString kTitle = QStringLiteral("Instrument Datalogging");
// OnBlinkTimer tells the two titles apart by the word RUNNING, so that word must appear only in
// this one.
const QString kTitleRunning = QStringLiteral("Instrument Datalogging  (RUNNING)");
const QString kCannotOpen = QStringLiteral("ERROR: unable to open LogInstr file.");

// The seconds are always written as 00, so a sample taken at 10:15:42 shows as 10:15:00; the END
// LOGGING row uses the real seconds instead.
QString Stamp(const QDateTime& time)
{
    return time.toString(QStringLiteral("yyyy/MM/dd HH:mm:00"));
}

} // namespace

// Builds the table and the four tool buttons, then sets the timer intervals without starting them;
// the final SetButtons call matches the buttons to the run's initial state.
CInstrLoggerDlg::CInstrLoggerDlg(CProgramState& app, IUserInterface& ui, QWidget* parent)
    : QDialog(parent), m_app(app), m_ui(ui)
{
    setWindowTitle(kTitle);
    // The window frees itself when closed, so any pointer held to it must not be used afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    m_pModel = new CLogTableModel(this);
    m_pTable = new QTableView(this);
    m_pTable->setModel(m_pModel);
    m_pTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pTable->verticalHeader()->hide();
    // Each row is as tall as the font plus 4 pixels.
    m_pTable->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    m_pTable->horizontalHeader()->setDefaultSectionSize(120);
    m_pTable->setWordWrap(false);

    auto button = [this](QStyle::StandardPixmap icon, const QString& tip) {
        auto* b = new QToolButton(this);
        b->setIcon(style()->standardIcon(icon));
        b->setIconSize(QSize(32, 32));
        b->setToolTip(tip);
        return b;
    };
    m_pStart = button(QStyle::SP_MediaPlay, QStringLiteral("Start Logging"));
    m_pStop = button(QStyle::SP_MediaStop, QStringLiteral("Stop Logging"));
    m_pClear = button(QStyle::SP_TrashIcon, QStringLiteral("Clear"));
    m_pSettings = button(QStyle::SP_FileDialogDetailedView, QStringLiteral("View Log settings"));
    connect(m_pStart, &QToolButton::clicked, this, &CInstrLoggerDlg::OnStart);
    // Stop always goes through the confirmation; the button passes an empty answer handler because
    // nothing waits on its result.
    connect(m_pStop, &QToolButton::clicked, this, [this] { StopWithConfirmation({}); });
    connect(m_pClear, &QToolButton::clicked, this, &CInstrLoggerDlg::OnClear);
    connect(m_pSettings, &QToolButton::clicked, this, &CInstrLoggerDlg::OnSettings);

    auto* buttons = new QVBoxLayout;
    for (QToolButton* b : {m_pStart, m_pStop, m_pClear, m_pSettings})
        buttons->addWidget(b);
    buttons->addStretch();
    auto* top = new QHBoxLayout;
    top->addWidget(m_pTable, 1);
    top->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addWidget(new QLabel(QStringLiteral("(T) = Temperature    (H) = Humidity    "
                                                "(D) = Dew Point    (P) = Pressure    "
                                                "(S) = Air Speed"),
                                 this));
    resize(760, 420);

    // Each timeout asks m_run.Tick whether a sample is due, so this interval sets how often that
    // question is asked, not the logging interval.
    m_sampleTimer.setInterval(LOG_TICK_MS);
    m_blinkTimer.setInterval(LOG_BLINK_MS);
    connect(&m_sampleTimer, &QTimer::timeout, this, &CInstrLoggerDlg::OnSampleTimer);
    connect(&m_blinkTimer, &QTimer::timeout, this, &CInstrLoggerDlg::OnBlinkTimer);
    SetButtons();
}

CInstrLoggerDlg::~CInstrLoggerDlg() = default;

QDateTime CInstrLoggerDlg::Now() const
{
    // Tests set m_fnClock to pin the time; without it the PC's local clock is used.
    return m_fnClock ? m_fnClock() : QDateTime::currentDateTime();
}

void CInstrLoggerDlg::EmptyLogFile()
{
    // A failure only shows a message; callers go on as if the file had been emptied.
    if (!TruncateLogFile(m_app.m_strLogFilePath))
        m_ui.Message(kCannotOpen, MsgIcon::Error);
}

// The log file is emptied first so that a new run never appends to the rows of the previous one.
void CInstrLoggerDlg::StartRun(const QDateTime& start, const QDateTime& stop, int nIntervalMinutes)
{
    EmptyLogFile();
    // Every run has the columns of the instruments logged when it starts.
    m_pModel->Clear();
    QStringList titles;
    for (const CInstrStatus& record : LoggedInstruments(m_app.m_aInstrStatus))
        titles.append(LogColumnTitle(record));
    m_pModel->SetInstrumentColumns(titles);
    // The time column fits a time with seconds, whatever the font.
    m_pTable->setColumnWidth(
        0,
        std::max(120, fontMetrics().horizontalAdvance(QStringLiteral("0000/00/00 00:00:00")) + 16));
    // The run is started before the timers, so the first timeout already sees a running run.
    m_run.Start(start, stop, nIntervalMinutes);
    m_sampleTimer.start();
    m_blinkTimer.start();
    // The marker row is stamped with the current time, not with the chosen start time.
    m_pModel->AppendMarkRow(Stamp(Now()), QStringLiteral("START LOGGING"));
    SetButtons();
}

void CInstrLoggerDlg::EndRun()
{
    m_run.Stop();
    m_sampleTimer.stop();
    m_blinkTimer.stop();
    setWindowTitle(kTitle);
    SetButtons();
}

// The answer arrives through a callback tied to this window. EndRun runs before `stopped` is
// called, so a caller told yes already finds the run stopped.
void CInstrLoggerDlg::StopWithConfirmation(CYesNoAnswer stopped)
{
    m_ui.Ask(QStringLiteral("WARNING: Confirm stop logging ?"), MsgIcon::Exclamation,
             {this, [this, stopped](bool yes) {
                  if (yes)
                      EndRun();
                  stopped(yes);
              }});
}

void CInstrLoggerDlg::SetButtons()
{
    // Start and Stop are always enabled opposite to each other and follow m_run.
    m_pStart->setEnabled(!m_run.IsRunning());
    m_pStop->setEnabled(m_run.IsRunning());
}

void CInstrLoggerDlg::OnBlinkTimer()
{
    setWindowTitle(windowTitle().contains(QLatin1String("RUNNING")) ? kTitle : kTitleRunning);
}

// m_run.Tick receives the instrument records, the instrument windows and the log file path, and
// fills `sample`, including whether its block was written. False means nothing was due, and the
// table does not change.
void CInstrLoggerDlg::OnSampleTimer()
{
    const QDateTime now = Now();
    SLogSample sample;
    if (!m_run.Tick(now, m_app.m_aInstrStatus, m_app.m_instrWindows, m_app.m_strLogFilePath,
                    &sample))
        return;
    // The column titles are rebuilt at every sample from the instruments logged at that moment.
    QStringList titles;
    for (const CInstrStatus& record : LoggedInstruments(m_app.m_aInstrStatus))
        titles.append(LogColumnTitle(record));
    m_pModel->AppendSample(Stamp(now), sample.aCells, titles);
    // Tick may stop the run when the stop time is reached. That tick's sample is still shown
    // before the END LOGGING row.
    if (!m_run.IsRunning()) {
        m_pModel->AppendMarkRow(now.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")),
                                QStringLiteral("END LOGGING"));
        EndRun();
    }
    m_pTable->scrollToBottom();
    // The row is shown even when its block could not be written to the file.
    if (!sample.bWritten)
        m_ui.Message(kCannotOpen, MsgIcon::Error);
}

// Tests substitute m_fnSetup. Otherwise the modal dialog edits the instrument records and the log
// path in place. The times are copied whether OK or Cancel was pressed; only bOk tells the two
// apart.
CInstrLoggerDlg::SSetupAnswer CInstrLoggerDlg::RunSetup(bool bViewOnly, const SSetupAnswer& shown)
{
    if (m_fnSetup)
        return m_fnSetup(bViewOnly, shown);
    CInstrLoggerSetupDlg dlg(m_app.m_aInstrStatus, m_ui, m_app.m_strLogFilePath,
                             m_app.ProgramFolder(), bViewOnly, this);
    dlg.SetTimes(shown.start, shown.stop, shown.nIntervalMinutes);
    SSetupAnswer answer;
    answer.bOk = dlg.exec() == QDialog::Accepted;
    answer.start = dlg.GetStart();
    answer.stop = dlg.GetStop();
    answer.nIntervalMinutes = dlg.GetIntervalMinutes();
    return answer;
}

void CInstrLoggerDlg::OnStart()
{
    const QDateTime now = Now();
    // Start and stop are both proposed as now, with a 1-minute interval. The dialog refuses start
    // >= stop, so the user must move the stop time before OK succeeds.
    const SSetupAnswer answer = RunSetup(false, {false, now, now, 1});
    if (answer.bOk)
        StartRun(answer.start, answer.stop, answer.nIntervalMinutes);
}

// Clearing empties both the file and the table but leaves a running run going, so later samples
// keep arriving.
void CInstrLoggerDlg::OnClear()
{
    m_ui.Ask(QStringLiteral("WARNING: Confirm clearing all data logged ?"), MsgIcon::Exclamation,
             {this, [this](bool yes) {
                  if (!yes)
                      return;
                  EmptyLogFile();
                  m_pModel->Clear();
              }});
}

void CInstrLoggerDlg::OnSettings()
{
    // The dialog opens view-only and its answer is ignored. It shows the run's next due time as
    // the start.
    RunSetup(true, {false, m_run.NextDue(), m_run.StopTime(), m_run.IntervalMinutes()});
}

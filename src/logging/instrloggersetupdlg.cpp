/*
 * Builds the Logger Setup dialog and keeps its channel controls in step with the records of the
 * instrument list it is given. Load copies one record's log settings into the checkboxes and unit
 * radios, and Store writes them back into the list. ApplyModelRules enables controls by the
 * record's model and the view-only flag. m_nCurrent names the record the controls show. Every
 * click and selection change stores at once, so the list is altered even if the dialog is later
 * cancelled. OK stores the current record, then checks the file, the channel selection, an
 * existing file and the times, in that order, before closing.
 */
#include "logging/instrloggersetupdlg.h"

#include "base/userinterface.h"
#include "logging/instrloggerdlg.h"
#include "logging/logrun.h"
#include "registry/channels.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {

// Drops seconds and milliseconds: 14:07:33.250 becomes 14:07:00.
QTime MinuteOf(const QTime& time)
{
    return QTime(time.hour(), time.minute());
}

} // namespace

CInstrLoggerSetupDlg::CInstrLoggerSetupDlg(CInstrList& list, IUserInterface& ui, QString& logPath,
                                           const QString& programFolder, bool bViewOnly,
                                           QWidget* parent)
    : QDialog(parent), m_list(list), m_ui(ui), m_strLogPath(logPath),
      m_strProgramFolder(programFolder), m_bViewOnly(bViewOnly)
{
    setWindowTitle(QStringLiteral("Logger Setup"));

    auto dateEdit = [this] {
        auto* edit = new QDateEdit(this);
        edit->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
        edit->setCalendarPopup(true);
        return edit;
    };
    auto timeEdit = [this] {
        auto* edit = new QTimeEdit(this);
        edit->setDisplayFormat(QStringLiteral("HH:mm"));
        return edit;
    };
    m_pStartDate = dateEdit();
    m_pStartTime = timeEdit();
    m_pStopDate = dateEdit();
    m_pStopTime = timeEdit();
    m_pInterval = timeEdit();
    // The interval shows only hours and minutes, so seconds set from code are cut back. For
    // example, 00:05:30 becomes 00:05; that re-enters this handler once, with nothing left to cut.
    connect(m_pInterval, &QTimeEdit::timeChanged, this, [this](const QTime& time) {
        if (time.second() != 0 || time.msec() != 0)
            m_pInterval->setTime(MinuteOf(time));
    });

    auto* times = new QGroupBox(QStringLiteral("Logging period"), this);
    auto* timeGrid = new QGridLayout(times);
    timeGrid->addWidget(new QLabel(QStringLiteral("START"), times), 0, 0);
    timeGrid->addWidget(m_pStartDate, 0, 1);
    timeGrid->addWidget(m_pStartTime, 0, 2);
    timeGrid->addWidget(new QLabel(QStringLiteral("STOP"), times), 1, 0);
    timeGrid->addWidget(m_pStopDate, 1, 1);
    timeGrid->addWidget(m_pStopTime, 1, 2);
    timeGrid->addWidget(new QLabel(QStringLiteral("FREQUENCY"), times), 2, 0);
    timeGrid->addWidget(m_pInterval, 2, 1);
    timeGrid->addWidget(new QLabel(QStringLiteral("hours:minutes"), times), 2, 2);

    m_pList = new QListWidget(this);
    // Row i of the widget is record i of m_list, which is what lets Load and Store use the row
    // number as an index.
    for (int i = 0; i < m_list.GetSize(); ++i)
        m_pList->addItem(m_list.GetAt(i).m_strUserCode);

    auto* channels = new QGroupBox(QStringLiteral("Channels"), this);
    auto* grid = new QGridLayout(channels);
    // The names are in channel-index order, and checkbox c sits on grid row c. The radios go on
    // rows CH_HUMIDITY and CH_SPEED, so this order must match the CH_ constants.
    const char* checkNames[CHANNEL_COUNT] = {"Log Temperature", "Log Humidity", "Log Dew Point",
                                             "Log Pressure", "Log Wind speed"};
    for (int c = 0; c < CHANNEL_COUNT; ++c) {
        m_pChecks[c] = new QCheckBox(QLatin1String(checkNames[c]), channels);
        grid->addWidget(m_pChecks[c], c, 0);
        connect(m_pChecks[c], &QCheckBox::clicked, this, &CInstrLoggerSetupDlg::OnCheckClicked);
    }
    m_pHumGroup = new QButtonGroup(this);
    const char* humNames[3] = {"%RH", "gr\\m3", "gr\\Kg"};
    for (int u = 0; u < 3; ++u) {
        m_pHumRadios[u] = new QRadioButton(QLatin1String(humNames[u]), channels);
        // The group id is the unit index from 0; Store saves id + 1, so gr\Kg (id 2) is stored as
        // 3, and Load maps 3 back to id 2.
        m_pHumGroup->addButton(m_pHumRadios[u], u);
        grid->addWidget(m_pHumRadios[u], CH_HUMIDITY, u + 1);
    }
    m_pSpeedGroup = new QButtonGroup(this);
    const char* speedNames[2] = {"m\\s", "ft\\min"};
    for (int u = 0; u < 2; ++u) {
        m_pSpeedRadios[u] = new QRadioButton(QLatin1String(speedNames[u]), channels);
        m_pSpeedGroup->addButton(m_pSpeedRadios[u], u);
        grid->addWidget(m_pSpeedRadios[u], CH_SPEED, u + 1);
    }

    // A channel ticked for the first time logs in the first unit.
    m_pHumRadios[0]->setChecked(true);
    m_pSpeedRadios[0]->setChecked(true);

    m_pFile = new QLineEdit(this);
    m_pFile->setReadOnly(true);
    m_pFile->setMinimumWidth(320);
    m_pBrowse = new QPushButton(QStringLiteral("Browse..."), this);
    connect(m_pBrowse, &QPushButton::clicked, this, &CInstrLoggerSetupDlg::OnBrowse);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(new QLabel(QStringLiteral("Log file"), this));
    fileRow->addWidget(m_pFile, 1);
    fileRow->addWidget(m_pBrowse);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // The OK button is kept so that view-only mode can disable it.
    m_pOk = buttons->button(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &CInstrLoggerSetupDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CInstrLoggerSetupDlg::reject);

    auto* middle = new QHBoxLayout;
    auto* instruments = new QVBoxLayout;
    instruments->addWidget(new QLabel(QStringLiteral("Instruments"), this));
    instruments->addWidget(m_pList);
    middle->addLayout(instruments);
    middle->addWidget(channels, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(times);
    layout->addLayout(middle);
    layout->addLayout(fileRow);
    layout->addWidget(buttons);

    // In view-only mode the current path is shown and the times, file, Browse and OK are disabled,
    // leaving only Cancel. Otherwise the file field starts empty, and OK is refused until Browse
    // fills it.
    if (m_bViewOnly) {
        m_pFile->setText(m_strLogPath);
        for (QWidget* w :
             std::initializer_list<QWidget*>{m_pStartDate, m_pStartTime, m_pStopDate, m_pStopTime,
                                             m_pInterval, m_pFile, m_pBrowse, m_pOk})
            w->setEnabled(false);
    }
    // The first instrument is loaded before currentRowChanged is connected, so this first
    // selection neither asks the apply-to-all question nor stores anything. With an empty list, a
    // default record sets the enable states.
    if (m_list.GetSize() > 0) {
        m_pList->setCurrentRow(0);
        m_nCurrent = 0;
        Load(0);
    } else {
        ApplyModelRules(CInstrStatus());
    }
    connect(m_pList, &QListWidget::currentRowChanged, this,
            &CInstrLoggerSetupDlg::OnSelectionChanged);
}

void CInstrLoggerSetupDlg::SetTimes(const QDateTime& start, const QDateTime& stop,
                                    int nIntervalMinutes)
{
    m_pStartDate->setDate(start.date());
    m_pStartTime->setTime(MinuteOf(start.time()));
    m_pStopDate->setDate(stop.date());
    m_pStopTime->setTime(MinuteOf(stop.time()));
    // The minutes become a time of day: 90 becomes 01:30.
    m_pInterval->setTime(QTime(nIntervalMinutes / 60, nIntervalMinutes % 60));
}

QDateTime CInstrLoggerSetupDlg::GetStart() const
{
    return QDateTime(m_pStartDate->date(), MinuteOf(m_pStartTime->time()));
}

QDateTime CInstrLoggerSetupDlg::GetStop() const
{
    return QDateTime(m_pStopDate->date(), MinuteOf(m_pStopTime->time()));
}

// The inverse of SetTimes: 01:30 gives 90. The largest value the edit can hold, 23:59, gives 1439.
int CInstrLoggerSetupDlg::GetIntervalMinutes() const
{
    const QTime t = m_pInterval->time();
    return t.hour() * 60 + t.minute();
}

// Out-of-range indexes do nothing. A unit value of 0 or outside 1..3 (humidity) or 1..2 (speed)
// leaves the radio checked before, which may be a choice shown for an earlier instrument.
void CInstrLoggerSetupDlg::Load(int index)
{
    if (index < 0 || index >= m_list.GetSize())
        return;
    const CInstrStatus record = m_list.GetAt(index);
    m_pChecks[CH_TEMPERATURE]->setChecked(record.m_bLogTemp != 0);
    m_pChecks[CH_HUMIDITY]->setChecked(record.m_nLogHumidity != 0);
    m_pChecks[CH_DEWPOINT]->setChecked(record.m_bLogDewPoint != 0);
    m_pChecks[CH_PRESSURE]->setChecked(record.m_bLogPressure != 0);
    m_pChecks[CH_SPEED]->setChecked(record.m_nLogSpeed != 0);
    if (record.m_nLogHumidity >= 1 && record.m_nLogHumidity <= 3)
        m_pHumRadios[record.m_nLogHumidity - 1]->setChecked(true);
    if (record.m_nLogSpeed >= 1 && record.m_nLogSpeed <= 2)
        m_pSpeedRadios[record.m_nLogSpeed - 1]->setChecked(true);
    ApplyModelRules(record);
}

// Pressure and speed are enabled only when the model reports them. In view-only mode every channel
// control is disabled.
void CInstrLoggerSetupDlg::ApplyModelRules(const CInstrStatus& record)
{
    const bool edit = !m_bViewOnly;
    m_pChecks[CH_TEMPERATURE]->setEnabled(edit);
    m_pChecks[CH_HUMIDITY]->setEnabled(edit);
    m_pChecks[CH_DEWPOINT]->setEnabled(edit);
    m_pChecks[CH_PRESSURE]->setEnabled(edit && ModelHasPressure(record.m_strModel));
    const bool speed = edit && ModelHasSpeed(record.m_strModel);
    m_pChecks[CH_SPEED]->setEnabled(speed);
    for (QRadioButton* radio : m_pSpeedRadios)
        radio->setEnabled(speed);
    // The humidity units stay selectable whether or not humidity is ticked.
    for (QRadioButton* radio : m_pHumRadios)
        radio->setEnabled(edit);
    // Once an instrument in restricted mode has been shown, ft/min stays hidden.
    if (record.m_bJapanMode)
        m_bFtMinHidden = true;
    // An exclusive group will not let its checked button be unchecked, so exclusivity is turned
    // off for the uncheck. After that no speed radio is checked, checkedId() returns -1, and Store
    // saves m/s, as 1.
    if (m_bFtMinHidden) {
        m_pSpeedGroup->setExclusive(false);
        m_pSpeedRadios[1]->setChecked(false);
        m_pSpeedGroup->setExclusive(true);
        m_pSpeedRadios[1]->setEnabled(false);
        m_pSpeedRadios[1]->hide();
    }
}

// Works on a copy of the record and writes it back with SetAt, after UpdateLogAny has seen the new
// flags.
void CInstrLoggerSetupDlg::Store(int index)
{
    if (index < 0 || index >= m_list.GetSize())
        return;
    CInstrStatus record = m_list.GetAt(index);
    record.m_bLogTemp = m_pChecks[CH_TEMPERATURE]->isChecked() ? 1 : 0;
    record.m_bLogDewPoint = m_pChecks[CH_DEWPOINT]->isChecked() ? 1 : 0;
    record.m_bLogPressure = m_pChecks[CH_PRESSURE]->isChecked() ? 1 : 0;
    // checkedId() is -1 when no radio of the group is checked; max(0, ...) turns that into the
    // first unit, so a ticked channel always stores at least 1.
    record.m_nLogHumidity =
        m_pChecks[CH_HUMIDITY]->isChecked() ? std::max(0, m_pHumGroup->checkedId()) + 1 : 0;
    record.m_nLogSpeed =
        m_pChecks[CH_SPEED]->isChecked() ? std::max(0, m_pSpeedGroup->checkedId()) + 1 : 0;
    UpdateLogAny(record);
    m_list.SetAt(index, record);
}

// Stores first, so the record matches the click before any enable state changes. The humidity
// radios follow the humidity checkbox; the speed radios change only when the speed checkbox sent
// the click.
void CInstrLoggerSetupDlg::OnCheckClicked()
{
    Store(m_nCurrent);
    const bool edit = !m_bViewOnly;
    const bool hum = m_pChecks[CH_HUMIDITY]->isChecked();
    for (QRadioButton* radio : m_pHumRadios)
        radio->setEnabled(edit && hum);
    if (sender() == m_pChecks[CH_SPEED]) {
        const bool speed = m_pChecks[CH_SPEED]->isChecked();
        m_pSpeedRadios[0]->setEnabled(edit && speed);
        m_pSpeedRadios[1]->setEnabled(edit && speed && !m_bFtMinHidden);
    }
}

void CInstrLoggerSetupDlg::OnSelectionChanged(int index)
{
    // currentRowChanged sends -1 when the list has no current row; there is nothing to load then.
    if (index < 0)
        return;
    const int previous = m_nCurrent;
    m_nCurrent = index;
    // The question is asked at most once per dialog, on the first change of instrument.
    if (!m_bAskedApplyAll) {
        m_bAskedApplyAll = true;
        m_ui.Ask(QStringLiteral("Do you want to apply loggin setting to all instrument ?"),
                 MsgIcon::None, {this, [this, previous, index](bool yes) {
                                     if (!yes) {
                                         Store(previous);
                                         Load(index);
                                         return;
                                     }
                                     // Stores the controls into every record. They still show the
                                     // previously selected instrument, so its settings become
                                     // every instrument's, and the controls are not reloaded.
                                     for (int i = 0; i < m_list.GetSize(); ++i)
                                         Store(i);
                                     ApplyModelRules(m_list.GetAt(index));
                                 }});
        return;
    }
    Store(previous);
    Load(index);
}

// Offers a save chooser in the program folder. An empty path means the chooser was cancelled. Only
// a .ldn suffix is accepted, and the chosen path goes straight into the caller's string, even if
// this dialog is later cancelled.
void CInstrLoggerSetupDlg::OnBrowse()
{
    SFileChoice choice;
    choice.bSave = true;
    choice.strCaption = QStringLiteral("Log file");
    choice.strFolder = m_strProgramFolder;
    choice.strDefaultName = QStringLiteral("LogInstr");
    choice.strDefaultExt = QStringLiteral("ldn");
    choice.strFilter = QStringLiteral("Logger Stratovue files (*.ldn)");
    m_ui.ChooseFile(choice, {this, [this](const QString& path) {
                                 if (path.isEmpty())
                                     return;
                                 if (QFileInfo(path).suffix() != QLatin1String("ldn")) {
                                     m_ui.Message(QStringLiteral("ERROR: Bad File Extention"),
                                                  MsgIcon::Error);
                                     return;
                                 }
                                 m_strLogPath = path;
                                 m_pFile->setText(path);
                             }});
}

void CInstrLoggerSetupDlg::accept()
{
    // Stores first, so the instrument on screen counts when LoggedInstruments checks the
    // selection.
    Store(m_nCurrent);
    if (m_pFile->text().isEmpty()) {
        m_ui.Message(QStringLiteral("Please select Log file before start logging."),
                     MsgIcon::Information);
        return;
    }
    if (LoggedInstruments(m_list).isEmpty()) {
        m_ui.Message(QStringLiteral("WARNING: No channel selected for logging."),
                     MsgIcon::Exclamation);
        return;
    }
    // For an existing file the answer comes through a callback; the dialog closes only through
    // AcceptTimes on yes, and stays open on no.
    if (QFileInfo::exists(m_pFile->text())) {
        m_ui.Ask(QStringLiteral("File %1 already exist.\nDo you want overwrite it ?")
                     .arg(m_pFile->text()),
                 MsgIcon::Exclamation, {this, [this](bool yes) {
                                            if (yes)
                                                AcceptTimes();
                                        }});
        return;
    }
    AcceptTimes();
}

void CInstrLoggerSetupDlg::AcceptTimes()
{
    // Equal times are refused too: a start and stop both at 10:00 fail here.
    if (GetStart() >= GetStop()) {
        m_ui.Message(QStringLiteral("ERROR: Start date-time > Stop date-time."), MsgIcon::Error);
        return;
    }
    QDialog::accept();
}

/*
 * Builds the setup dialog as a non-modal widget view over CInstrSetup, which holds the instrument
 * record and does the real work of Apply, Reset and the combo checks. Open has CInstrSetup load
 * the record, fills the lists and labels that depend on it, then writes every control through
 * Push. Pull reads the controls back into an SSetupValues, which Apply and the unit change hand to
 * CInstrSetup and the free setup functions. The alert widgets m_pRowBox and m_pRowEdit share their
 * index with SetupRows(). A one-second timer keeps the read-only PC clock current, and it runs
 * only while the dialog is shown.
 */
#include "config/instrsetupdlg.h"

#include "link/instrlink.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {
// Period of the PC clock refresh: 1000 ms gives one tick per second, matching the seconds shown by
// the time edit.
constexpr int CLOCK_REFRESH_MS = 1000;

// The checks run in order: relay rows first, then the pressure delta slot, then high or low. For
// example, a humidity row with bHigh set gets "Enable High Lev.".
const char* RowCaption(const SSetupRow& row)
{
    if (row.nGroup == GROUP_RELAY)
        return "Enable relay";
    if (row.nSlot == ALERT_N_PRESS_DELTA)
        return "Enable Delta Lev.";
    return row.bHigh ? "Enable High Lev." : "Enable Low Lev.";
}
} // namespace

CInstrSetupDlg::CInstrSetupDlg(CInstrLink& link, CInstrList& list, IUserInterface& ui,
                               const QString& programFolder, QWidget* parent)
    : QDialog(parent), m_setup(link, list, ui, programFolder), m_link(link)
{
    setModal(false);
    // With this flag, the close() called by Apply or Cancel also deletes the dialog, so nothing
    // may use it after it closes.
    setAttribute(Qt::WA_DeleteOnClose);

    auto* identity = new QGroupBox(QStringLiteral("Instrument"), this);
    auto* identityGrid = new QGridLayout(identity);
    m_pAddress = new QComboBox(identity);
    m_pAddress->setMaxVisibleItems(16);
    m_pUserCode = new QLineEdit(identity);
    m_pSerial = new QLabel(identity);
    m_pModel = new QLabel(identity);
    m_pCalDate = new QLabel(identity);
    identityGrid->addWidget(new QLabel(QStringLiteral("Net Address"), identity), 0, 0);
    identityGrid->addWidget(m_pAddress, 0, 1);
    identityGrid->addWidget(new QLabel(QStringLiteral("User Code"), identity), 1, 0);
    identityGrid->addWidget(m_pUserCode, 1, 1);
    identityGrid->addWidget(m_pSerial, 2, 0, 1, 2);
    identityGrid->addWidget(m_pModel, 3, 0, 1, 2);
    identityGrid->addWidget(m_pCalDate, 4, 0, 1, 2);

    auto* print = new QGroupBox(QStringLiteral("Print and unit"), this);
    auto* printGrid = new QGridLayout(print);
    m_pPrintType = new QComboBox(print);
    m_pPrintType->addItems(PrintTypeTexts());
    m_pPrintInterval = new QComboBox(print);
    m_pPrintInterval->addItems(PrintIntervalTexts());
    m_pUnit = new QComboBox(print);
    // This is only a starting list; Open refills the unit combo to match the loaded record's mode.
    m_pUnit->addItems(TempUnitTexts(true));
    m_pReset = new QPushButton(QStringLiteral("Reset"), print);
    m_pReset->setToolTip(QStringLiteral("Clear the instrument's max, min and avg values"));
    printGrid->addWidget(new QLabel(QStringLiteral("Print Type"), print), 0, 0);
    printGrid->addWidget(m_pPrintType, 0, 1);
    printGrid->addWidget(m_pReset, 0, 2);
    printGrid->addWidget(new QLabel(QStringLiteral("Print Interval"), print), 1, 0);
    printGrid->addWidget(m_pPrintInterval, 1, 1);
    printGrid->addWidget(new QLabel(QStringLiteral("Temp. UM"), print), 2, 0);
    printGrid->addWidget(m_pUnit, 2, 1);

    auto* clock = new QGroupBox(QStringLiteral("Date-Time"), this);
    auto* clockGrid = new QGridLayout(clock);
    m_pInstrDate = new QDateEdit(clock);
    m_pInstrTime = new QTimeEdit(clock);
    m_pPcDate = new QDateEdit(clock);
    m_pPcTime = new QTimeEdit(clock);
    for (QDateEdit* date : {m_pInstrDate, m_pPcDate}) {
        date->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
        date->setCalendarPopup(true);
    }
    for (QTimeEdit* time : {m_pInstrTime, m_pPcTime})
        time->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    // The PC fields are for display only. The toggled lambda below enables them while Synchronize
    // is ticked, and the timer rewrites them.
    m_pPcDate->setEnabled(false);
    m_pPcTime->setEnabled(false);
    m_pSync =
        new QCheckBox(QStringLiteral("Synchronize Instr. Date-Time\n to PC Date-Time"), clock);
    clockGrid->addWidget(new QLabel(QStringLiteral("Instrument"), clock), 0, 0);
    clockGrid->addWidget(m_pInstrDate, 0, 1);
    clockGrid->addWidget(m_pInstrTime, 0, 2);
    clockGrid->addWidget(new QLabel(QStringLiteral("PC"), clock), 1, 0);
    clockGrid->addWidget(m_pPcDate, 1, 1);
    clockGrid->addWidget(m_pPcTime, 1, 2);
    clockGrid->addWidget(m_pSync, 2, 0, 1, 3);

    // The alert rows, in their groups.
    struct SGroupBox
    {
        int nGroup;
        const char* szTitle;
        QGroupBox* pBox = nullptr;
        QGridLayout* pGrid = nullptr;
    };
    // The order here sets the grid positions used further down: temperature, humidity and dew
    // point on the top line, then pressure, speed and relay. That order differs from the
    // SetupGroup enum, so rows find their box by nGroup and not by index.
    std::array<SGroupBox, 6> groups = {{{GROUP_TEMPERATURE, "Temperature"},
                                        {GROUP_HUMIDITY, "Humidity (%)"},
                                        {GROUP_DEWPOINT, "Dew Point"},
                                        {GROUP_PRESSURE, "Pressure (mBar)"},
                                        {GROUP_SPEED, "Air Speed (m/s)"},
                                        {GROUP_RELAY, "Alert relay"}}};
    for (SGroupBox& group : groups) {
        group.pBox = new QGroupBox(QLatin1String(group.szTitle), this);
        group.pGrid = new QGridLayout(group.pBox);
        // One unit label per group: index 0 belongs to temperature and index 1 to dew point. Push
        // and OnUnitChosen switch both between "(C)" and "(F)".
        if (group.nGroup == GROUP_TEMPERATURE || group.nGroup == GROUP_DEWPOINT) {
            QLabel* label = new QLabel(QStringLiteral("(C)"), group.pBox);
            m_pUnitLabel[group.nGroup == GROUP_TEMPERATURE ? 0 : 1] = label;
        }
        if (group.nGroup == GROUP_SPEED)
            m_pSpeedGroup = group.pBox;
        if (group.nGroup == GROUP_PRESSURE)
            m_pPressureGroup = group.pBox;
    }
    for (int i = 0; i < SETUP_ROW_COUNT; ++i) {
        const SSetupRow& row = SetupRows()[i];
        // The six entries cover every SetupGroup value, so a row whose group is one of them always
        // finds a box and the dereference has a target.
        SGroupBox& group = *std::find_if(groups.begin(), groups.end(), [&](const SGroupBox& g) {
            return g.nGroup == row.nGroup;
        });
        // Taking the grid's current row count as the next line stacks a group's rows in
        // SetupRows() order.
        const int line = group.pGrid->rowCount();
        m_pRowBox[i] = new QCheckBox(QLatin1String(RowCaption(row)), group.pBox);
        m_pRowEdit[i] = new QLineEdit(group.pBox);
        m_pRowEdit[i]->setMaximumWidth(90);
        // The edit takes the row's field name as its accessible name.
        m_pRowEdit[i]->setAccessibleName(QLatin1String(row.szName));
        group.pGrid->addWidget(m_pRowBox[i], line, 0);
        group.pGrid->addWidget(m_pRowEdit[i], line, 1);
        if (row.nGroup == GROUP_TEMPERATURE || row.nGroup == GROUP_DEWPOINT)
            group.pGrid->addWidget(m_pUnitLabel[row.nGroup == GROUP_TEMPERATURE ? 0 : 1], line, 2);
        if (row.nGroup == GROUP_RELAY)
            group.pGrid->addWidget(new QLabel(QStringLiteral("Delay time (s)"), group.pBox), line,
                                   2);
        // A toggle on any box re-runs EnableRows, which sets every limit edit enabled or disabled
        // from its own box.
        connect(m_pRowBox[i], &QCheckBox::toggled, this, &CInstrSetupDlg::EnableRows);
    }

    m_pApply = new QPushButton(style()->standardIcon(QStyle::SP_DialogApplyButton),
                               QStringLiteral("Apply"), this);
    m_pCancel = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton),
                                QStringLiteral("Cancel"), this);
    m_pApply->setDefault(true);

    auto* top = new QHBoxLayout;
    top->addWidget(identity, 3);
    top->addWidget(print, 2);
    top->addWidget(clock, 3);
    auto* alerts = new QGridLayout;
    alerts->addWidget(groups[0].pBox, 0, 0);
    alerts->addWidget(groups[1].pBox, 0, 1);
    alerts->addWidget(groups[2].pBox, 0, 2);
    alerts->addWidget(groups[3].pBox, 1, 0);
    alerts->addWidget(groups[4].pBox, 1, 1);
    alerts->addWidget(groups[5].pBox, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_pApply);
    buttons->addWidget(m_pCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(alerts);
    layout->addLayout(buttons);

    // The timer is started in showEvent and stopped in hideEvent, so it does not tick while the
    // dialog is hidden.
    m_clock.setInterval(CLOCK_REFRESH_MS);
    connect(&m_clock, &QTimer::timeout, this, &CInstrSetupDlg::RefreshPcClock);
    connect(m_pSync, &QCheckBox::toggled, this, [this](bool on) {
        m_pPcDate->setEnabled(on);
        m_pPcTime->setEnabled(on);
    });
    // activated fires only on a user's choice and not on the setCurrentIndex calls in Push. This
    // means filling the dialog raises no address warning or print type notice.
    connect(m_pAddress, &QComboBox::activated, this, &CInstrSetupDlg::OnAddressChosen);
    connect(m_pPrintType, &QComboBox::activated, this, &CInstrSetupDlg::OnPrintTypeChosen);
    connect(m_pUnit, &QComboBox::activated, this, &CInstrSetupDlg::OnUnitChosen);
    // Reset goes straight to CInstrSetup, which asks the user first and then queues the command.
    connect(m_pReset, &QPushButton::clicked, &m_setup, &CInstrSetup::ResetMaxMinAvg);
    connect(m_pApply, &QPushButton::clicked, this, &CInstrSetupDlg::Apply);
    connect(m_pCancel, &QPushButton::clicked, this, &QDialog::close);
}

bool CInstrSetupDlg::Open(int address)
{
    // When the address is not in the instrument list, the controls are left untouched and the
    // caller gets false.
    if (!m_setup.Load(address))
        return false;
    const CInstrStatus& rec = m_setup.Record();
    m_pAddress->clear();
    // AddressEntries puts the instrument's own address first, so Push's index 0 selects the
    // current address.
    m_pAddress->addItems(m_setup.AddressEntries(m_link.AddressList()));
    m_pUnit->clear();
    // A nonzero m_bJapanMode gives the restricted unit list.
    m_pUnit->addItems(TempUnitTexts(rec.m_bJapanMode != 0));
    m_pSerial->setText(QStringLiteral("Serial Num.: ") + rec.m_strSerialNum);
    m_pModel->setText(QStringLiteral("Model: ") + rec.m_strModel);
    m_pCalDate->setText(QStringLiteral("Calibration Date: ") + rec.m_strCalDate);
    // The speed and pressure groups stay visible but are disabled for models without them.
    m_pSpeedGroup->setEnabled(SetupHasSpeedGroup(rec.m_strModel));
    m_pPressureGroup->setEnabled(SetupHasPressureGroup(rec.m_strModel));
    SSetupValues values = m_setup.Values();
    if (!values.dtInstrument.isValid())
        values.dtInstrument = QDateTime::currentDateTime();
    Push(values);
    // Synchronize starts unticked on every Open, which also disables the PC fields through the
    // toggled lambda.
    m_pSync->setChecked(false);
    RefreshPcClock();
    return true;
}

void CInstrSetupDlg::Push(const SSetupValues& values)
{
    // Raised while the controls are being written from values, and lowered before EnableRows.
    m_bPushing = true;
    m_pAddress->setCurrentIndex(0);
    m_pUserCode->setText(values.strUserCode);
    m_pPrintType->setCurrentIndex(values.nPrintType);
    m_pPrintInterval->setCurrentIndex(values.nPrintInterval);
    m_pUnit->setCurrentIndex(values.nTempUnit);
    // Reset is enabled only for print types other than index 0 (Normal).
    m_pReset->setEnabled(values.nPrintType != 0);
    m_pInstrDate->setDate(values.dtInstrument.date());
    m_pInstrTime->setTime(values.dtInstrument.time());
    for (QLabel* label : m_pUnitLabel)
        label->setText(values.nTempUnit == 0 ? QStringLiteral("(C)") : QStringLiteral("(F)"));
    for (int i = 0; i < SETUP_ROW_COUNT; ++i) {
        m_pRowBox[i]->setChecked(values.bEnabled[i]);
        m_pRowEdit[i]->setText(values.strLevel[i]);
    }
    m_bPushing = false;
    // Called once after all boxes are set, so every limit edit's enabled state matches its box.
    EnableRows();
}

SSetupValues CInstrSetupDlg::Pull() const
{
    SSetupValues values;
    const QString entry = m_pAddress->currentText();
    // The address comes from the entry's first three characters, so "012" gives 12. Text that is
    // not a number gives 0.
    values.nAddress = entry.left(3).toInt();
    // The dialog only records whether the entry is marked as in use; CheckSetupValues decides what
    // that means.
    values.bAddressInUse = entry.contains(QLatin1String("IN USE"));
    values.strUserCode = m_pUserCode->text();
    values.nPrintType = m_pPrintType->currentIndex();
    values.nPrintInterval = m_pPrintInterval->currentIndex();
    values.nTempUnit = m_pUnit->currentIndex();
    // Date and time are combined as a local date-time.
    values.dtInstrument = QDateTime(m_pInstrDate->date(), m_pInstrTime->time());
    values.bSynchronize = m_pSync->isChecked();
    for (int i = 0; i < SETUP_ROW_COUNT; ++i) {
        values.bEnabled[i] = m_pRowBox[i]->isChecked();
        values.strLevel[i] = m_pRowEdit[i]->text();
    }
    return values;
}

void CInstrSetupDlg::EnableRows()
{
    for (int i = 0; i < SETUP_ROW_COUNT; ++i)
        m_pRowEdit[i]->setEnabled(m_pRowBox[i]->isChecked());
}

void CInstrSetupDlg::RefreshPcClock()
{
    const QDateTime now = QDateTime::currentDateTime();
    m_pPcDate->setDate(now.date());
    m_pPcTime->setTime(now.time());
}

void CInstrSetupDlg::OnAddressChosen(int index)
{
    // A refused choice puts the selection back on index 0, the instrument's own address.
    if (!m_setup.CheckAddressChoice(m_pAddress->itemText(index)))
        m_pAddress->setCurrentIndex(0);
}

void CInstrSetupDlg::OnPrintTypeChosen(int index)
{
    m_setup.NotePrintTypeChoice(index);
    m_pReset->setEnabled(index != 0);
}

void CInstrSetupDlg::OnUnitChosen(int index)
{
    // The current controls are pulled first, so rows outside temperature and dew point keep what
    // the user typed. SetupShowUnit then rewrites the temperature and dew point texts from the
    // stored record, replacing any unsaved edits in those rows.
    SSetupValues values = Pull();
    SetupShowUnit(values, m_setup.Record(), index);
    for (QLabel* label : m_pUnitLabel)
        label->setText(index == 0 ? QStringLiteral("(C)") : QStringLiteral("(F)"));
    for (int i = 0; i < SETUP_ROW_COUNT; ++i)
        m_pRowEdit[i]->setText(values.strLevel[i]);
}

bool CInstrSetupDlg::Apply()
{
    // The time is taken once here and handed to CInstrSetup for the clock synchronization
    // commands.
    const QDateTime now = QDateTime::currentDateTime();
    // False means a check failed and the dialog stays open; true closes it, which also deletes it.
    if (!m_setup.Apply(Pull(), now))
        return false;
    close();
    return true;
}

void CInstrSetupDlg::showEvent(QShowEvent* event)
{
    // The timer starts after the base show handling and is stopped again in hideEvent.
    QDialog::showEvent(event);
    m_clock.start();
}

void CInstrSetupDlg::hideEvent(QHideEvent* event)
{
    m_clock.stop();
    QDialog::hideEvent(event);
}

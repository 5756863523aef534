/*
 * Backs the instrument setup dialog: builds the texts it shows from an instrument record, checks
 * what the user typed, and turns it into link commands and an updated record. The row table ties
 * each alert to its register slot, status bit, group, decimals and the factor between typed value
 * and register value. CInstrSetup keeps a copy of the record Load found; Apply checks the values,
 * queues the commands on the link, updates the list record and any open window, and rewrites
 * NetConfig.ini when the address or user code changed.
 */
#include "config/instrsetup.h"

#include "base/codec.h"
#include "base/userinterface.h"
#include "link/command.h"
#include "link/instrlink.h"
#include "monitor/displayinstr.h"
#include "registry/channels.h"
#include "registry/netconfig.h"

#include <QLocale>

#include <cmath>

namespace {
// Range of a signed 16-bit register value; a level outside it cannot be encoded.
constexpr int kWordMin = -32768;
constexpr int kWordMax = 32767;
// 5/9, turning a typed Fahrenheit value back into Celsius before scaling.
constexpr double kFahrenheitToCelsius = 0.5555555555555556;

// clang-format off
const std::array<SSetupRow, SETUP_ROW_COUNT> kRows = {{
    {ALERT_E_TEMP_HIGH, ALERT_BIT_TEMP_HIGH, "High Temp. Alert", GROUP_TEMPERATURE, true, 1, 320.0},
    {ALERT_D_TEMP_LOW, ALERT_BIT_TEMP_LOW, "Low Temp. Alert", GROUP_TEMPERATURE, false, 1, 320.0},
    {ALERT_G_HUM_HIGH, ALERT_BIT_HUM_HIGH, "High Humidity Alert", GROUP_HUMIDITY, true, 1, 10.0},
    {ALERT_F_HUM_LOW, ALERT_BIT_HUM_LOW, "Low Humidity Alert", GROUP_HUMIDITY, false, 1, 10.0},
    {ALERT_I_DEW_HIGH, ALERT_BIT_DEW_HIGH, "High Dew Point Temp. Alert", GROUP_DEWPOINT, true, 1, 320.0},
    {ALERT_H_DEW_LOW, ALERT_BIT_DEW_LOW, "Low Dew Point Temp. Alert", GROUP_DEWPOINT, false, 1, 320.0},
    {ALERT_P_SPEED_HIGH, ALERT_BIT_SPEED_HIGH, "High Wind Alert", GROUP_SPEED, true, 2, 100.0},
    {ALERT_O_SPEED_LOW, ALERT_BIT_SPEED_LOW, "Low Wind Alert", GROUP_SPEED, false, 2, 100.0},
    {ALERT_M_PRESS_HIGH, ALERT_BIT_PRESS_HIGH, "High Pressure Alert", GROUP_PRESSURE, true, 1, 10.0},
    {ALERT_L_PRESS_LOW, ALERT_BIT_PRESS_LOW, "Low Pressure Alert", GROUP_PRESSURE, false, 1, 10.0},
    {ALERT_N_PRESS_DELTA, ALERT_BIT_PRESS_DELTA, "Pressure Delta Alert", GROUP_PRESSURE, false, 1, 10.0},
    {ALERT_Q_RELAY_DELAY, ALERT_BIT_RELAY, "Relay delay time", GROUP_RELAY, false, 0, 1.0},
}};

// The group checks of Apply, in the order they run: the error text for low above high.
const struct { int nGroup; const char* szMessage; } kGroupChecks[] = {
    {GROUP_TEMPERATURE, "ERROR: High Temp. Alert must be greather than Low Temp. Alert."},
    {GROUP_HUMIDITY, "ERROR: High Humidity Alert must be greather than Low Humidity Alert."},
    {GROUP_DEWPOINT, "ERROR: High Dew Point Temp. Alert must be greather than Low Dew Point Temp. Alert."},
    {GROUP_SPEED, "ERROR: High Wind Alert must be greather than Low Wind Alert."},
    {GROUP_PRESSURE, "ERROR: High Pressure Alert must be greather than Low Pressure Alert."},
};
// clang-format on

bool IsTemperatureRow(const SSetupRow& row)
{
    // Temperature and dew point rows are in degrees and follow the chosen unit; the other rows
    // never convert.
    return row.nGroup == GROUP_TEMPERATURE || row.nGroup == GROUP_DEWPOINT;
}

bool GroupPresent(int group, const QString& model)
{
    // Speed rows exist only on KT7300.2 and pressure rows on every model but KT7300.3; the other
    // groups are always present.
    if (group == GROUP_SPEED)
        return SetupHasSpeedGroup(model);
    if (group == GROUP_PRESSURE)
        return SetupHasPressureGroup(model);
    return true;
}

QString FormatFixed(double value, int decimals)
{
    // The C locale keeps the point as decimal separator on every desktop, so the text reads back
    // through ParseSetupNumber.
    return QLocale::c().toString(value, 'f', decimals);
}

// The typed value a register value stands for, in the unit the dialog shows.
double ShownFromWire(const SSetupRow& row, int wire, int tempUnit)
{
    // Example: temperature rows have factor 320, so register value 8000 shows 25.0, or 77.0 with
    // tempUnit 1 (Fahrenheit).
    double value = wire / row.fWireFactor;
    if (IsTemperatureRow(row) && tempUnit == 1)
        value = value * 1.8 + 32.0;
    return value;
}

// Values of the rows that are ticked and present, parsed; the first text that is no number
// gives its message.
QString ParseTicked(const SSetupValues& values, const QString& model,
                    std::array<std::optional<double>, SETUP_ROW_COUNT>* pNumbers)
{
    // Rows not ticked or absent on the model keep no number; the first row in table order that
    // does not parse gives the message.
    for (int i = 0; i < SETUP_ROW_COUNT; ++i) {
        const SSetupRow& row = kRows[i];
        if (!values.bEnabled[i] || !GroupPresent(row.nGroup, model))
            continue;
        (*pNumbers)[i] = ParseSetupNumber(values.strLevel[i]);
        if (!(*pNumbers)[i])
            return QStringLiteral("ERROR: %1 must be a number.").arg(QLatin1String(row.szName));
    }
    return QString();
}
} // namespace

const std::array<SSetupRow, SETUP_ROW_COUNT>& SetupRows()
{
    return kRows;
}

int SetupRowOfSlot(int slot)
{
    // Search in table order; -1 when no row uses the slot.
    for (int i = 0; i < SETUP_ROW_COUNT; ++i)
        if (kRows[i].nSlot == slot)
            return i;
    return -1;
}

QStringList PrintTypeTexts()
{
    // Index order 0..3, the range SetupValuesFromRecord bounds nPrintType to and the value
    // SetupCommands sends.
    return {QStringLiteral("Normal"), QStringLiteral("Max"), QStringLiteral("Min"),
            QStringLiteral("Avg")};
}

QStringList PrintIntervalTexts()
{
    // Thirteen entries, index 0 to 12, the range nPrintInterval is bounded to.
    return {QStringLiteral("1 sec"),  QStringLiteral("5 sec"),  QStringLiteral("10 sec"),
            QStringLiteral("15 sec"), QStringLiteral("30 sec"), QStringLiteral("1 min"),
            QStringLiteral("2 min"),  QStringLiteral("5 min"),  QStringLiteral("10 min"),
            QStringLiteral("15 min"), QStringLiteral("20 min"), QStringLiteral("30 min"),
            QStringLiteral("60 min")};
}

QStringList TempUnitTexts(bool restricted)
{
    // With `restricted`, only Celsius is offered.
    if (restricted)
        return {QStringLiteral("C")};
    return {QStringLiteral("C"), QStringLiteral("F")};
}

bool SetupHasSpeedGroup(const QString& model)
{
    return model == QLatin1String("KT7300.2");
}

bool SetupHasPressureGroup(const QString& model)
{
    return model != QLatin1String("KT7300.3");
}

QString SetupWindowTitle(int printType, const QString& userCode, const QString& address)
{
    static const char* const kPrefixes[] = {"Instr. ", "MAX - ", "MIN - ", "AVG - "};
    // A print type outside 0..3 takes the "Instr. " prefix. Example: type 1, user code "Kiln",
    // address "05" gives "MAX - Kiln (addr 05)".
    const int type = printType >= 0 && printType <= 3 ? printType : 0;
    return QStringLiteral("%1%2 (addr %3)").arg(QLatin1String(kPrefixes[type]), userCode, address);
}

QString FormatSetupLevel(int slot, int stored, int tempUnit)
{
    // A slot no row uses gives an empty text.
    const int index = SetupRowOfSlot(slot);
    if (index < 0)
        return QString();
    const SSetupRow& row = kRows[index];
    // Stored temperatures are tenths of a degree; everything else is the register value.
    const int wire = IsTemperatureRow(row) ? stored * 32 : stored;
    return FormatFixed(ShownFromWire(row, wire, tempUnit), row.nDecimals);
}

std::optional<double> ParseSetupNumber(const QString& text)
{
    QString number = text.trimmed();
    // A comma counts as decimal point, so "25,5" and "25.5" both read 25.5.
    number.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = QLocale::c().toDouble(number, &ok);
    // Infinite or NaN results are refused as well as text that is no number.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<int> EncodeSetupLevel(int slot, double typed, int tempUnit)
{
    const int index = SetupRowOfSlot(slot);
    if (index < 0 || !std::isfinite(typed))
        return std::nullopt;
    const SSetupRow& row = kRows[index];
    double value = typed;
    // Fahrenheit goes back to Celsius, then the value is scaled and truncated toward zero.
    // Example: 77.0 gives 25.0 and 8000; 25.01 gives trunc(8003.2) = 8003.
    if (IsTemperatureRow(row) && tempUnit == 1)
        value = (value - 32.0) * kFahrenheitToCelsius;
    const double scaled = std::trunc(value * row.fWireFactor);
    // Out of range gives no value: CheckSetupValues reports it and SetupCommands skips the row.
    if (scaled < kWordMin || scaled > kWordMax)
        return std::nullopt;
    return int(scaled);
}

QString CheckUserCode(const QString& userCode)
{
    static const struct
    {
        QChar c;
        const char* szName;
    } kRefused[] = {{QChar(u'\r'), "a line break"},
                    {QChar(u'\n'), "a line break"},
                    {QChar(u'\0'), "a NUL character"},
                    {QChar(u'#'), "\"#\""},
                    {QChar(u';'), "\";\""}};
    // The table's order, not the position in the text, decides which refused character is named;
    // CR and LF share one message.
    for (const auto& refused : kRefused)
        if (userCode.contains(refused.c))
            return QStringLiteral("ERROR: The user code must not contain %1.")
                .arg(QLatin1String(refused.szName));
    return QString();
}

QDateTime ParseInstrumentClock(const QString& text)
{
    // Fields sit at fixed positions: four-digit year at 0, then two digits each for month at 5,
    // day at 8, hour at 11, minute at 14 and second at 17. Shorter text gives an invalid
    // QDateTime.
    if (text.size() < 19)
        return QDateTime();
    auto field = [&](int from, int length) {
        const int value = text.mid(from, length).toInt();
        return value;
    };
    // A month or day reading 0, or no number, becomes 1; other out-of-range fields leave the date
    // or time, and so the result, invalid.
    const int month = qMax(1, field(5, 2));
    const int day = qMax(1, field(8, 2));
    const QDate date(field(0, 4), month, day);
    const QTime time(field(11, 2), field(14, 2), field(17, 2));
    return QDateTime(date, time);
}

SSetupValues SetupValuesFromRecord(const CInstrStatus& record)
{
    SSetupValues values;
    values.nAddress = record.GetAddressValue();
    values.strUserCode = record.m_strUserCode;
    // Print type and interval are bounded to their list ranges. Fahrenheit is shown only when the
    // record says so and Japan mode is off.
    values.nPrintType = qBound(0, record.m_nPrintType, 3);
    values.nPrintInterval = qBound(0, record.m_nPrintInterval, 12);
    values.nTempUnit = record.m_bJapanMode || record.m_nTempUnit != TEMP_UNIT_FAHRENHEIT ? 0 : 1;
    values.dtInstrument = ParseInstrumentClock(record.m_strDateTime);
    // A row is ticked when its bit is set in the record's alert status word.
    for (int i = 0; i < SETUP_ROW_COUNT; ++i)
        values.bEnabled[i] = (record.m_wAlertStatus & kRows[i].wBit) != 0;
    // Temperature rows are filled in the shown unit here; the others always format with unit 0, as
    // they never convert.
    SetupShowUnit(values, record, values.nTempUnit);
    for (int i = 0; i < SETUP_ROW_COUNT; ++i) {
        if (!IsTemperatureRow(kRows[i]))
            values.strLevel[i] =
                FormatSetupLevel(kRows[i].nSlot, record.m_nAlertLevel[kRows[i].nSlot], 0);
        // Rows of a group the model lacks start unticked and blank, so checks, alert word and
        // commands leave them out.
        if (!GroupPresent(kRows[i].nGroup, record.m_strModel)) {
            values.bEnabled[i] = false;
            values.strLevel[i].clear();
        }
    }
    return values;
}

void SetupShowUnit(SSetupValues& values, const CInstrStatus& record, int tempUnit)
{
    // The temperature texts are rebuilt from the record's stored levels, so any text already in
    // those rows is replaced by the stored value in the new unit.
    values.nTempUnit = tempUnit;
    for (int i = 0; i < SETUP_ROW_COUNT; ++i)
        if (IsTemperatureRow(kRows[i]))
            values.strLevel[i] =
                FormatSetupLevel(kRows[i].nSlot, record.m_nAlertLevel[kRows[i].nSlot], tempUnit);
}

QString CheckSetupValues(const SSetupValues& values, const CInstrStatus& record)
{
    // Checks run in this order and the first failure is the only message: length, refused
    // characters, numbers, group order, relay sign, register range.
    if (values.strUserCode.size() > USER_CODE_MAX)
        return QStringLiteral("ERROR: max user code lenght 32 chars.");
    QString error = CheckUserCode(values.strUserCode);
    if (!error.isEmpty())
        return error;
    std::array<std::optional<double>, SETUP_ROW_COUNT> numbers;
    error = ParseTicked(values, record.m_strModel, &numbers);
    if (!error.isEmpty())
        return error;
    for (const auto& check : kGroupChecks) {
        std::optional<double> high, low;
        for (int i = 0; i < SETUP_ROW_COUNT; ++i) {
            // The delta row is a low-flagged pressure row but no lower limit, so it stays out of
            // the high/low comparison.
            if (kRows[i].nGroup != check.nGroup || kRows[i].nSlot == ALERT_N_PRESS_DELTA)
                continue;
            (kRows[i].bHigh ? high : low) = numbers[i];
        }
        // Only when both limits of the group are ticked and parsed; equal values pass. Example:
        // low 30 with high 25 fails.
        if (high && low && *low > *high)
            return QLatin1String(check.szMessage);
    }
    const int relay = SetupRowOfSlot(ALERT_Q_RELAY_DELAY);
    // A relay delay of 0 passes; only a negative one is refused.
    if (numbers[relay] && *numbers[relay] < 0)
        return QStringLiteral("ERROR: Relay delay time must be positive.");
    for (int i = 0; i < SETUP_ROW_COUNT; ++i) {
        // A row that parses but cannot be encoded gets a message naming the range the instrument
        // can hold, in the shown unit.
        if (!numbers[i] || EncodeSetupLevel(kRows[i].nSlot, *numbers[i], values.nTempUnit))
            continue;
        const SSetupRow& row = kRows[i];
        const int unit = IsTemperatureRow(row) ? values.nTempUnit : 0;
        // The relay range starts at 0, as negative delays were refused above; the others start at
        // the shown value of -32768.
        const double low = row.nGroup == GROUP_RELAY ? 0.0 : ShownFromWire(row, kWordMin, unit);
        double high = ShownFromWire(row, kWordMax, unit);
        // The upper bound is rounded down to the row's decimals so the stated maximum itself
        // encodes. Example: a Celsius temperature row gives 32767 / 320 = 102.396875, shown as
        // 102.3.
        high = std::floor(high * std::pow(10.0, row.nDecimals)) / std::pow(10.0, row.nDecimals);
        return QStringLiteral("ERROR: %1 must lie between %2 and %3: the instrument cannot "
                              "hold %4.")
            .arg(QLatin1String(row.szName), FormatFixed(std::ceil(low * 10) / 10, row.nDecimals),
                 FormatFixed(high, row.nDecimals), values.strLevel[i].trimmed());
    }
    return QString();
}

std::uint16_t SetupAlertWord(const SSetupValues& values)
{
    std::uint16_t word = 0;
    // The word holds the bit of each ticked row and no other.
    for (int i = 0; i < SETUP_ROW_COUNT; ++i)
        if (values.bEnabled[i])
            word |= kRows[i].wBit;
    return word;
}

QList<SSetupCommand> SetupCommands(const SSetupValues& values, const CInstrStatus& record,
                                   const QDateTime& pcNow)
{
    QList<SSetupCommand> commands;
    // The setting commands go to the old address; only the commands after SET_ADDR use the new
    // one, so the order of the queue matters.
    const int oldAddress = record.GetAddressValue();
    auto queue = [&](int address, int kind, const QString& p1 = QString(),
                     const QString& p2 = QString()) {
        commands.append({address, kind, p1, p2});
    };
    // The record as the dialog would first show it is the baseline: print type, interval, unit and
    // clock are sent only when they differ from it.
    const SSetupValues shown = SetupValuesFromRecord(record);
    if (values.nPrintType != shown.nPrintType)
        queue(oldAddress, SET_PRINT_TYPE, QString(), ByteToHex(values.nPrintType));
    if (values.nPrintInterval != shown.nPrintInterval)
        queue(oldAddress, SET_PRINT_INTERV, QString(), ByteToHex(values.nPrintInterval));
    const bool unitChanged = values.nTempUnit != shown.nTempUnit;
    if (unitChanged)
        queue(oldAddress, SET_TEMPERATURE_UM, QString(), ByteToHex(values.nTempUnit));
    // Levels of every ticked row are sent, changed or not; a row whose text does not parse or
    // encode sends nothing.
    for (int i = 0; i < SETUP_ROW_COUNT; ++i) {
        const SSetupRow& row = kRows[i];
        if (!values.bEnabled[i])
            continue;
        const std::optional<double> typed = ParseSetupNumber(values.strLevel[i]);
        const std::optional<int> wire =
            typed ? EncodeSetupLevel(row.nSlot, *typed, values.nTempUnit) : std::nullopt;
        if (wire)
            queue(oldAddress, SET_ALERT_LEVEL, AlertSlotLetter(row.nSlot), WordToHex(*wire));
    }
    // Synchronize sends the PC time; otherwise an edited instrument clock is sent only when both
    // clocks are valid and differ.
    if (values.bSynchronize)
        queue(oldAddress, SET_DATE, QString(), EncodeDateTime(pcNow));
    else if (values.dtInstrument.isValid() && shown.dtInstrument.isValid() &&
             values.dtInstrument != shown.dtInstrument)
        queue(oldAddress, SET_DATE, QString(), EncodeDateTime(values.dtInstrument));
    const int address = values.nAddress;
    // SET_ADDR comes after every other old-address command.
    if (address != oldAddress)
        queue(oldAddress, SET_ADDR, QString(), ByteToHex(address));
    // After a unit change the channel units are read again, from the new address.
    if (unitChanged)
        queue(address, READ_CH_UM);
    if (values.strUserCode != record.m_strUserCode)
        queue(address, SET_USER_CODE, values.strUserCode);
    // SET_ALERT_STATUS is always queued and always last; its reply ends the parameter phase Apply
    // sets.
    queue(address, SET_ALERT_STATUS, QString(), WordToHex(SetupAlertWord(values)));
    return commands;
}

// ---------------------------------------------------------------------------------------------

CInstrSetup::CInstrSetup(CInstrLink& link, CInstrList& list, IUserInterface& ui,
                         const QString& programFolder, QObject* parent)
    : QObject(parent), m_link(link), m_list(list), m_ui(ui), m_strFolder(programFolder)
{
}

bool CInstrSetup::Load(int address)
{
    // The address is kept even when no record has it; false then leaves the earlier copy in m_rec.
    m_nAddress = address;
    const int index = m_list.FindByAddress(address);
    if (index < 0)
        return false;
    m_rec = m_list.GetAt(index);
    return true;
}

QStringList CInstrSetup::AddressEntries(const CAddressList& addresses) const
{
    // The loaded instrument's own address comes first, before the list's entries.
    return QStringList{m_rec.m_strAddress} + addresses.Entries();
}

bool CInstrSetup::CheckAddressChoice(const QString& entry)
{
    // Only entries marked "IN USE" are refused, with a warning.
    if (!entry.contains(QLatin1String("IN USE")))
        return true;
    m_ui.Message(
        QStringLiteral("WARNING: Address is already in used.Please select another address."),
        MsgIcon::Exclamation);
    return false;
}

void CInstrSetup::NotePrintTypeChoice(int printType)
{
    // Normal (0) gets no notice, so it has no text.
    static const char* const kWhat[] = {nullptr, "Max", "Min", "Avg"};
    if (printType < 1 || printType > 3)
        return;
    m_ui.Message(
        QStringLiteral("WARNING: With current print type Stratovue will display only %1 value")
            .arg(QLatin1String(kWhat[printType])),
        MsgIcon::None);
}

void CInstrSetup::ResetMaxMinAvg()
{
    // The address is taken now, so the reset goes to the instrument asked about even if the record
    // changes before the answer; with this object gone the answer is dropped.
    const int address = m_rec.GetAddressValue();
    m_ui.Ask(QStringLiteral("WARNING: Confirm clearing max-min-avg values ?"), MsgIcon::Question,
             {this, [this, address](bool yes) {
                  if (yes)
                      m_link.AddCommand(address, RESET_MAX_MIN_AVG);
              }});
}

bool CInstrSetup::Apply(const SSetupValues& values, const QDateTime& pcNow)
{
    // An address marked in use gets the same warning as picking it from the list, and nothing is
    // sent.
    if (values.bAddressInUse) {
        CheckAddressChoice(QStringLiteral("IN USE"));
        return false;
    }
    // A failed check returns false with the message and queues nothing.
    const QString error = CheckSetupValues(values, m_rec);
    if (!error.isEmpty()) {
        m_ui.Message(error, MsgIcon::Exclamation);
        return false;
    }
    // The dialog may have stayed open over a disconnect or a removal.
    const int index = m_list.FindByAddress(m_rec.GetAddressValue());
    // This case returns true after its message, though nothing was queued.
    if (index < 0 || !m_link.IsConnected()) {
        m_ui.Message(QStringLiteral("ERROR: Instrument %1 is no longer connected: nothing was "
                                    "sent.")
                         .arg(m_rec.m_strAddress),
                     MsgIcon::Exclamation);
        return true;
    }
    m_ui.SetWaitText(QStringLiteral("Sending parameters to instrument.\r\nPlease wait..."));
    // The settings belong to the parameter phase; the reply to SET_ALERT_STATUS ends it.
    m_link.SetPhase(LinkPhase::ReadingParameters);
    // Commands are queued in SetupCommands' order.
    for (const SSetupCommand& command : SetupCommands(values, m_rec, pcNow))
        m_link.AddCommand(command.nAddress, command.nKind, command.strP1, command.strP2);
    // Update returns true only for a changed address or user code, so NetConfig.ini is rewritten
    // only then.
    if (Update(index, values) && !CNetConfig(m_strFolder).Rewrite(m_list))
        m_ui.Message(QStringLiteral("WARNING: Unable to open NetConfig.ini"), MsgIcon::Exclamation);
    return true;
}

bool CInstrSetup::Update(int index, const SSetupValues& values)
{
    // The record and the window take what the instrument will hold once the commands are
    // through: the register values read back as the link would read them.
    CInstrStatus record = m_list.GetAt(index);
    const QString oldAddress = record.m_strAddress;
    const int oldValue = record.GetAddressValue();
    CInstrWindows& windows = m_link.Windows();
    CDisplayInstr* window = windows.Find(oldValue);
    const QString address = FormatAddress(values.nAddress);
    const bool addressChanged = values.nAddress != oldValue;
    // Address and user code are the instrument's identity in the list; the title also shows the
    // print type, so a print type change retitles without counting as an identity change.
    const bool identityChanged = addressChanged || values.strUserCode != record.m_strUserCode;
    const bool retitle = identityChanged || values.nPrintType != record.m_nPrintType;
    record.m_wAlertStatus = SetupAlertWord(values);
    for (int i = 0; i < SETUP_ROW_COUNT; ++i) {
        const SSetupRow& row = kRows[i];
        // Only ticked rows that parse and encode change their stored level, through
        // AlertLevelFromWire; the others keep the record's value.
        const std::optional<double> typed =
            values.bEnabled[i] ? ParseSetupNumber(values.strLevel[i]) : std::nullopt;
        if (const auto wire =
                typed ? EncodeSetupLevel(row.nSlot, *typed, values.nTempUnit) : std::nullopt)
            record.m_nAlertLevel[row.nSlot] = AlertLevelFromWire(row.nSlot, *wire);
    }
    record.m_nPrintType = values.nPrintType;
    record.m_nPrintInterval = values.nPrintInterval;
    record.m_nTempUnit = TemperatureUnit(values.nTempUnit);
    record.m_strAddress = address;
    record.m_strUserCode = values.strUserCode;
    // List, loaded copy and address are kept in step, so a later Apply compares against the new
    // values.
    m_list.SetAt(index, record);
    m_rec = record;
    m_nAddress = values.nAddress;

    if (window) {
        // The model moves with its instrument: found by the new address from now on.
        if (addressChanged)
            windows.Readdress(oldValue, values.nAddress);
        window->m_wAlertStatus = record.m_wAlertStatus;
        // Only the first ALERT_LEVEL_WINDOW_SLOTS levels are copied to the window.
        for (int i = 0; i < ALERT_LEVEL_WINDOW_SLOTS; ++i)
            window->m_nAlertLevel[i] = record.m_nAlertLevel[i];
        window->m_strUserCode = values.strUserCode;
        if (retitle)
            window->SetTitle(SetupWindowTitle(values.nPrintType, values.strUserCode, address));
    }
    // Without an identity change the address list stays as it is and no row change is signalled.
    if (!identityChanged)
        return false;
    if (addressChanged) {
        // The old address is read from its text with the C locale; the new one comes from the
        // values.
        m_link.AddressList().MarkFree(QLocale::c().toInt(oldAddress));
        m_link.AddressList().MarkInUse(values.nAddress);
    }
    // Sends the old and the new address text together with the user code.
    Q_EMIT InstrumentRowChanged(oldAddress, address, values.strUserCode);
    return true;
}

/*
 * Describes the twelve alert level slots (register letter, quantity, unit and scale of the stored
 * integer, whether it is a temperature), maps slots to letters and enable bits, and converts
 * levels between stored integers and 16-bit register values. CInstrStatus is a plain record that
 * ResetToDefaults fills with placeholder values. CInstrList holds the records by value in polling
 * order and finds one by the numeric value of its address text. FormatAddress gives the
 * zero-padded address text.
 */
#include "registry/instrstatus.h"

#include "base/codec.h"

namespace {
// Indexed by AlertSlot, so the rows must stay in the enum's order D..Q; the letters J and K have
// no row.
const SAlertSlotInfo kSlots[ALERT_SLOT_COUNT] = {
    {'D', "low temperature limit", "tenths of a degree Celsius", 0.1, true},
    {'E', "high temperature limit", "tenths of a degree Celsius", 0.1, true},
    {'F', "low humidity limit", "tenths of %RH", 0.1, false},
    {'G', "high humidity limit", "tenths of %RH", 0.1, false},
    {'H', "low dew point limit", "tenths of a degree Celsius", 0.1, true},
    {'I', "high dew point limit", "tenths of a degree Celsius", 0.1, true},
    {'L', "low pressure limit", "tenths of mbar", 0.1, false},
    {'M', "high pressure limit", "tenths of mbar", 0.1, false},
    {'N', "pressure delta limit", "tenths of mbar", 0.1, false},
    {'O', "low air speed limit", "hundredths of m/s", 0.01, false},
    {'P', "high air speed limit", "hundredths of m/s", 0.01, false},
    {'Q', "alert relay delay", "seconds", 1.0, false},
};
// Parallel to kSlots: entry i is the enable bit of slot i, so both tables must be reordered
// together.
const std::uint16_t kSlotBits[ALERT_SLOT_COUNT] = {
    ALERT_BIT_TEMP_LOW,    ALERT_BIT_TEMP_HIGH, ALERT_BIT_HUM_LOW,    ALERT_BIT_HUM_HIGH,
    ALERT_BIT_DEW_LOW,     ALERT_BIT_DEW_HIGH,  ALERT_BIT_PRESS_LOW,  ALERT_BIT_PRESS_HIGH,
    ALERT_BIT_PRESS_DELTA, ALERT_BIT_SPEED_LOW, ALERT_BIT_SPEED_HIGH, ALERT_BIT_RELAY,
};
} // namespace

const SAlertSlotInfo& AlertSlotInfo(int slot)
{
    // Unlike the functions below this does no range check: slot must be 0 to ALERT_SLOT_COUNT - 1.
    return kSlots[slot];
}

QString AlertSlotLetter(int slot)
{
    if (slot < 0 || slot >= ALERT_SLOT_COUNT)
        return QString();
    return QString(QLatin1Char(kSlots[slot].cLetter));
}

int AlertSlotFromLetter(const QString& letter)
{
    // Exactly one character, compared case-sensitively: "D" gives 0, "d" or "DE" give -1.
    if (letter.size() != 1)
        return -1;
    for (int i = 0; i < ALERT_SLOT_COUNT; ++i)
        if (letter.at(0) == QLatin1Char(kSlots[i].cLetter))
            return i;
    return -1;
}

std::uint16_t AlertBitForSlot(int slot)
{
    if (slot < 0 || slot >= ALERT_SLOT_COUNT)
        return 0;
    return kSlotBits[slot];
}

int AlertLevelToWire(int slot, int stored)
{
    // Temperature example: stored -25 (-2.5 degC) gives -25 x 32 = -800, and masking to 16 bits
    // gives 64736 (0xFCE0). Other slots are only masked.
    if (slot >= 0 && slot < ALERT_SLOT_COUNT && kSlots[slot].bTemperature)
        return (stored * 32) & 0xFFFF;
    return stored & 0xFFFF;
}

int AlertLevelFromWire(int slot, int wire)
{
    // Bit 15 marks a negative register value. Example: 64736 is negative, magnitude 65536 - 64736
    // = 800, and 800 / 32 = 25 gives back -25. The division truncates, so register values 0 to 31
    // read as 0.
    const int raw = wire & 0xFFFF;
    const bool negative = raw & 0x8000;
    const int magnitude = negative ? 65536 - raw : raw;
    if (slot >= 0 && slot < ALERT_SLOT_COUNT && kSlots[slot].bTemperature)
        return negative ? -(magnitude / 32) : magnitude / 32;
    return magnitude;
}

CInstrStatus::CInstrStatus()
{
    ResetToDefaults();
}

CInstrStatus::~CInstrStatus() = default;

void CInstrStatus::ResetToDefaults()
{
    // "-1" marks address, serial and user code as not yet known. A new record counts as online,
    // with an unknown temperature unit and every alert level at -1.
    m_strAddress = QStringLiteral("-1");
    m_strSerialNum = QStringLiteral("-1");
    m_strUserCode = QStringLiteral("-1");
    m_bOnline = true;
    m_strModel.clear();
    m_strDateTime.clear();
    m_strCalDate.clear();
    m_nTempUnit = TEMP_UNIT_UNKNOWN;
    m_nPrintType = -1;
    m_nPrintInterval = -1;
    m_wAlertStatus = 0;
    m_nAlertLevel.fill(-1);
    m_bLogAny = false;
    m_bLogTemp = false;
    m_nLogHumidity = 0;
    m_bLogDewPoint = false;
    m_bLogPressure = false;
    m_nLogSpeed = 0;
    m_bJapanMode = false;
    m_nModeQueryFailures = 0;
}

int CInstrStatus::GetAddressValue() const
{
    return LeadingInt(m_strAddress);
}

int CInstrList::Add(const CInstrStatus& record)
{
    m_records.append(record);
    // The new record is always last, so its index is the size minus one.
    return int(m_records.size()) - 1;
}

int CInstrList::FindByAddress(int address) const
{
    // Linear search that returns the first match, so the earlier record wins when two address
    // texts have the same value.
    for (int i = 0; i < m_records.size(); ++i)
        if (m_records.at(i).GetAddressValue() == address)
            return i;
    return -1;
}

QString FormatAddress(int address)
{
    // Zero-pads to at least three digits: 7 gives "007", 255 gives "255", -1 gives "-001".
    return QString::asprintf("%.3d", address);
}

#pragma once

#include "registry/channels.h"

#include <QList>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

// Alert level slots, named by the register letters the instruments use for them (no J, no K).
enum AlertSlot : int
{
    ALERT_D_TEMP_LOW = 0,
    ALERT_E_TEMP_HIGH,
    ALERT_F_HUM_LOW,
    ALERT_G_HUM_HIGH,
    ALERT_H_DEW_LOW,
    ALERT_I_DEW_HIGH,
    ALERT_L_PRESS_LOW,
    ALERT_M_PRESS_HIGH,
    ALERT_N_PRESS_DELTA,
    ALERT_O_SPEED_LOW,
    ALERT_P_SPEED_HIGH,
    ALERT_Q_RELAY_DELAY,
};
inline constexpr int ALERT_SLOT_COUNT = 12;
// The instrument window keeps the limits D..P; the relay delay Q stays in the record.
inline constexpr int ALERT_LEVEL_WINDOW_SLOTS = 11;

struct SAlertSlotInfo
{
    char cLetter;
    const char* szQuantity;
    const char* szUnit; // unit of the stored integer
    double fScale;      // stored integer x scale = display value
    bool bTemperature;  // travels on the wire as 1/320 degC, two's complement
};

const SAlertSlotInfo& AlertSlotInfo(int slot);
QString AlertSlotLetter(int slot);
// -1 when the letter names no slot.
int AlertSlotFromLetter(const QString& letter);
// Stored integer -> 16-bit register value (temperatures: tenths x 32, two's complement).
int AlertLevelToWire(int slot, int stored);
// Register value -> stored integer, as the reply handling reads it back.
int AlertLevelFromWire(int slot, int wire);

// Alert enable word bits.
inline constexpr std::uint16_t ALERT_BIT_SPEED_HIGH = 0x0001;
inline constexpr std::uint16_t ALERT_BIT_SPEED_LOW = 0x0002;
inline constexpr std::uint16_t ALERT_BIT_PRESS_DELTA = 0x0004;
inline constexpr std::uint16_t ALERT_BIT_PRESS_HIGH = 0x0008;
inline constexpr std::uint16_t ALERT_BIT_PRESS_LOW = 0x0010;
inline constexpr std::uint16_t ALERT_BIT_DEW_HIGH = 0x0020;
inline constexpr std::uint16_t ALERT_BIT_DEW_LOW = 0x0040;
inline constexpr std::uint16_t ALERT_BIT_HUM_HIGH = 0x0080;
inline constexpr std::uint16_t ALERT_BIT_HUM_LOW = 0x0100;
inline constexpr std::uint16_t ALERT_BIT_TEMP_HIGH = 0x0200;
inline constexpr std::uint16_t ALERT_BIT_TEMP_LOW = 0x0400;
inline constexpr std::uint16_t ALERT_BIT_RELAY = 0x8000;
// The enable bit of level slot D..P; ALERT_BIT_RELAY for Q.
std::uint16_t AlertBitForSlot(int slot);

// One instrument as the program knows it, a plain value copied member by member. It names its
// instrument by address (m_strAddress); the instrument's window model is found by that address
// in CInstrWindows (monitor/), which alone owns the models.
class CInstrStatus
{
public:
    CInstrStatus();
    virtual ~CInstrStatus();
    CInstrStatus(const CInstrStatus&) = default;
    CInstrStatus& operator=(const CInstrStatus&) = default;

    void ResetToDefaults();
    // The decimal value of m_strAddress (0 when it is not a number).
    int GetAddressValue() const;

    QString m_strAddress;
    QString m_strSerialNum;
    QString m_strUserCode;
    bool m_bOnline;
    QString m_strModel;
    QString m_strDateTime;
    QString m_strCalDate;
    TemperatureUnit m_nTempUnit;
    int m_nPrintType;
    int m_nPrintInterval;
    std::uint16_t m_wAlertStatus;
    std::array<int, ALERT_SLOT_COUNT> m_nAlertLevel;
    bool m_bLogAny;
    bool m_bLogTemp;
    int m_nLogHumidity;
    bool m_bLogDewPoint;
    bool m_bLogPressure;
    int m_nLogSpeed;
    bool m_bJapanMode;
    int m_nModeQueryFailures;
};

// The instrument list: records by value, index = polling order. Every change copies a
// record out, changes the copy and stores the whole copy back.
class CInstrList
{
public:
    int GetSize() const { return int(m_records.size()); }
    bool IsEmpty() const { return m_records.isEmpty(); }
    CInstrStatus GetAt(int index) const { return m_records.at(index); }
    void SetAt(int index, const CInstrStatus& record) { m_records[index] = record; }
    int Add(const CInstrStatus& record);
    void RemoveAt(int index) { m_records.removeAt(index); }
    void RemoveAll() { m_records.clear(); }
    // Index of the instrument whose address text has this integer value, or -1.
    int FindByAddress(int address) const;

private:
    QList<CInstrStatus> m_records;
};

// "%.3d"
QString FormatAddress(int address);

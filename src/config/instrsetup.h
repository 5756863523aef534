#pragma once

#include "registry/instrstatus.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>

class CAddressList;
class CInstrLink;
class CInstrList;
class IUserInterface;

inline constexpr int USER_CODE_MAX = 32;
inline constexpr int SETUP_ROW_COUNT = 12;

// One row of the setup dialog's alert part: an enable box and its limit edit. Rows are kept
// in the order Apply sends them.
struct SSetupRow
{
    int nSlot;          // AlertSlot
    std::uint16_t wBit; // enable bit in the alert status word
    const char* szName; // how messages name the field
    int nGroup;         // SetupGroup
    bool bHigh;         // high limit of its group (for the low-above-high check)
    int nDecimals;      // shown with this many decimals
    double fWireFactor; // typed value x factor = register value (temperatures: of degC)
};

enum SetupGroup : int
{
    GROUP_TEMPERATURE,
    GROUP_HUMIDITY,
    GROUP_DEWPOINT,
    GROUP_SPEED,
    GROUP_PRESSURE,
    GROUP_RELAY,
};

// E D G F I H P O M L N Q.
const std::array<SSetupRow, SETUP_ROW_COUNT>& SetupRows();
// Index into SetupRows() of a slot, -1 when none.
int SetupRowOfSlot(int slot);

QStringList PrintTypeTexts();
QStringList PrintIntervalTexts();
// "C", and "F" unless the instrument is in the restricted mode.
QStringList TempUnitTexts(bool restricted);
bool SetupHasSpeedGroup(const QString& model);
bool SetupHasPressureGroup(const QString& model);
// The instrument window's title: "Instr. %s (addr %s)", or "MAX - ", "MIN - ", "AVG - " in
// place of "Instr. " for the print types 1 to 3.
QString SetupWindowTitle(int printType, const QString& userCode, const QString& address);

// The limit text the dialog shows for a stored level (register value read back), in degF
// for temperatures when the unit is F.
QString FormatSetupLevel(int slot, int stored, int tempUnit);
// Typed text -> number: a decimal comma is read as a point; blanks around are allowed.
// Empty when the text is no number.
std::optional<double> ParseSetupNumber(const QString& text);
// Register value of a typed limit: x320 of degC (a degF entry converted first), x10, x100
// or x1, truncated toward zero. Empty when the instrument cannot hold it (outside the signed
// 16-bit range).
std::optional<int> EncodeSetupLevel(int slot, double typed, int tempUnit);
// Why a user code cannot be sent or stored: characters that end a frame (CR, LF, NUL) or that
// break the recording, log and NetConfig.ini lines ("#", ";"). Empty when it is fine.
QString CheckUserCode(const QString& userCode);

// What the dialog's controls hold.
struct SSetupValues
{
    int nAddress = 0; // the selected net address
    bool bAddressInUse = false;
    QString strUserCode;
    int nPrintType = 0;
    int nPrintInterval = 0;
    int nTempUnit = 0;
    QDateTime dtInstrument;
    bool bSynchronize = false;
    std::array<bool, SETUP_ROW_COUNT> bEnabled{};
    std::array<QString, SETUP_ROW_COUNT> strLevel; // by SetupRows() index
};

// The controls as the dialog shows them for a record.
SSetupValues SetupValuesFromRecord(const CInstrStatus& record);
// Rewrites the temperature and dew point limit texts for another unit from the record.
void SetupShowUnit(SSetupValues& values, const CInstrStatus& record, int tempUnit);
// The instrument clock text "2026/05/01 12:00:00" read by position; "00" month or day read
// as "01". Invalid when the text is empty or makes no date.
QDateTime ParseInstrumentClock(const QString& text);

// The first failing check of Apply, as its error box text; empty when everything passes.
QString CheckSetupValues(const SSetupValues& values, const CInstrStatus& record);

struct SSetupCommand
{
    int nAddress;
    int nKind;
    QString strP1;
    QString strP2;
    bool operator==(const SSetupCommand&) const = default;
};

// The commands Apply queues, in order. Everything for the instrument's old address goes first
// (print type, interval, unit, the ticked levels, the clock, the address); then, at the address
// it has from then on, the unit read, the user code, and SET_ALERT_STATUS always last.
// CheckSetupValues must have passed.
QList<SSetupCommand> SetupCommands(const SSetupValues& values, const CInstrStatus& record,
                                   const QDateTime& pcNow);
// The alert word of the ticked rows.
std::uint16_t SetupAlertWord(const SSetupValues& values);

// Apply for one instrument, against the link and the instrument list: checks, the wait
// window, the commands, the instrument window, the list, NetConfig.ini. The dialog is a view
// over this; tests drive it headless.
class CInstrSetup : public QObject
{
    Q_OBJECT

public:
    CInstrSetup(CInstrLink& link, CInstrList& list, IUserInterface& ui,
                const QString& programFolder, QObject* parent = nullptr);

    // Takes the instrument's record from the list; false when the address is not there.
    bool Load(int address);
    const CInstrStatus& Record() const { return m_rec; }
    int Address() const { return m_nAddress; }
    SSetupValues Values() const { return SetupValuesFromRecord(m_rec); }
    // The instrument's own address first, then every entry of the address list.
    QStringList AddressEntries(const CAddressList& addresses) const;

    // Selection rules of the combos: the warning for an address in use (false: select the
    // first entry again) and the notice for a print type other than Normal.
    bool CheckAddressChoice(const QString& entry);
    void NotePrintTypeChoice(int printType);
    // "Reset": asks, then queues RESET_MAX_MIN_AVG.
    void ResetMaxMinAvg();

    // Apply; false when a check failed (the dialog stays open), true when the commands were
    // queued or the instrument is gone (the dialog closes).
    bool Apply(const SSetupValues& values, const QDateTime& pcNow);

Q_SIGNALS:
    // The main view's instrument list: the row of oldAddress now shows these texts.
    void InstrumentRowChanged(const QString& oldAddress, const QString& address,
                              const QString& userCode);

private:
    // The instrument list record at `index`, its window and the main view's row; true when
    // the address or user code changed (NetConfig.ini is then rewritten).
    bool Update(int index, const SSetupValues& values);

    CInstrLink& m_link;
    CInstrList& m_list;
    IUserInterface& m_ui;
    QString m_strFolder;
    CInstrStatus m_rec;
    int m_nAddress = -1;
};

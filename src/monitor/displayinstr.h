#pragma once

#include "base/userinterface.h"
#include "monitor/scrollchart.h"
#include "registry/instrstatus.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <array>
#include <cstdint>
#include <functional>

// Series of the strip chart, one per channel.
enum DisplaySeries : int
{
    SERIES_TEMPERATURE = 1,
    SERIES_HUMIDITY,
    SERIES_DEWPOINT,
    SERIES_PRESSURE,
    SERIES_SPEED,
};

// Alert checks in the order they run; each has its own latch in m_bRaised. The pressure delta
// latch exists for the instruments' own check, which the program does not repeat.
enum AlertCheck : int
{
    CHECK_TEMP_HIGH = 0,
    CHECK_TEMP_LOW,
    CHECK_HUM_HIGH,
    CHECK_HUM_LOW,
    CHECK_DEW_HIGH,
    CHECK_DEW_LOW,
    CHECK_PRESS_HIGH,
    CHECK_PRESS_LOW,
    CHECK_PRESS_DELTA,
    CHECK_SPEED_HIGH,
    CHECK_SPEED_LOW,
};

inline constexpr int WATCHDOG_MS = 20 * 60 * 1000;
inline constexpr int LED_FLASH_MS = 500;

// Alert limits are kept as the instruments keep them: temperature and dew point in tenths of
// a degree Celsius, whatever unit the instrument displays, so a limit means the same
// temperature however it was set. This turns a limit typed in the setup dialog (in the unit
// shown there, 0 Celsius, 1 Fahrenheit) into the stored integer of its slot D..P.
int AlertLevelFromTyped(int slot, double typed, int tempUnit);

// The state and rules of one instrument window, without widgets: the link (or the network
// client) writes the eight reply fields and calls Update(); the window widget and the logger
// read the display texts. The widget CDisplayInstrDlg is a view over this object and follows
// its signals.
class CDisplayInstr : public QObject
{
    Q_OBJECT

public:
    explicit CDisplayInstr(QObject* parent = nullptr);
    ~CDisplayInstr() override;

    // Builds the display texts from m_strField, plots, checks alerts, records.
    void Update();
    // Final time-out of the reading request: "OFFLINE - " title, "---" texts, Setup disabled.
    void SetOffline();

    QString GetTitle() const { return m_strTitle; }
    void SetTitle(const QString& title);
    bool IsSetupEnabled() const { return m_bSetupEnabled; }
    void EnableSetup(bool enable);

    // Where the questions and error boxes go; without one, nothing is asked and a recording
    // is never saved under another name.
    void SetUserInterface(IUserInterface* ui) { m_pUi = ui; }
    // Folder of the working recording files, ending with "/". Defaults to the program folder.
    void SetProgramFolder(const QString& folder) { m_strProgramFolder = folder; }
    QString GetProgramFolder() const;
    // Source of the PC time for time stamps; tests pin it.
    void SetClock(std::function<QDateTime()> clock) { m_fnClock = std::move(clock); }

    // Which value boxes the model has (the others are disabled).
    bool IsPressureEnabled() const;
    bool IsSpeedEnabled() const;

    // The humidity and air speed icons: the next update shows the next unit.
    void CycleHumidityMode();
    void CycleSpeedMode();

    // "Setup...": asks the link to read the instrument's parameters.
    void RequestSetup();

    // "Store on File" pressed or released. Releasing it asks whether to keep the data and
    // where; `done` runs once that is over (at once when nothing is asked). It does not run
    // when this object is deleted before the answers come.
    void SetRecording(bool on, std::function<void()> done = {});
    QString GetRecordCaption() const;
    // Program folder + m_strRecFile.
    QString GetRecordPath() const;

    // Alert list.
    QString GetAlertListTitle() const;
    // Line the alert list shows when the user resets: "%Y/%m/%d %H:%M:%S Reset all alerts by user".
    QString MakeResetLine() const;
    // The user reset the alerts in the alert list and closed it.
    void ResetAlerts();

    bool IsLedOn() const { return m_bLedOn; }
    bool IsWatchdogActive() const { return m_watchdog.isActive(); }
    int GetWatchdogInterval() const { return m_watchdog.interval(); }
    // Test-only: a shorter silence for the communication watchdog. Production keeps WATCHDOG_MS.
    void SetWatchdogIntervalForTest(int ms);

    // Display strings of the five channels: value plus unit suffix.
    QString m_strTemp, m_strHum, m_strDew, m_strPress, m_strSpeed;
    bool m_bRecording = false;
    QString m_strRecFile;
    int m_nAddress = -1;
    QString m_strSerialNum;
    QString m_strUserCode;
    QString m_strModel;
    CScrollChart<float> m_chart;
    int m_nSample = 0;
    std::array<QString, 8> m_strField;
    int m_nHumMode = 0;
    int m_nSpeedMode = 0;
    TemperatureUnit m_nTempUnit = TEMP_UNIT_UNKNOWN;
    std::uint16_t m_wAlertStatus = 0;
    // Slots D..P; temperature and dew point in tenths of a degree Celsius (see above).
    std::array<int, ALERT_LEVEL_WINDOW_SLOTS> m_nAlertLevel{};
    QStringList m_aMessages;
    std::array<int, ALERT_LEVEL_WINDOW_SLOTS> m_bRaised{};
    bool m_bAlertPending = false;

Q_SIGNALS:
    // The display texts, title or enable state changed: views push them to their controls.
    void Changed();
    // The user pressed "Setup...": the link starts reading the instrument's parameters.
    void SetupRequested(int address);
    // No reading for the watchdog period: views show this text in the message window.
    void CommunicationWarning(const QString& message);
    void LedChanged(bool on);
    void RecordingChanged(bool on);
    // Emitted first thing in the destructor, while every member is still alive.
    void Destroying();

private:
    void OnWatchdog();
    void EvaluateAlerts();
    void FlashLed();
    void StartRecording();
    void StopRecording(std::function<void()> done);
    void SaveRecording(const QString& chosen);
    void AppendRecord();
    void ReportRecordFailure();
    // The instrument and the file, for the recording messages.
    QString RecordNote() const;
    QDateTime Now() const;
    void Report(const QString& text, MsgIcon icon) const;

    QString m_strTitle;
    bool m_bSetupEnabled = false;
    bool m_bLedOn = false;
    QTimer m_watchdog;
    QTimer m_ledTimer;
    IUserInterface* m_pUi = nullptr;
    // The recording file could not be written; readings lost since.
    bool m_bRecordFailing = false;
    int m_nRecordLost = 0;
    QString m_strProgramFolder;
    std::function<QDateTime()> m_fnClock;
};

/*
 * Holds the state of one instrument window: raw field texts, formatted readings, a five-series
 * chart, alert latches and messages, and an optional recording file. Update is the per-reading
 * step. It restarts the communication watchdog, formats and plots each channel, then checks
 * alerts, flashes the LED and appends a record line, in that order, before emitting Changed. The
 * watchdog fires only when no Update comes within its interval. Recording truncates a working file
 * and writes a header, appends a line per reading, and on stop may copy the file through the ask
 * and file-choice callbacks of m_pUi.
 */
#include "monitor/displayinstr.h"

#include "base/codec.h"
#include "base/textfile.h"
#include "monitor/recordfile.h"
#include "registry/channels.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>
#include <utility>

namespace {

enum ModelRule
{
    ANY_MODEL,
    HAS_PRESSURE,
    HAS_SPEED
};

// One alert rule: wBit is the status bit that enables it, nSlot indexes m_nAlertLevel, nField the
// raw field, fScale turns a level into value units, bHigh gives the direction, and bTemperature
// enables the Fahrenheit path.
struct SAlertCheck
{
    std::uint16_t wBit;
    int nSlot;
    int nField;
    double fScale;
    bool bHigh;
    bool bTemperature;
    ModelRule eModel;
    const char* szFormat;
};

// In the order the checks run; the index is the latch.
const SAlertCheck ALERT_CHECKS[ALERT_LEVEL_WINDOW_SLOTS] = {
    {ALERT_BIT_TEMP_HIGH, ALERT_E_TEMP_HIGH, 0, 0.1, true, true, ANY_MODEL,
     "%s: High Temperature Alert (Val=%s - Limit=%.1f)"},
    {ALERT_BIT_TEMP_LOW, ALERT_D_TEMP_LOW, 0, 0.1, false, true, ANY_MODEL,
     "%s: Low Temperature Alert (Val=%s - Limit=%.1f)"},
    {ALERT_BIT_HUM_HIGH, ALERT_G_HUM_HIGH, 1, 0.1, true, false, ANY_MODEL,
     "%s: High Humidity Alert (Val=%s - Limit=%.1f)"},
    {ALERT_BIT_HUM_LOW, ALERT_F_HUM_LOW, 1, 0.1, false, false, ANY_MODEL,
     "%s: Low Humidity Alert (Val=%s - Limit=%.1f)"},
    {ALERT_BIT_DEW_HIGH, ALERT_I_DEW_HIGH, 4, 0.1, true, true, ANY_MODEL,
     "%s: High Dew Point Temperature Alert (Val=%s - Limit=%.1f)"},
    {ALERT_BIT_DEW_LOW, ALERT_H_DEW_LOW, 4, 0.1, false, true, ANY_MODEL,
     "%s: Low Dew Point Temperature Alert (Val=%s - Limit=%.1f)"},
    {ALERT_BIT_PRESS_HIGH, ALERT_M_PRESS_HIGH, 5, 0.1, true, false, HAS_PRESSURE,
     "%s: High Pressure Alert (Val=%s - Limit=%.1f)"},
    {ALERT_BIT_PRESS_LOW, ALERT_L_PRESS_LOW, 5, 0.1, false, false, HAS_PRESSURE,
     "%s: Low Pressure Alert (Val=%s - Limit=%.1f)"},
    // The pressure delta is the instrument's own check: its latch is never raised here.
    {0, ALERT_N_PRESS_DELTA, 5, 0.1, true, false, HAS_PRESSURE, nullptr},
    {ALERT_BIT_SPEED_HIGH, ALERT_P_SPEED_HIGH, 6, 0.01, true, false, HAS_SPEED,
     "%s: High Wind Alert (Val=%s - Limit=%.2f)"},
    {ALERT_BIT_SPEED_LOW, ALERT_O_SPEED_LOW, 6, 0.01, false, false, HAS_SPEED,
     "%s: Low Wind Alert (Val=%s - Limit=%.2f)"},
};

// Readings can be any text; the plotted value must not overflow on the way.
float PlotY(const QString& text, long long offset, long long factor)
{
    // The leading integer n is widened before the offset and factor apply: a temperature with n =
    // 23 plots as (23 + 50) × 10 = 730.
    return float((static_cast<long long>(LeadingInt(text)) + offset) * factor);
}

// A reading in Fahrenheit against a limit in tenths of a degree Celsius: (v - 32) * 5/9 against
// level / 10, both sides times 90, so that readings with one decimal compare without the
// rounding a conversion to Celsius would bring in. Returns <0, 0 or >0.
int CompareFahrenheit(double value, int level)
{
    // Example: 77.0 °F against level 250 (25.0 °C) gives (77 − 32) × 50 = 2250 and 250 × 9 = 2250,
    // so they are equal.
    const double lhs = (value - 32.0) * 50.0;
    const double rhs = double(level) * 9.0;
    // The tolerance absorbs binary rounding of one-decimal readings, so equal values compare as 0.
    constexpr double tolerance = 1e-6;
    if (lhs > rhs + tolerance)
        return 1;
    if (lhs < rhs - tolerance)
        return -1;
    return 0;
}

} // namespace

int AlertLevelFromTyped(int slot, double typed, int tempUnit)
{
    const SAlertSlotInfo& info = AlertSlotInfo(slot);
    if (info.bTemperature) {
        // Through the instrument's own resolution (1/320 degC, then tenths), so the window
        // holds what reading the limit back from the instrument would give.
        double celsius = tempUnit == 1 ? (typed - 32.0) * 0.5555555555555556 : typed;
        // The clamp keeps the conversion to long long in range for absurd typed values.
        celsius = std::clamp(celsius, -1.0e6, 1.0e6);
        // 25.0 °C gives 8000 on the wire, and 8000 / 32 = 250 tenths; both steps truncate toward
        // zero, so −0.05 °C gives −16 and then 0.
        const long long wire = static_cast<long long>(std::trunc(celsius * 320.0));
        return int(wire / 32);
    }
    // fScale 0.01 gives factor 100, so a typed 1.5 becomes 150; the clamp keeps the result inside
    // int.
    const double factor = std::round(1.0 / info.fScale);
    return int(std::clamp(std::trunc(typed * factor), -2.0e9, 2.0e9));
}

CDisplayInstr::CDisplayInstr(QObject* parent) : QObject(parent)
{
    // Started at construction, so a window that never receives a reading also gets the warning.
    m_watchdog.setSingleShot(true);
    m_watchdog.setInterval(WATCHDOG_MS);
    connect(&m_watchdog, &QTimer::timeout, this, &CDisplayInstr::OnWatchdog);
    m_watchdog.start();

    m_ledTimer.setSingleShot(true);
    m_ledTimer.setInterval(LED_FLASH_MS);
    // Switches the LED off LED_FLASH_MS after the last FlashLed, which restarts this single-shot
    // timer.
    connect(&m_ledTimer, &QTimer::timeout, this, [this] {
        m_bLedOn = false;
        Q_EMIT LedChanged(false);
    });

    m_chart.m_bNotify = true;
    m_chart.m_crBack = ChartRgb(0, 0, 0);
    m_chart.m_bGrid = true;
    m_chart.m_fYMin = -300;
    m_chart.m_fXMax = m_chart.m_fXWidth;
    m_chart.m_fYMax = 0;
    m_chart.m_nXGrid = 20;
    m_chart.m_nYGrid = 10;
    m_chart.m_nMaxPoints = 1500;
    const ChartColor colors[CHANNEL_COUNT] = {
        ChartRgb(0, 255, 255), ChartRgb(255, 0, 0),   ChartRgb(0, 255, 0),
        ChartRgb(255, 255, 0), ChartRgb(255, 0, 255),
    };
    // Series ids run consecutively from SERIES_TEMPERATURE and take the colours by the same index.
    for (int i = 0; i < CHANNEL_COUNT; ++i) {
        const int id = SERIES_TEMPERATURE + i;
        m_chart.AddSeries(id, colors[i], CHART_FLAG_MARKS, 1, true);
        m_chart.SetPenStyle(id, CHART_PEN_SOLID, false);
        m_chart.SetPenWidth(id, 1, false);
        m_chart.SetMarks(id, false, false);
    }
}

CDisplayInstr::~CDisplayInstr()
{
    Q_EMIT Destroying();
}

void CDisplayInstr::SetTitle(const QString& title)
{
    m_strTitle = title;
    Q_EMIT Changed();
}

void CDisplayInstr::EnableSetup(bool enable)
{
    m_bSetupEnabled = enable;
    Q_EMIT Changed();
}

QString CDisplayInstr::GetProgramFolder() const
{
    // An explicit folder wins; otherwise the working directory with a trailing slash, so file
    // names can be appended directly.
    if (!m_strProgramFolder.isEmpty())
        return m_strProgramFolder;
    // The program works with the files of the folder it was started in.
    return QDir::currentPath() + QLatin1Char('/');
}

bool CDisplayInstr::IsPressureEnabled() const
{
    return ModelHasPressure(m_strModel);
}

bool CDisplayInstr::IsSpeedEnabled() const
{
    return ModelHasSpeed(m_strModel);
}

void CDisplayInstr::CycleHumidityMode()
{
    // Humidity cycles through 0, 1, 2 and speed through 0, 1, the 0-based units the field and
    // suffix helpers take.
    m_nHumMode = (m_nHumMode + 1) % 3;
}

void CDisplayInstr::CycleSpeedMode()
{
    m_nSpeedMode = (m_nSpeedMode + 1) % 2;
}

void CDisplayInstr::RequestSetup()
{
    Q_EMIT SetupRequested(m_nAddress);
}

void CDisplayInstr::SetWatchdogIntervalForTest(int ms)
{
    m_watchdog.setInterval(ms);
    // Restarts only a running watchdog, so one that has already fired stays quiet until the next
    // Update.
    if (m_watchdog.isActive())
        m_watchdog.start();
}

QDateTime CDisplayInstr::Now() const
{
    // m_fnClock, when set, replaces the system time for timestamps and record lines.
    return m_fnClock ? m_fnClock() : QDateTime::currentDateTime();
}

void CDisplayInstr::Report(const QString& text, MsgIcon icon) const
{
    if (m_pUi)
        m_pUi->Message(text, icon);
}

void CDisplayInstr::Update()
{
    // Each reading restarts the single-shot watchdog, so it fires only after a gap of its full
    // interval.
    m_watchdog.start();

    ++m_nSample;
    // The chart's x axis counts readings, not time.
    const float x = float(m_nSample);

    m_strTemp = m_strField[FIELD_TEMPERATURE] + TemperatureSuffix(m_nTempUnit);
    m_chart.AddPoint(SERIES_TEMPERATURE, x, PlotY(m_strTemp, 50, 10));

    m_strHum = m_strField[HumidityField(m_nHumMode)] + HumiditySuffix(m_nHumMode);
    m_chart.AddPoint(SERIES_HUMIDITY, x, PlotY(m_strHum, 50, 10));

    m_strDew = m_strField[FIELD_DEW_POINT] + TemperatureSuffix(m_nTempUnit);
    m_chart.AddPoint(SERIES_DEWPOINT, x, PlotY(m_strDew, 50, 10));

    if (ModelHasPressure(m_strModel)) {
        m_strPress = m_strField[FIELD_PRESSURE] + QLatin1String(PRESSURE_SUFFIX);
        m_chart.AddPoint(SERIES_PRESSURE, x, PlotY(m_strPress, -850, 10));
    } else {
        m_strPress.clear();
    }

    if (ModelHasSpeed(m_strModel)) {
        // The logger reads these fields too, so the placeholder goes into the field itself.
        for (int field : {6, 7})
            if (m_strField[field].isEmpty())
                m_strField[field] = QLatin1String(NO_VALUE);
        m_strSpeed = m_strField[SpeedField(m_nSpeedMode)] + SpeedSuffix(m_nSpeedMode);
        m_chart.AddPoint(SERIES_SPEED, x, PlotY(m_strSpeed, 5, 100));
    } else {
        m_strSpeed.clear();
    }

    // Alerts are checked only when at least one status bit is set.
    if (m_wAlertStatus != 0)
        EvaluateAlerts();
    // m_bAlertPending stays true until ResetAlerts, so the LED flashes at every reading until
    // then.
    if (m_bAlertPending)
        FlashLed();
    if (m_bRecording)
        AppendRecord();
    Q_EMIT Changed();
}

void CDisplayInstr::SetOffline()
{
    m_strTitle = QStringLiteral("OFFLINE - ") + m_strTitle;
    m_strTemp = m_strHum = m_strDew = m_strPress = m_strSpeed = QLatin1String(NO_VALUE);
    m_bSetupEnabled = false;
    Q_EMIT Changed();
}

void CDisplayInstr::OnWatchdog()
{
    // The watchdog stays stopped until the next Update restarts it, so one gap gives one warning.
    m_watchdog.stop();
    const QString message =
        QString::asprintf("WARNING: Comunication interrupded.\n%s\n\nInstr: %s\nAddr:%.3d\n"
                          "Serial Num:%s",
                          qUtf8Printable(RecordTimeStamp(Now())), qUtf8Printable(m_strUserCode),
                          m_nAddress, qUtf8Printable(m_strSerialNum));
    m_aMessages.append(message);
    Q_EMIT CommunicationWarning(message);
}

void CDisplayInstr::EvaluateAlerts()
{
    const QString now = RecordTimeStamp(Now());
    const bool hasSpeed = ModelHasSpeed(m_strModel);
    const bool hasPressure = ModelHasPressure(m_strModel);
    const bool fahrenheit = m_nTempUnit == TEMP_UNIT_FAHRENHEIT;
    for (int i = 0; i < ALERT_LEVEL_WINDOW_SLOTS; ++i) {
        const SAlertCheck& check = ALERT_CHECKS[i];
        // Speed checks on a model without speed clear their latch instead of keeping a raised one.
        if (check.eModel == HAS_SPEED && !hasSpeed) {
            m_bRaised[i] = 0;
            continue;
        }
        // A raised latch skips its check, so each alert message is added once until ResetAlerts;
        // the pressure-delta entry has no format and is always skipped.
        if (!check.szFormat || m_bRaised[i] || !(m_wAlertStatus & check.wBit))
            continue;
        const QString& field = m_strField[check.nField];
        if (field == QLatin1String(NO_VALUE))
            continue;
        if (check.eModel == HAS_PRESSURE && !hasPressure)
            continue;
        const int level = m_nAlertLevel[check.nSlot];
        const double value = LeadingDouble(field);
        // Levels are stored as integers: 250 × 0.1 gives 25.0, and speed uses 0.01 per unit.
        double limit = level * check.fScale;
        int order;
        if (check.bTemperature && fahrenheit) {
            order = CompareFahrenheit(value, level);
            // The message shows the limit in the unit of the value next to it.
            limit = limit * 1.8 + 32.0;
        } else {
            order = value > limit ? 1 : (value < limit ? -1 : 0);
        }
        // A high check fires only when the value is strictly above the limit and a low check only
        // strictly below it; equality never fires.
        if (check.bHigh ? order <= 0 : order >= 0)
            continue;
        m_bRaised[i] = 1;
        m_aMessages.append(
            QString::asprintf(check.szFormat, qUtf8Printable(now), qUtf8Printable(field), limit));
        m_bAlertPending = true;
    }
}

void CDisplayInstr::FlashLed()
{
    m_bLedOn = true;
    Q_EMIT LedChanged(true);
    m_ledTimer.start();
}

QString CDisplayInstr::GetAlertListTitle() const
{
    return m_strTitle + QStringLiteral("   -Alerts List-");
}

QString CDisplayInstr::MakeResetLine() const
{
    return RecordTimeStamp(Now()) + QStringLiteral(" Reset all alerts by user");
}

void CDisplayInstr::ResetAlerts()
{
    m_aMessages.append(MakeResetLine());
    // Clearing the latches lets each alert fire again at the next reading that crosses its limit.
    m_bRaised.fill(0);
    m_bAlertPending = false;
}

QString CDisplayInstr::GetRecordCaption() const
{
    return m_bRecording ? QStringLiteral("Storing...") : QStringLiteral("Store on File");
}

QString CDisplayInstr::GetRecordPath() const
{
    return GetProgramFolder() + m_strRecFile;
}

void CDisplayInstr::SetRecording(bool on, std::function<void()> done)
{
    // Asking for the current state calls done at once and touches no file.
    if (on == bool(m_bRecording)) {
        if (done)
            done();
        return;
    }
    if (on) {
        StartRecording();
        if (done)
            done();
    } else {
        StopRecording(std::move(done));
    }
}

void CDisplayInstr::StartRecording()
{
    m_bRecording = true;
    Q_EMIT RecordingChanged(true);
    m_strRecFile = RecordWorkingFileName(m_nAddress);
    QFile file(GetRecordPath());
    // A working file left from an earlier recording of this instrument starts again empty.
    bool ok = file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    if (ok) {
        const QByteArray header = ToTextMode(
            RecordHeaderLine(m_strUserCode, m_strSerialNum, m_nAddress).toLatin1() + "\r\n");
        // A short write and an error at close both count as failure.
        ok = file.write(header) == header.size();
        file.close();
        ok = ok && file.error() == QFile::NoError;
    }
    // Cleared before reporting, so a failure at start is reported even if the previous recording
    // ended while failing.
    m_bRecordFailing = false;
    m_nRecordLost = 0;
    if (!ok)
        ReportRecordFailure();
}

QString CDisplayInstr::RecordNote() const
{
    return QString::asprintf("\n\nInstrument: %s (addr: %.3d)\nFile: %s",
                             qUtf8Printable(m_strUserCode), m_nAddress,
                             qUtf8Printable(QDir::toNativeSeparators(GetRecordPath())));
}

void CDisplayInstr::ReportRecordFailure()
{
    // Told once per recording: the box must not come again at every reading while the disk
    // is full or the folder read-only. It is told again once writing has worked meanwhile.
    if (m_bRecordFailing)
        return;
    m_bRecordFailing = true;
    Report(QStringLiteral("ERROR: Unable to open recording file.") + RecordNote() +
               QStringLiteral("\n\nReadings are not stored until the file can be written."),
           MsgIcon::Error);
}

void CDisplayInstr::AppendRecord()
{
    const QString line =
        RecordDataLine(Now(), m_strTemp, m_strHum, m_strDew, m_strPress, m_strSpeed);
    // A failed line is counted as lost, and the failure is reported only once.
    if (!AppendTextModeLine(GetRecordPath(), line)) {
        ++m_nRecordLost;
        ReportRecordFailure();
        return;
    }
    if (!m_bRecordFailing)
        return;
    m_bRecordFailing = false;
    // Reads the lost count for the message and resets it to zero.
    const int lost = std::exchange(m_nRecordLost, 0);
    Report(QStringLiteral("The recording file can be written again.") + RecordNote() +
               QStringLiteral("\n\n%1 reading(s) could not be stored.").arg(lost),
           MsgIcon::Information);
}

void CDisplayInstr::StopRecording(std::function<void()> done)
{
    // Recording stops before the question is asked, so no line is appended while the user decides.
    m_bRecording = false;
    Q_EMIT RecordingChanged(false);
    const auto finish = [done] {
        if (done)
            done();
    };
    // Without a UI nothing is saved and done runs at once.
    if (!m_pUi) {
        finish();
        return;
    }
    m_pUi->Ask(QStringLiteral("Do you want to save data on file ?"), MsgIcon::Question,
               {this, [this, finish](bool yes) {
                    if (!yes) {
                        finish();
                        return;
                    }
                    SFileChoice choice;
                    choice.bSave = true;
                    choice.strFolder = GetProgramFolder();
                    choice.strDefaultName = RecordSaveDefaultName(m_nAddress);
                    choice.strDefaultExt = QStringLiteral("idn");
                    choice.strFilter = QStringLiteral("Instrument Stratovue files (*.idn)");
                    // done runs after the save attempt whatever its outcome, including an empty
                    // choice.
                    m_pUi->ChooseFile(choice, {this, [this, finish](const QString& chosen) {
                                                   SaveRecording(chosen);
                                                   finish();
                                               }});
                }});
}

void CDisplayInstr::SaveRecording(const QString& chosen)
{
    // A recording started again meanwhile has begun the working file anew: the data asked
    // about is gone.
    if (chosen.isEmpty() || m_bRecording)
        return;
    const QString target = RecordSavePath(chosen);
    const QString source = GetRecordPath();
    // Saving onto the working file itself must not remove it before copying.
    if (QFileInfo(target).canonicalFilePath() == QFileInfo(source).canonicalFilePath() &&
        QFileInfo::exists(source))
        return;
    std::error_code error;
    // The names go through QFile::encodeName, and an existing target is overwritten.
    const bool copied =
        std::filesystem::copy_file(std::filesystem::path(QFile::encodeName(source).toStdString()),
                                   std::filesystem::path(QFile::encodeName(target).toStdString()),
                                   std::filesystem::copy_options::overwrite_existing, error);
    // The working file stays until the next recording of this instrument starts.
    if (!copied || error)
        Report(QStringLiteral("ERROR: Unable to save on selected file.\nThe recorded data is "
                              "still in %1 until this instrument records again.")
                   .arg(QDir::toNativeSeparators(source)),
               MsgIcon::Exclamation);
}

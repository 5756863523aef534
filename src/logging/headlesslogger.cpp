/*
 * Adds and checks the command-line options for logging without a window, then drives a log run
 * from them. ReadHeadlessLogOptions validates in a fixed order and fills SHeadlessLogOptions only
 * on success. In CHeadlessLogger, Begin points the program state at the file and empties it. The
 * logger then waits for decoded readings until every instrument window shows a temperature, or for
 * a one-tick fallback, and starts the run on the whole minute. It ticks the run on a timer, writes
 * one stderr line per sample and emits Finished when the run stops, while End blocks any later
 * start.
 */
#include "logging/headlesslogger.h"

#include "base/userinterface.h"
#include "link/instrlink.h"
#include "link/programstate.h"
#include "logging/logfile.h"
#include "logging/logschedule.h"
#include "monitor/displayinstr.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>

#include <cstdio>

namespace {

const QString kLog = QStringLiteral("log");
const QString kInterval = QStringLiteral("log-interval");
const QString kUntil = QStringLiteral("log-until");
const QString kChannels = QStringLiteral("log-channels");
const QString kHumidity = QStringLiteral("log-humidity");
const QString kSpeed = QStringLiteral("log-speed");

// Lets each check end with return Fail(...): the message goes to pError and the caller gets false.
bool Fail(QString* pError, const QString& text)
{
    *pError = text;
    return false;
}

} // namespace

void AddHeadlessLogOptions(QCommandLineParser& parser)
{
    parser.addOptions({
        {kLog,
         QStringLiteral("With --headless: log every instrument into FILE (.ldn), in the "
                        "logging window's format."),
         QStringLiteral("FILE")},
        {kInterval, QStringLiteral("Minutes between samples, 0 to 1439 (0: every 30 s)."),
         QStringLiteral("MINUTES")},
        {kUntil,
         QStringLiteral("Stop logging and exit 0 when the next sample would be due at "
                        "or after this local time."),
         QStringLiteral("YYYY/MM/DD HH:MM")},
        {kChannels,
         QStringLiteral("Channels to log (default all): T temperature, H humidity, "
                        "D dew point, P pressure, S air speed."),
         QStringLiteral("T,H,D,P,S")},
        {kHumidity, QStringLiteral("Humidity unit: %, g/m3 or g/Kg (default %)."),
         QStringLiteral("UNIT")},
        {kSpeed, QStringLiteral("Air speed unit: m/s or ft/min (default m/s)."),
         QStringLiteral("UNIT")},
    });
}

bool ReadHeadlessLogOptions(const QCommandLineParser& parser, const QDateTime& now,
                            SHeadlessLogOptions* pOptions, QString* pError)
{
    SHeadlessLogOptions options;
    options.bEnabled = parser.isSet(kLog);
    // Without --log, every other logging option is an error rather than being silently ignored,
    // and the options go back disabled.
    if (!options.bEnabled) {
        for (const QString& name : {kInterval, kUntil, kChannels, kHumidity, kSpeed})
            if (parser.isSet(name))
                return Fail(pError, QStringLiteral("--%1 needs --log FILE.").arg(name));
        *pOptions = options;
        return true;
    }
    const QFileInfo file(parser.value(kLog));
    // suffix() keeps the case, so "data.LDN" is refused.
    if (file.suffix() != QLatin1String("ldn"))
        return Fail(pError, QStringLiteral("--log: the log file must end in .ldn."));
    if (!file.absoluteDir().exists())
        return Fail(
            pError,
            QStringLiteral("--log: the folder %1 does not exist.").arg(file.absolutePath()));
    if (file.isDir())
        return Fail(pError, QStringLiteral("--log: %1 is a folder.").arg(file.filePath()));
    // Stored as an absolute path, so it does not depend on the working directory later on.
    options.strPath = file.absoluteFilePath();

    if (!parser.isSet(kInterval))
        return Fail(pError, QStringLiteral("--log needs --log-interval MINUTES."));
    bool ok = false;
    options.nIntervalMinutes = parser.value(kInterval).toInt(&ok);
    // toInt fails on fractions and text, so "2.5" and "ten" are both refused, as is anything above
    // LOG_MAX_INTERVAL_MINUTES.
    if (!ok || options.nIntervalMinutes < 0 || options.nIntervalMinutes > LOG_MAX_INTERVAL_MINUTES)
        return Fail(pError, QStringLiteral("--log-interval needs whole minutes from 0 to %1.")
                                .arg(LOG_MAX_INTERVAL_MINUTES));

    if (parser.isSet(kUntil)) {
        options.until =
            QDateTime::fromString(parser.value(kUntil), QStringLiteral("yyyy/MM/dd HH:mm"));
        if (!options.until.isValid())
            return Fail(pError, QStringLiteral("--log-until needs a local time written "
                                               "YYYY/MM/DD HH:MM."));
        // A stop time equal to the present is refused as well.
        if (options.until <= now)
            return Fail(pError, QStringLiteral("--log-until is not after the present time."));
    }

    SLogSelection& sel = options.selection;
    if (parser.isSet(kChannels)) {
        // With --log-channels, the selection starts empty and only the letters given turn channels
        // on. A repeated letter does no harm, but an empty item, as in "T,,H", or an empty value
        // fails below.
        sel = SLogSelection{false, 0, false, false, 0};
        const QStringList letters = parser.value(kChannels).split(QLatin1Char(','));
        for (const QString& letter : letters) {
            // Letters are trimmed and upper-cased, so " t, h" is accepted.
            const QString l = letter.trimmed().toUpper();
            if (l == QLatin1String("T"))
                sel.bTemp = true;
            else if (l == QLatin1String("H"))
                sel.nHumidity = 1;
            else if (l == QLatin1String("D"))
                sel.bDewPoint = true;
            else if (l == QLatin1String("P"))
                sel.bPressure = true;
            else if (l == QLatin1String("S"))
                sel.nSpeed = 1;
            else
                return Fail(pError, QStringLiteral("--log-channels takes the letters T, H, D, "
                                                   "P and S, separated by commas."));
        }
    }
    if (parser.isSet(kHumidity)) {
        const QStringList units = {QStringLiteral("%"), QStringLiteral("g/m3"),
                                   QStringLiteral("g/Kg")};
        // The unit is stored as its index plus one: "%" gives 1, "g/m3" 2 and "g/Kg" 3, while 0
        // keeps humidity off.
        const int unit = int(units.indexOf(parser.value(kHumidity)));
        if (unit < 0)
            return Fail(pError, QStringLiteral("--log-humidity takes %, g/m3 or g/Kg."));
        // A unit given for a channel that is not selected is checked but leaves the channel off.
        if (sel.nHumidity)
            sel.nHumidity = unit + 1;
    }
    if (parser.isSet(kSpeed)) {
        const QStringList units = {QStringLiteral("m/s"), QStringLiteral("ft/min")};
        const int unit = int(units.indexOf(parser.value(kSpeed)));
        if (unit < 0)
            return Fail(pError, QStringLiteral("--log-speed takes m/s or ft/min."));
        // Speed follows the same rule: "ft/min" gives 2.
        if (sel.nSpeed)
            sel.nSpeed = unit + 1;
    }
    *pOptions = options;
    return true;
}

CHeadlessLogger::CHeadlessLogger(CProgramState& app, CInstrLink& link, IUserInterface& ui,
                                 const SHeadlessLogOptions& options, QObject* parent)
    : QObject(parent), m_app(app), m_ui(ui), m_options(options)
{
    // The fallback fires once, one tick after the first reading that found a window still without
    // a temperature, so logging starts even if some window never shows one.
    m_tickTimer.setInterval(LOG_TICK_MS);
    m_fallbackTimer.setSingleShot(true);
    m_fallbackTimer.setInterval(LOG_TICK_MS);
    connect(&m_tickTimer, &QTimer::timeout, this, &CHeadlessLogger::Tick);
    connect(&m_fallbackTimer, &QTimer::timeout, this, &CHeadlessLogger::StartRun);
    connect(&link, &CInstrLink::ReadingDecoded, this, &CHeadlessLogger::OnReading);
}

void CHeadlessLogger::Begin()
{
    m_app.m_strLogFilePath = m_options.strPath;
    // A file that cannot be emptied is reported but does not stop the logger; each later sample
    // reports its own failure to be written.
    if (!TruncateLogFile(m_options.strPath))
        m_ui.Message(QStringLiteral("ERROR: unable to open LogInstr file."), MsgIcon::Error);
}

void CHeadlessLogger::End()
{
    // Set before the timers are stopped, so that a reading or fallback already queued cannot start
    // the run again.
    m_bEnded = true;
    m_run.Stop();
    m_tickTimer.stop();
    m_fallbackTimer.stop();
}

bool CHeadlessLogger::EveryWindowShown() const
{
    const CInstrList& list = m_app.m_aInstrStatus;
    // An empty list counts as all shown; an instrument without a window counts as not shown.
    for (int i = 0; i < list.GetSize(); ++i) {
        const CDisplayInstr* window = m_app.m_instrWindows.Find(list.GetAt(i).GetAddressValue());
        if (!window || window->m_strTemp.isEmpty())
            return false;
    }
    return true;
}

void CHeadlessLogger::OnReading()
{
    if (m_bStarted || m_bEnded)
        return;
    // The run starts on the first reading that completes the windows. Until then one fallback
    // start is armed, and later readings do not restart it.
    if (EveryWindowShown())
        StartRun();
    else if (!m_fallbackTimer.isActive())
        m_fallbackTimer.start();
}

void CHeadlessLogger::StartRun()
{
    if (m_bStarted || m_bEnded)
        return;
    m_bStarted = true;
    m_fallbackTimer.stop();
    QDateTime start = QDateTime::currentDateTime();
    // Seconds and milliseconds are dropped: a start at 14:03:27 becomes 14:03:00.
    start.setTime(QTime(start.time().hour(), start.time().minute()));
    // Without a stop time the run goes on until the program is stopped.
    const QDateTime stop = m_options.until.isValid() ? m_options.until : start.addYears(1000);
    m_run.Start(start, stop, m_options.nIntervalMinutes);
    m_tickTimer.start();
    // Ticks at once so the first sample does not wait a full timer interval.
    Tick();
}

void CHeadlessLogger::Tick()
{
    // Every instrument of the bus, the ones found since included.
    CInstrList& list = m_app.m_aInstrStatus;
    // The selection is applied on every tick, so instruments added since the start are logged with
    // the same channels. Each record is copied, changed and written back.
    for (int i = 0; i < list.GetSize(); ++i) {
        CInstrStatus record = list.GetAt(i);
        ApplyLogSelection(record, m_options.selection);
        list.SetAt(i, record);
    }
    SLogSample sample;
    if (m_run.Tick(QDateTime::currentDateTime(), list, m_app.m_instrWindows, m_options.strPath,
                   &sample)) {
        if (!sample.bWritten)
            m_ui.Message(QStringLiteral("ERROR: unable to open LogInstr file."), MsgIcon::Error);
        // One line per sample, such as "[LOG] <time> 3 instrument(s)", with ", not written" added
        // when the file could not be written.
        std::fprintf(stderr, "[LOG] %s %d instrument(s)%s\n", qPrintable(LogTimeLine(sample.time)),
                     int(sample.aCells.size()), sample.bWritten ? "" : ", not written");
        std::fflush(stderr);
    }
    // Once the run is no longer running, ticking stops and Finished tells the owner.
    if (!m_run.IsRunning()) {
        m_tickTimer.stop();
        Q_EMIT Finished();
    }
}

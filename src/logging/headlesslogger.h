#pragma once

#include "logging/logrun.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

class CInstrLink;
class CProgramState;
class IUserInterface;
class QCommandLineParser;

// Logging without a display: every instrument of the bus, one selection of channels for all,
// into one log file at the logging window's schedule and in its format.
struct SHeadlessLogOptions
{
    bool bEnabled = false;
    QString strPath;
    int nIntervalMinutes = 1;
    QDateTime until; // invalid: until the program is stopped
    SLogSelection selection;
};

// --log, --log-interval, --log-until, --log-channels, --log-humidity, --log-speed.
void AddHeadlessLogOptions(QCommandLineParser& parser);
// False with a one-line reason when the options cannot be run. Checked before anything is
// opened: the file's extension and folder, the numbers, the letters, the stop time after now.
bool ReadHeadlessLogOptions(const QCommandLineParser& parser, const QDateTime& now,
                            SHeadlessLogOptions* pOptions, QString* pError);

class CHeadlessLogger : public QObject
{
    Q_OBJECT

public:
    CHeadlessLogger(CProgramState& app, CInstrLink& link, IUserInterface& ui,
                    const SHeadlessLogOptions& options, QObject* parent = nullptr);

    // Empties the log file. The run starts once every instrument of the bus has been read
    // (or one sample period after the first reading), with a sample at once.
    void Begin();
    // Ends the run between samples: a block is written whole or not at all.
    void End();
    bool IsRunning() const { return m_run.IsRunning(); }

Q_SIGNALS:
    // The run reached its stop time.
    void Finished();

private:
    void OnReading();
    void StartRun();
    void Tick();
    bool EveryWindowShown() const;

    CProgramState& m_app;
    IUserInterface& m_ui;
    SHeadlessLogOptions m_options;
    CLogRun m_run;
    bool m_bStarted = false;
    bool m_bEnded = false;
    QTimer m_tickTimer;
    QTimer m_fallbackTimer;
};

#pragma once

#include "base/userinterface.h"
#include "logging/logrun.h"

#include <QDateTime>
#include <QDialog>
#include <QTimer>

#include <functional>

class CLogTableModel;
class CStratovueApp;
class QTableView;
class QToolButton;

// "Instrument Datalogging": the modeless logging window. Runs the sample timer (30 s) and the
// title blink (1 s), appends each sample to the log file and shows it in the table. Closing
// it ends the run at once.
class CInstrLoggerDlg : public QDialog
{
    Q_OBJECT

public:
    CInstrLoggerDlg(CStratovueApp& app, IUserInterface& ui, QWidget* parent = nullptr);
    ~CInstrLoggerDlg() override;

    // Empties the log file, builds the columns, starts a run with the "START LOGGING" row.
    void StartRun(const QDateTime& start, const QDateTime& stop, int nIntervalMinutes);
    // "WARNING: Confirm stop logging ?": on Yes the run stops; `stopped` learns the answer.
    void StopWithConfirmation(CYesNoAnswer stopped);

    bool IsRunning() const { return m_run.IsRunning(); }
    const CLogRun& Run() const { return m_run; }
    CLogTableModel* Model() const { return m_pModel; }
    QTableView* Table() const { return m_pTable; }
    QToolButton* StartButton() const { return m_pStart; }
    QToolButton* StopButton() const { return m_pStop; }
    QToolButton* ClearButton() const { return m_pClear; }
    QToolButton* SettingsButton() const { return m_pSettings; }
    bool IsSampleTimerActive() const { return m_sampleTimer.isActive(); }
    bool IsBlinkTimerActive() const { return m_blinkTimer.isActive(); }

    // Tests pin the PC clock and run the timers' work directly.
    void SetClock(std::function<QDateTime()> clock) { m_fnClock = std::move(clock); }
    void OnSampleTimer();
    void OnBlinkTimer();
    // A setup dialog's answer: OK with start, stop and interval, or Cancel. Tests replace the
    // dialog; by default the Logger Setup dialog runs modally.
    struct SSetupAnswer
    {
        bool bOk = false;
        QDateTime start, stop;
        int nIntervalMinutes = 1;
    };
    using SetupRunner = std::function<SSetupAnswer(bool bViewOnly, const SSetupAnswer& shown)>;
    void SetSetupRunner(SetupRunner runner) { m_fnSetup = std::move(runner); }

private:
    void OnStart();
    void OnClear();
    void OnSettings();
    void EmptyLogFile();
    void EndRun();
    void SetButtons();
    QDateTime Now() const;
    SSetupAnswer RunSetup(bool bViewOnly, const SSetupAnswer& shown);

    CStratovueApp& m_app;
    IUserInterface& m_ui;
    CLogRun m_run;
    CLogTableModel* m_pModel;
    QTableView* m_pTable;
    QToolButton* m_pStart;
    QToolButton* m_pStop;
    QToolButton* m_pClear;
    QToolButton* m_pSettings;
    QTimer m_sampleTimer;
    QTimer m_blinkTimer;
    std::function<QDateTime()> m_fnClock;
    SetupRunner m_fnSetup;
};

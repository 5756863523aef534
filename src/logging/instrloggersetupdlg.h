#pragma once

#include "registry/instrstatus.h"

#include <QDateTime>
#include <QDialog>

class IUserInterface;
class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QDateEdit;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTimeEdit;

// "Logger Setup": start and stop date-time, FREQUENCY, the channels and units of each
// instrument, and the log file. The selection is stored straight into the instrument records
// as the user changes it (Cancel does not undo it); OK checks the rest.
class CInstrLoggerSetupDlg : public QDialog
{
    Q_OBJECT

public:
    // logPath: the program-wide log file path, set by Browse.
    CInstrLoggerSetupDlg(CInstrList& list, IUserInterface& ui, QString& logPath,
                         const QString& programFolder, bool bViewOnly, QWidget* parent = nullptr);

    void SetTimes(const QDateTime& start, const QDateTime& stop, int nIntervalMinutes);
    QDateTime GetStart() const;
    QDateTime GetStop() const;
    int GetIntervalMinutes() const;

    // The controls, for the window's tests.
    QListWidget* InstrumentList() const { return m_pList; }
    QCheckBox* Check(int channel) const { return m_pChecks[channel]; }
    QRadioButton* HumidityRadio(int unit) const { return m_pHumRadios[unit]; }
    QRadioButton* SpeedRadio(int unit) const { return m_pSpeedRadios[unit]; }
    QLineEdit* FileField() const { return m_pFile; }
    QPushButton* BrowseButton() const { return m_pBrowse; }
    QDateEdit* StartDate() const { return m_pStartDate; }
    QTimeEdit* StartTime() const { return m_pStartTime; }
    QDateEdit* StopDate() const { return m_pStopDate; }
    QTimeEdit* StopTime() const { return m_pStopTime; }
    QTimeEdit* Interval() const { return m_pInterval; }

    void accept() override;

private:
    void Load(int index);
    void Store(int index);
    void ApplyModelRules(const CInstrStatus& record);
    void OnSelectionChanged(int index);
    // The last check of OK, after the question about overwriting the log file.
    void AcceptTimes();
    void OnCheckClicked();
    void OnBrowse();

    CInstrList& m_list;
    IUserInterface& m_ui;
    QString& m_strLogPath;
    QString m_strProgramFolder;
    bool m_bViewOnly;
    int m_nCurrent = -1;
    bool m_bAskedApplyAll = false;
    bool m_bFtMinHidden = false;

    QDateEdit* m_pStartDate;
    QTimeEdit* m_pStartTime;
    QDateEdit* m_pStopDate;
    QTimeEdit* m_pStopTime;
    QTimeEdit* m_pInterval;
    QListWidget* m_pList;
    QCheckBox* m_pChecks[5];
    QRadioButton* m_pHumRadios[3];
    QRadioButton* m_pSpeedRadios[2];
    QButtonGroup* m_pHumGroup;
    QButtonGroup* m_pSpeedGroup;
    QLineEdit* m_pFile;
    QPushButton* m_pBrowse;
    QPushButton* m_pOk;
};

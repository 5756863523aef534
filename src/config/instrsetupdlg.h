#pragma once

#include "config/instrsetup.h"

#include <QDialog>
#include <QTimer>

#include <array>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimeEdit;

// "Instrument setup (%s)": one instrument's settings as last read from it. A modeless view
// over CInstrSetup, which holds the rules and queues the commands on Apply.
class CInstrSetupDlg : public QDialog
{
    Q_OBJECT

public:
    CInstrSetupDlg(CInstrLink& link, CInstrList& list, IUserInterface& ui,
                   const QString& programFolder, QWidget* parent = nullptr);

    // Takes the instrument's record and shows it; false when the address is not in the list.
    bool Open(int address);
    CInstrSetup& Setup() { return m_setup; }

    // What the controls hold now.
    SSetupValues Pull() const;
    // Apply, as the button does; true when the settings went out and the dialog closed.
    bool Apply();

    // Controls, for tests.
    QComboBox* AddressCombo() const { return m_pAddress; }
    QComboBox* PrintTypeCombo() const { return m_pPrintType; }
    QComboBox* PrintIntervalCombo() const { return m_pPrintInterval; }
    QComboBox* UnitCombo() const { return m_pUnit; }
    QLineEdit* UserCodeEdit() const { return m_pUserCode; }
    QCheckBox* SyncBox() const { return m_pSync; }
    QCheckBox* RowBox(int row) const { return m_pRowBox[row]; }
    QLineEdit* RowEdit(int row) const { return m_pRowEdit[row]; }
    QDateEdit* InstrumentDate() const { return m_pInstrDate; }
    QTimeEdit* InstrumentTime() const { return m_pInstrTime; }
    QDateEdit* PcDate() const { return m_pPcDate; }
    QPushButton* ResetButton() const { return m_pReset; }
    QLabel* SerialLabel() const { return m_pSerial; }
    QLabel* ModelLabel() const { return m_pModel; }
    QLabel* CalibrationLabel() const { return m_pCalDate; }
    QLabel* UnitLabel(int i) const { return m_pUnitLabel[i]; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void Push(const SSetupValues& values);
    void EnableRows();
    void RefreshPcClock();
    void OnAddressChosen(int index);
    void OnPrintTypeChosen(int index);
    void OnUnitChosen(int index);

    CInstrSetup m_setup;
    CInstrLink& m_link;
    QComboBox* m_pAddress;
    QComboBox* m_pPrintType;
    QComboBox* m_pPrintInterval;
    QComboBox* m_pUnit;
    QLineEdit* m_pUserCode;
    QDateEdit* m_pInstrDate;
    QTimeEdit* m_pInstrTime;
    QDateEdit* m_pPcDate;
    QTimeEdit* m_pPcTime;
    QCheckBox* m_pSync;
    std::array<QCheckBox*, SETUP_ROW_COUNT> m_pRowBox{};
    std::array<QLineEdit*, SETUP_ROW_COUNT> m_pRowEdit{};
    std::array<QLabel*, 2> m_pUnitLabel{};
    QLabel* m_pSerial;
    QLabel* m_pModel;
    QLabel* m_pCalDate;
    QGroupBox* m_pSpeedGroup;
    QGroupBox* m_pPressureGroup;
    QPushButton* m_pReset;
    QPushButton* m_pApply;
    QPushButton* m_pCancel;
    QTimer m_clock;
    bool m_bPushing = false;
};

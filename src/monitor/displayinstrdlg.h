#pragma once

#include "monitor/displayinstr.h"
#include "monitor/errdlg.h"
#include "monitor/scrollchartwnd.h"

#include <QPointer>
#include <QWidget>

#include <array>

class CLed;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

// The window of one instrument: five value boxes with their icons, the alert LED, the
// "Alerts", "Store on File" and "Setup..." buttons and the strip chart. A view over a
// CDisplayInstr, which holds the state and the rules; it follows the model's signals and
// deletes itself when the model goes away. The user cannot close it: the close box minimises.
class CDisplayInstrDlg : public QWidget
{
    Q_OBJECT

public:
    explicit CDisplayInstrDlg(CDisplayInstr* instr, QWidget* parent = nullptr);
    ~CDisplayInstrDlg() override;

    CDisplayInstr* GetInstr() const { return m_pInstr; }

    // Controls, for the owner's keyboard focus handling and for tests.
    QLineEdit* ValueBox(int channel) const { return m_pValue[channel]; }
    QToolButton* IconButton(int channel) const { return m_pIcon[channel]; }
    QPushButton* AlertsButton() const { return m_pAlerts; }
    QPushButton* StoreButton() const { return m_pStore; }
    QPushButton* SetupButton() const { return m_pSetup; }
    CLed* Led() const { return m_pLed; }
    CErrDlg* ErrorWindow() const { return m_wndErr; }
    CScrollChartWnd<float>* Chart() const { return m_pChart; }

    // Opens the alert list modally; a reset pressed there takes effect when it closes.
    void ShowAlertList();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void Refresh();
    void ApplyModelRules();
    void OnCommunicationWarning(const QString& message);
    void OnStoreToggled(bool checked);
    void OnModelDestroying();

    QPointer<CDisplayInstr> m_pInstr;
    QPointer<CErrDlg> m_wndErr;
    CLed* m_pLed;
    std::array<QLineEdit*, 5> m_pValue{};
    std::array<QToolButton*, 5> m_pIcon{};
    QPushButton* m_pAlerts;
    QPushButton* m_pStore;
    QPushButton* m_pSetup;
    CScrollChartWnd<float>* m_pChart;
};

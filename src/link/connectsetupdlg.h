#pragma once

#include "link/connconfig.h"

#include <QDialog>

class CProgramState;
class IUserInterface;
class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// Connection Setup: how the program reaches its instruments. While connected the settings can
// only be looked at; OK stores the chosen mode's fields in "Connection.ini". Ports and baud
// rates are chosen from lists, the server port takes digits only.
class CConnectSetupDlg : public QDialog
{
    Q_OBJECT

public:
    CConnectSetupDlg(CProgramState& app, IUserInterface& ui, bool bConnected,
                     QWidget* parent = nullptr);
    ~CConnectSetupDlg() override;

    QRadioButton* DirectRadio() const { return m_pDirect; }
    QRadioButton* NetworkRadio() const { return m_pNetwork; }
    QComboBox* PortCombo() const { return m_pPort; }
    QComboBox* BaudCombo() const { return m_pBaud; }
    QCheckBox* ServerCheck() const { return m_pServer; }
    QComboBox* HostCombo() const { return m_pHost; }
    QLineEdit* IpPortEdit() const { return m_pIpPort; }
    QPushButton* OkButton() const { return m_pOk; }
    QLabel* IntroLabel() const { return m_pIntro; }
    // A line above the settings saying why the dialog opened; empty hides it.
    void SetIntro(const QString& text);
    QLabel* DeviceLabel() const { return m_pDevice; }

    // Stores the chosen mode's fields, or names the field that holds no storable value and
    // leaves the dialog open.
    void accept() override;
    // The message for the first field of the chosen mode that cannot be stored, and that
    // field; an empty text when everything can be.
    QString CheckInput(QWidget** ppField) const;

    // Host names this machine knows without asking the network: the names of /etc/hosts.
    static QStringList KnownHosts(const QString& hostsFile = QStringLiteral("/etc/hosts"));

private:
    void LoadSettings();
    void OnModeClicked(QAbstractButton* button);
    void DisableAllWhenConnected();
    void ShowDevice();
    ConnMode SelectedMode() const;

    CProgramState& m_app;
    IUserInterface& m_ui;
    bool m_bConnected;
    QRadioButton* m_pDirect = nullptr;
    QRadioButton* m_pNetwork = nullptr;
    QRadioButton* m_pModem = nullptr;
    QComboBox* m_pPort = nullptr;
    QLabel* m_pDevice = nullptr;
    QComboBox* m_pBaud = nullptr;
    QCheckBox* m_pServer = nullptr;
    QComboBox* m_pHost = nullptr;
    QLineEdit* m_pIpPort = nullptr;
    QPushButton* m_pModemConfig = nullptr;
    QPushButton* m_pOk = nullptr;
    QLabel* m_pIntro = nullptr;
};

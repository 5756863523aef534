#pragma once

#include "registry/instrstatus.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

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

    // Display strings of the five channels: value plus unit suffix.
    QString m_strTemp, m_strHum, m_strDew, m_strPress, m_strSpeed;
    int m_bRecording = 0;
    QString m_strRecFile;
    int m_nAddress = -1;
    QString m_strSerialNum;
    QString m_strUserCode;
    QString m_strModel;
    int m_nSample = 0;
    std::array<QString, 8> m_strField;
    int m_nHumMode = 0;
    int m_nSpeedMode = 0;
    int m_nTempUnit = -1;
    std::uint16_t m_wAlertStatus = 0;
    std::array<int, ALERT_LEVEL_WINDOW_SLOTS> m_nAlertLevel{};
    QStringList m_aMessages;
    std::array<int, ALERT_LEVEL_WINDOW_SLOTS> m_bRaised{};
    int m_bAlertPending = 0;

Q_SIGNALS:
    // The display texts, title or enable state changed: views push them to their controls.
    void Changed();
    // The user pressed "Setup...": the link starts reading the instrument's parameters.
    void SetupRequested(int address);

private:
    QString m_strTitle;
    bool m_bSetupEnabled = false;
};

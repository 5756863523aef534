#pragma once

#include <QObject>
#include <QString>

#include <memory>

class IClock;
class ISerialPort;
class ITimer;

// How often a lost serial device is tried again.
inline constexpr int RECONNECT_PERIOD_MS = 3000;

// Waits for a lost serial device to come back: from Start() on it tries to open the same
// device at the same speed every RECONNECT_PERIOD_MS on the given clock, and reports the first
// open that succeeds. It only opens the port; what runs over it again is the link's business.
class CPortReconnect : public QObject
{
    Q_OBJECT

public:
    CPortReconnect(ISerialPort& port, IClock& clock, QObject* parent = nullptr);
    ~CPortReconnect() override;

    // Starts waiting (the first try comes one period from now); a wait already running starts
    // over with the new device.
    void Start(const QString& device, int baudRate);
    void Stop();
    bool IsWaiting() const { return m_bWaiting; }
    QString Device() const { return m_strDevice; }
    // Opens tried since Start().
    int Attempts() const { return m_nAttempts; }

Q_SIGNALS:
    // The port is open again on this device.
    void Reopened(const QString& device);

private:
    void OnTick();

    ISerialPort& m_port;
    std::unique_ptr<ITimer> m_pTimer;
    QString m_strDevice;
    int m_nBaudRate = 0;
    int m_nAttempts = 0;
    bool m_bWaiting = false;
};

// The status pane while waiting: "Waiting for /dev/ttyUSB0…".
QString WaitingForDeviceText(const QString& device);

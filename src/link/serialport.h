#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

// Why a port did not open, as far as the user can act on it.
enum class PortOpenError
{
    None,
    NotFound,     // no such device
    NoPermission, // the device belongs to a group the user is not in
    Busy,         // another program holds it
    BadBaudRate,  // the device does not take the baud rate
    Other,
};

// The link's view of a serial port: just what the bus needs. The program opens a real port
// (CQtSerialPort); tests hand in a scripted one or a pseudo-terminal of the simulator.
class ISerialPort : public QObject
{
    Q_OBJECT

public:
    explicit ISerialPort(QObject* parent = nullptr) : QObject(parent) {}
    ~ISerialPort() override = default;

    // 8 data bits, no parity, one stop bit, XON/XOFF, no hardware flow control.
    virtual bool Open(const QString& device, int baudRate) = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    virtual void Write(const QByteArray& bytes) = 0;
    // Drops whatever waits in either direction, in the driver and in our own buffers.
    virtual void Purge() = 0;
    virtual QByteArray ReadAll() = 0;
    // Why the last Open failed or the port was lost: the system's words.
    virtual QString ErrorText() const = 0;
    // What kind of failure the last Open was.
    PortOpenError OpenError() const { return m_eOpenError; }

Q_SIGNALS:
    void ReadyRead();
    // The device went away while open (USB adapter pulled, pseudo-terminal closed). The port
    // is already closed when this arrives.
    void Lost(const QString& reason);

protected:
    PortOpenError m_eOpenError = PortOpenError::None;
};

// The message for a port that did not open: "ERROR: Unable to open COM%d." first, then the
// device, the system's reason and, where one helps, what to do about it.
QString PortOpenErrorText(int comPort, const QString& device, int baudRate, PortOpenError error,
                          const QString& reason);

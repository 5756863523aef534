#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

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
    // Why the last Open failed or the port was lost.
    virtual QString ErrorText() const = 0;

Q_SIGNALS:
    void ReadyRead();
    // The device went away while open (USB adapter pulled, pseudo-terminal closed). The port
    // is already closed when this arrives.
    void Lost(const QString& reason);
};

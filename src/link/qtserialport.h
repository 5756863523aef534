#pragma once

#include "link/serialport.h"

class QSerialPort;

// ISerialPort over QtSerialPort, on the thread that owns it (the user-interface thread).
class CQtSerialPort : public ISerialPort
{
    Q_OBJECT

public:
    explicit CQtSerialPort(QObject* parent = nullptr);
    ~CQtSerialPort() override;

    bool Open(const QString& device, int baudRate) override;
    void Close() override;
    bool IsOpen() const override;
    void Write(const QByteArray& bytes) override;
    void Purge() override;
    QByteArray ReadAll() override;
    QString ErrorText() const override;

private:
    void OnError(int error);

    QSerialPort* m_pPort;
    QString m_strError;
};

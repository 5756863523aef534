#pragma once

#include "link/serialport.h"

#include <QByteArray>
#include <QList>

#include <functional>

// A serial port driven by the test: what the link writes is kept frame by frame, and what
// the "bus" answers is fed in by hand or by a responder called for every write.
class CFakeSerialPort : public ISerialPort
{
    Q_OBJECT

public:
    explicit CFakeSerialPort(QObject* parent = nullptr);

    bool Open(const QString& device, int baudRate) override;
    void Close() override;
    bool IsOpen() const override { return m_bOpen; }
    void Write(const QByteArray& bytes) override;
    void Purge() override;
    QByteArray ReadAll() override;
    QString ErrorText() const override { return m_strError; }

    // Bytes arriving from the bus.
    void FeedReceived(const QByteArray& bytes);
    // Every write, in order.
    QList<QByteArray> WrittenData() const { return m_aWritten; }
    void ClearWritten() { m_aWritten.clear(); }
    // The device disappears.
    void InjectError(const QString& reason);

    // Answer to each written frame (a null array: no answer), delivered from the event loop.
    std::function<QByteArray(const QByteArray& frame)> m_fnResponder;
    bool m_bRefuseOpen = false;
    PortOpenError m_eRefusal = PortOpenError::NotFound;
    QString m_strRefusal = QStringLiteral("No such file or directory");
    QString m_strOpenedDevice;
    int m_nOpenedBaud = 0;
    int m_nPurges = 0;
    // Every Open, refused or not.
    int m_nOpenCalls = 0;

private:
    bool m_bOpen = false;
    QByteArray m_rx;
    QList<QByteArray> m_aWritten;
    QString m_strError;
};

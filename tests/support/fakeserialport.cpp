/*
 * Stands in for a serial port. Open records the device and baud, or fails as configured. Write
 * keeps each frame and posts the responder's answer through the event loop. FeedReceived buffers
 * bytes for ReadAll and signals ReadyRead.
 */
#include "fakeserialport.h"

#include <QMetaObject>

CFakeSerialPort::CFakeSerialPort(QObject* parent) : ISerialPort(parent) {}

bool CFakeSerialPort::Open(const QString& device, int baudRate)
{
    ++m_nOpenCalls;
    if (m_bRefuseOpen) {
        m_strError = m_strRefusal;
        m_eOpenError = m_eRefusal;
        return false;
    }
    m_eOpenError = PortOpenError::None;
    m_strOpenedDevice = device;
    m_nOpenedBaud = baudRate;
    m_bOpen = true;
    return true;
}

void CFakeSerialPort::Close()
{
    m_bOpen = false;
    m_rx.clear();
}

void CFakeSerialPort::Write(const QByteArray& bytes)
{
    if (!m_bOpen)
        return;
    m_aWritten.append(bytes);
    if (!m_fnResponder)
        return;
    const QByteArray answer = m_fnResponder(bytes);
    // Only a null array means no answer; an empty non-null array is still delivered and still
    // raises ReadyRead.
    if (answer.isNull())
        return;
    QMetaObject::invokeMethod(
        this,
        [this, answer]() {
            // An answer is dropped if the port was closed before the event loop delivered it.
            if (m_bOpen)
                FeedReceived(answer);
        },
        Qt::QueuedConnection);
}

void CFakeSerialPort::Purge()
{
    ++m_nPurges;
    m_rx.clear();
}

QByteArray CFakeSerialPort::ReadAll()
{
    QByteArray bytes;
    bytes.swap(m_rx);
    return bytes;
}

void CFakeSerialPort::FeedReceived(const QByteArray& bytes)
{
    m_rx += bytes;
    Q_EMIT ReadyRead();
}

void CFakeSerialPort::InjectError(const QString& reason)
{
    m_strError = reason;
    m_bOpen = false;
    m_rx.clear();
    Q_EMIT Lost(reason);
}

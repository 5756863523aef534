#include "link/qtserialport.h"

#include <QSerialPort>

CQtSerialPort::CQtSerialPort(QObject* parent) : ISerialPort(parent), m_pPort(new QSerialPort(this))
{
    connect(m_pPort, &QSerialPort::readyRead, this, &ISerialPort::ReadyRead);
    connect(m_pPort, &QSerialPort::errorOccurred, this,
            [this](QSerialPort::SerialPortError error) { OnError(int(error)); });
}

CQtSerialPort::~CQtSerialPort()
{
    Close();
}

bool CQtSerialPort::Open(const QString& device, int baudRate)
{
    Close();
    m_strError.clear();
    m_pPort->setPortName(device);
    if (!m_pPort->open(QIODevice::ReadWrite)) {
        m_strError = m_pPort->errorString();
        return false;
    }
    const bool configured =
        m_pPort->setBaudRate(baudRate) && m_pPort->setDataBits(QSerialPort::Data8) &&
        m_pPort->setParity(QSerialPort::NoParity) && m_pPort->setStopBits(QSerialPort::OneStop) &&
        m_pPort->setFlowControl(QSerialPort::SoftwareControl);
    if (!configured) {
        m_strError = m_pPort->errorString();
        m_pPort->close();
        return false;
    }
    return true;
}

void CQtSerialPort::Close()
{
    if (m_pPort->isOpen())
        m_pPort->close();
}

bool CQtSerialPort::IsOpen() const
{
    return m_pPort->isOpen();
}

void CQtSerialPort::Write(const QByteArray& bytes)
{
    if (m_pPort->isOpen())
        m_pPort->write(bytes);
}

void CQtSerialPort::Purge()
{
    if (!m_pPort->isOpen())
        return;
    m_pPort->clear(QSerialPort::AllDirections);
    // The clear is where a vanished device often shows: OnError has closed the port by now.
    if (m_pPort->isOpen())
        m_pPort->readAll();
}

QByteArray CQtSerialPort::ReadAll()
{
    return m_pPort->isOpen() ? m_pPort->readAll() : QByteArray();
}

QString CQtSerialPort::ErrorText() const
{
    return m_strError;
}

void CQtSerialPort::OnError(int error)
{
    // A resource error is the device disappearing: keeping the descriptor would make the
    // notifier fire forever on the dead file, so close first and tell the link once.
    if (error != QSerialPort::ResourceError || !m_pPort->isOpen())
        return;
    m_strError = m_pPort->errorString();
    m_pPort->close();
    // The error can surface inside a write or a purge the link is in the middle of: it
    // hears of the loss once that call has returned.
    QMetaObject::invokeMethod(
        this, [this, reason = m_strError]() { Q_EMIT Lost(reason); }, Qt::QueuedConnection);
}

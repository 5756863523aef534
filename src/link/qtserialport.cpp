#include "link/qtserialport.h"

#include <QFileInfo>
#include <QSerialPort>

#include <cerrno>
#include <unistd.h>

namespace {
// The rates a serial line of this kind takes; a pseudo-terminal would take any number.
bool IsStandardBaudRate(int baud)
{
    for (int rate : {300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200})
        if (baud == rate)
            return true;
    return false;
}

PortOpenError Classify(QSerialPort::SerialPortError error, const QString& device)
{
    if (error == QSerialPort::DeviceNotFoundError || !QFileInfo::exists(device))
        return PortOpenError::NotFound;
    if (error != QSerialPort::PermissionError)
        return PortOpenError::Other;
    // QtSerialPort says "permission" both for a device the user may not open and for one
    // that is locked or held exclusively by another program; the file's access tells which.
    const QByteArray path = QFile::encodeName(device);
    if (::access(path.constData(), R_OK | W_OK) != 0 && errno == EACCES)
        return PortOpenError::NoPermission;
    return PortOpenError::Busy;
}
} // namespace

QString PortOpenErrorText(int comPort, const QString& device, int baudRate, PortOpenError error,
                          const QString& reason)
{
    QString text = QString::asprintf("ERROR: Unable to open COM%d.", comPort);
    text += QStringLiteral("\n\nDevice: %1").arg(device);
    if (!reason.isEmpty())
        text += QStringLiteral("\nReason: %1").arg(reason);
    QString hint;
    switch (error) {
    case PortOpenError::NotFound:
        hint = QStringLiteral("Check that the adapter is plugged in and that \"COM%1=\" in "
                              "Stratovue.ini names its device (for example COM%1=/dev/ttyUSB0).")
                   .arg(comPort);
        break;
    case PortOpenError::NoPermission: {
        QString group = QFileInfo(device).group();
        if (group.isEmpty() || group == QLatin1String("root"))
            group = QStringLiteral("dialout");
        hint = QStringLiteral("Your user may not use this device. Add it to the group \"%1\" "
                              "(sudo usermod -aG %1 $USER), then log out and in again.")
                   .arg(group);
        break;
    }
    case PortOpenError::Busy:
        hint = QStringLiteral("Another program is using the device (a terminal program, a modem "
                              "manager or another Stratovue). Close it and connect again.");
        break;
    case PortOpenError::BadBaudRate:
        hint = QStringLiteral("The baud rate %1 is not one the line can take: choose 300 to 9600 "
                              "baud in Connection Setup.")
                   .arg(baudRate);
        break;
    case PortOpenError::None:
    case PortOpenError::Other:
        break;
    }
    if (!hint.isEmpty())
        text += QStringLiteral("\n\n") + hint;
    return text;
}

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
    m_eOpenError = PortOpenError::None;
    if (!IsStandardBaudRate(baudRate)) {
        m_strError = QStringLiteral("unsupported baud rate %1").arg(baudRate);
        m_eOpenError = PortOpenError::BadBaudRate;
        return false;
    }
    m_pPort->setPortName(device);
    if (!m_pPort->open(QIODevice::ReadWrite)) {
        m_strError = m_pPort->errorString();
        m_eOpenError = Classify(m_pPort->error(), device);
        return false;
    }
    const bool configured =
        m_pPort->setBaudRate(baudRate) && m_pPort->setDataBits(QSerialPort::Data8) &&
        m_pPort->setParity(QSerialPort::NoParity) && m_pPort->setStopBits(QSerialPort::OneStop) &&
        m_pPort->setFlowControl(QSerialPort::SoftwareControl);
    if (!configured) {
        m_strError = m_pPort->errorString();
        m_eOpenError =
            m_pPort->baudRate() != baudRate ? PortOpenError::BadBaudRate : PortOpenError::Other;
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

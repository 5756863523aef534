#include "link/portreconnect.h"

#include "base/clock.h"
#include "link/serialport.h"

CPortReconnect::CPortReconnect(ISerialPort& port, IClock& clock, QObject* parent)
    : QObject(parent), m_port(port), m_pTimer(clock.CreateTimer())
{
    connect(m_pTimer.get(), &ITimer::Timeout, this, &CPortReconnect::OnTick);
}

CPortReconnect::~CPortReconnect() = default;

void CPortReconnect::Start(const QString& device, int baudRate)
{
    m_strDevice = device;
    m_nBaudRate = baudRate;
    m_nAttempts = 0;
    m_bWaiting = true;
    m_pTimer->Start(RECONNECT_PERIOD_MS);
}

void CPortReconnect::Stop()
{
    m_bWaiting = false;
    m_pTimer->Stop();
}

void CPortReconnect::OnTick()
{
    if (!m_bWaiting)
        return;
    ++m_nAttempts;
    // A device node that has just reappeared may still refuse us for a moment (its group is
    // set a little later): a failed open is simply tried again at the next tick.
    if (!m_port.Open(m_strDevice, m_nBaudRate))
        return;
    Stop();
    Q_EMIT Reopened(m_strDevice);
}

QString WaitingForDeviceText(const QString& device)
{
    return QStringLiteral("Waiting for %1\u2026").arg(device);
}

#include "monitor/displayinstr.h"

#include "registry/channels.h"

CDisplayInstr::CDisplayInstr(QObject* parent) : QObject(parent) {}

CDisplayInstr::~CDisplayInstr() = default;

void CDisplayInstr::SetTitle(const QString& title)
{
    m_strTitle = title;
    Q_EMIT Changed();
}

void CDisplayInstr::EnableSetup(bool enable)
{
    m_bSetupEnabled = enable;
    Q_EMIT Changed();
}

void CDisplayInstr::Update()
{
    ++m_nSample;
    m_strTemp = m_strField[0] + TemperatureSuffix(m_nTempUnit);
    m_strHum = m_strField[HumidityField(m_nHumMode)] + HumiditySuffix(m_nHumMode);
    m_strDew = m_strField[4] + TemperatureSuffix(m_nTempUnit);
    m_strPress = ModelHasPressure(m_strModel) ? m_strField[5] + QLatin1String(PRESSURE_SUFFIX)
                                              : QString();
    m_strSpeed.clear();
    if (ModelHasSpeed(m_strModel)) {
        QString value = m_strField[SpeedField(m_nSpeedMode)];
        if (value.isEmpty())
            value = QLatin1String(NO_VALUE);
        m_strSpeed = value + SpeedSuffix(m_nSpeedMode);
    }
    Q_EMIT Changed();
}

void CDisplayInstr::SetOffline()
{
    m_strTitle = QStringLiteral("OFFLINE - ") + m_strTitle;
    m_strTemp = m_strHum = m_strDew = m_strPress = m_strSpeed = QLatin1String(NO_VALUE);
    m_bSetupEnabled = false;
    Q_EMIT Changed();
}

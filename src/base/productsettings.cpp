#include "base/productsettings.h"

#include "base/codec.h"
#include "base/textfile.h"

#include <QRegularExpression>

namespace {
constexpr int kLineLimit = 127;

QString ValueAfterFirstEquals(const QString& line)
{
    const int eq = line.indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : line.mid(eq + 1).trimmed();
}
} // namespace

bool CProductSettings::Read(const QString& path)
{
    m_strHandbook.clear();
    m_bAutoReconnect = true;
    bool ok = false;
    const QList<QByteArray> lines = ReadSettingsLines(path, kLineLimit, &ok);
    if (!ok)
        return false;
    static const QRegularExpression comKey(QStringLiteral("^\\s*COM([1-8])\\s*="));
    for (const QByteArray& raw : lines) {
        const QString line = QString::fromLatin1(raw);
        if (line.contains(QLatin1String("HANDBOOK")))
            m_strHandbook = ValueAfterFirstEquals(line);
        if (line.contains(QLatin1String("SERVER_PORT=")))
            m_nServerPort = LeadingInt(ValueAfterFirstEquals(line));
        if (line.contains(QLatin1String("PLANT_EDITOR=")))
            m_strPlantEditor = ValueAfterFirstEquals(line);
        if (line.contains(QLatin1String("PLANT_SHARE_ROOT=")))
            m_strPlantShareRoot = ValueAfterFirstEquals(line);
        if (line.contains(QLatin1String("AUTO_RECONNECT="))) {
            // Only a number decides: a value left empty or mistyped keeps the default.
            const QString value = ValueAfterFirstEquals(line);
            if (!value.isEmpty() && value.at(0).isDigit())
                m_bAutoReconnect = LeadingInt(value) != 0;
        }
        const QRegularExpressionMatch m = comKey.match(line);
        if (m.hasMatch()) {
            const QString device = ValueAfterFirstEquals(line);
            if (!device.isEmpty())
                m_mapComDevices.insert(m.captured(1).toInt(), device);
        }
    }
    return true;
}

QString AboutVersionText()
{
    return QStringLiteral("Stratovue Vers. %1 (%2)")
        .arg(QLatin1String(PROGRAM_VERSION), QLatin1String(PROGRAM_BUILD_DATE));
}

QString ComDevicePath(const CProductSettings& settings, int comPort)
{
    const QString configured = settings.m_mapComDevices.value(comPort);
    if (!configured.isEmpty())
        return configured;
    return QStringLiteral("/dev/ttyS%1").arg(comPort - 1);
}

/*
 * Maps channel numbers to a set's flags and derives channels, unit suffixes and reading field
 * numbers from model names and unit modes.
 */
#include "registry/channels.h"

bool SChannelSet::Has(int channel) const
{
    // Any channel number without a case here counts as absent.
    switch (channel) {
    case CH_TEMPERATURE:
        return bTemperature;
    case CH_HUMIDITY:
        return bHumidity;
    case CH_DEWPOINT:
        return bDewPoint;
    case CH_PRESSURE:
        return bPressure;
    case CH_SPEED:
        return bSpeed;
    default:
        return false;
    }
}

int SChannelSet::Count() const
{
    // Each set flag adds one, so the count runs from 0 to 5.
    return int(bTemperature) + int(bHumidity) + int(bDewPoint) + int(bPressure) + int(bSpeed);
}

bool ModelHasPressure(const QString& model)
{
    return model != QLatin1String(MODEL_WITHOUT_PRESSURE);
}

bool ModelHasSpeed(const QString& model)
{
    return model == QLatin1String(MODEL_WITH_SPEED);
}

// Only pressure and speed depend on the model; the other flags keep the set's defaults.
SChannelSet ChannelsForModel(const QString& model)
{
    SChannelSet set;
    set.bPressure = ModelHasPressure(model);
    set.bSpeed = ModelHasSpeed(model);
    return set;
}

QString TemperatureSuffix(int tempUnit)
{
    // Unit codes other than 0 and 1 get no suffix.
    if (tempUnit == 0)
        return QStringLiteral("  C");
    if (tempUnit == 1)
        return QStringLiteral("  F");
    return QString();
}

QString HumiditySuffix(int humMode)
{
    switch (humMode) {
    case 1:
        return QStringLiteral(" g/m3");
    case 2:
        return QStringLiteral(" g/Kg");
    default:
        return QStringLiteral(" %");
    }
}

int HumidityField(int humMode)
{
    // Mode 2 gives FIELD_HUMIDITY_RELATIVE+2; any mode other than 1 or 2 gives the relative field,
    // matching HumiditySuffix's " %".
    return (humMode == 1 || humMode == 2) ? FIELD_HUMIDITY_RELATIVE + humMode
                                          : FIELD_HUMIDITY_RELATIVE;
}

QString SpeedSuffix(int speedMode)
{
    return speedMode == 1 ? QStringLiteral(" ft/min") : QStringLiteral(" m/s");
}

int SpeedField(int speedMode)
{
    // Any mode other than 1 gives the m/s field, matching SpeedSuffix.
    return speedMode == 1 ? FIELD_SPEED_FTMIN : FIELD_SPEED_MS;
}

QString TemperatureUnitMark(TemperatureUnit unit)
{
    // Any other unit, the unknown one included, gives an empty mark.
    return unit == TEMP_UNIT_CELSIUS      ? QStringLiteral("\u00B0C")
           : unit == TEMP_UNIT_FAHRENHEIT ? QStringLiteral("\u00B0F")
                                          : QString();
}

#pragma once

#include <QString>

// Which quantities an instrument measures follows from its model text, compared byte for byte:
// "KT7300.3" has no pressure, only "KT7300.2" has air speed, every other text (empty included)
// has temperature, humidity, dew point and pressure.
inline constexpr const char* MODEL_WITH_SPEED = "KT7300.2";
inline constexpr const char* MODEL_WITHOUT_PRESSURE = "KT7300.3";
inline constexpr const char* NO_VALUE = "---";

enum Channel : int
{
    CH_TEMPERATURE = 0,
    CH_HUMIDITY,
    CH_DEWPOINT,
    CH_PRESSURE,
    CH_SPEED,
};
inline constexpr int CHANNEL_COUNT = 5;
// Fields of a reading reply, in the order the instruments send them.
enum ReadingField : int
{
    FIELD_TEMPERATURE = 0,
    FIELD_HUMIDITY_RELATIVE, // %
    FIELD_HUMIDITY_ABSOLUTE, // g/m3
    FIELD_MIXING_RATIO,      // g/Kg
    FIELD_DEW_POINT,
    FIELD_PRESSURE,
    FIELD_SPEED_MS,
    FIELD_SPEED_FTMIN,
};
inline constexpr int READING_FIELD_COUNT = 8;

// The unit an instrument shows temperatures in, as its unit answer (READ_CH_UM,
// GET_TEMPERATURE_UM) gives it and as files and remote clients get it: unknown until told.
enum TemperatureUnit : int
{
    TEMP_UNIT_UNKNOWN = -1,
    TEMP_UNIT_CELSIUS = 0,
    TEMP_UNIT_FAHRENHEIT = 1,
};

// "°C" or "°F" as the unit mark beside a temperature; empty while the unit is unknown.
QString TemperatureUnitMark(TemperatureUnit unit);

struct SChannelSet
{
    bool bTemperature = true;
    bool bHumidity = true;
    bool bDewPoint = true;
    bool bPressure = true;
    bool bSpeed = false;

    bool Has(int channel) const;
    int Count() const;
};

SChannelSet ChannelsForModel(const QString& model);
bool ModelHasPressure(const QString& model);
bool ModelHasSpeed(const QString& model);

// "  C", "  F", or nothing when the unit is not reported (-1 or anything else).
QString TemperatureSuffix(int tempUnit);
// Humidity display mode 0/1/2: relative, absolute, mixing ratio.
QString HumiditySuffix(int humMode);
int HumidityField(int humMode);
inline constexpr const char* PRESSURE_SUFFIX = " mBar";
// Air speed display mode 0/1: m/s, ft/min.
QString SpeedSuffix(int speedMode);
int SpeedField(int speedMode);

#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <random>

// A misbehaviour scripted for one instrument. Faults that replace the answer (silent, hash,
// query, noise, long, text) also mean the instrument did not act on the command.
struct SSimFault
{
    enum Type
    {
        Silent,  // no answer at all
        Hash,    // "#"
        Query,   // "?"
        Late,    // answer nArg ms later than usual
        Garbage, // nArg random bytes in front of the answer, on the same line
        Noise,   // nArg random bytes and a line end instead of the answer
        Long,    // a line of nArg characters instead of the answer
        Blank,   // nArg empty lines before the answer
        CrOnly,  // the answer ends with CR alone
        LfOnly,  // the answer ends with LF alone
        Text,    // strText, sent as it is, instead of the answer and its line end
    };
    Type eType = Silent;
    int nArg = 0;
    QByteArray strText;
    QByteArray strCommand; // body prefix the fault applies to; empty for every command
    int nCount = -1;       // answers still to spoil; -1 until cleared
    qint64 nUntilMs = -1;  // bus time at which the fault ends; -1 never

    // Backslash escapes \r, \n, \\ and \xHH, for texts typed on one control line.
    static bool Unescape(const QString& text, QByteArray* pOut);
    static bool Parse(const QString& text, qint64 nNowMs, SSimFault* pFault, QString* pError);
    QString Describe() const;
};

// One environmental transmitter as the bus sees it: identity, settings, alert registers,
// a clock that runs, and readings that drift. It answers bodies of frames already addressed
// to it; the bus decides who hears what.
class CSimInstrument
{
public:
    enum Channel
    {
        ChTemperature,
        ChRelHumidity,
        ChAbsHumidity,
        ChMixingRatio,
        ChDewPoint,
        ChPressure,
        ChSpeed,
        ChSpeedFt,
        CHANNEL_COUNT
    };
    static constexpr int REGISTER_COUNT = 12;

    explicit CSimInstrument(quint32 nSeed = 1);

    // Keys as in the bus file ("address", "model", "user", "alert.D", "force.temp", ...).
    bool SetProperty(const QString& key, const QString& value, QString* pError);
    // Several "key=value" pairs separated by ';'.
    bool SetProperties(const QString& props, QString* pError);
    QString Describe() const;

    int GetAddress() const { return m_nAddress; }
    QByteArray GetUserCode() const { return m_strUserCode; }
    QByteArray GetModel() const { return m_strModel; }
    int GetExtraDelayMs() const { return m_nDelayMs; }

    // The answer line without its line end; bAnswer false when the instrument keeps quiet.
    // isAddressFree lets a move to another address be refused when someone sits there.
    struct SAnswer
    {
        bool bAnswer = true;
        QByteArray strLine;
    };
    SAnswer Answer(const QByteArray& body, const std::function<bool(int)>& isAddressFree);

    QList<SSimFault>& Faults() { return m_aFaults; }
    quint32 NextRandom() { return m_rng(); }

    static int ChannelFromName(const QString& name);
    static int RegisterIndex(char letter);

private:
    void Step();
    QByteArray Reading();
    QByteArray FormatField(int channel, double value) const;
    bool ChannelPresent(int channel) const;
    double CurrentValue(int channel) const;
    void ResetStatistics();

    int m_nAddress = 1;
    QByteArray m_strModel = "KT7300.2";
    QByteArray m_strSerialNum = "00000000";
    QByteArray m_strUserCode = "Instrument";
    int m_nTempUnit = 0;
    bool m_bRestricted = false;
    int m_nPrintType = 0;
    int m_nPrintInterval = 0;
    qint64 m_nClockOffsetSecs = 0;
    QByteArray m_strCalDigits;
    std::array<quint16, REGISTER_COUNT> m_aRegisters{};
    quint16 m_wAlertStatus = 0;
    QStringList m_aRefused;
    char m_cLead = '=';
    int m_nDelayMs = 0;

    // Drifting physical state, always in degrees Celsius, %RH, mbar and m/s.
    double m_fBaseTemp = 21.5;
    double m_fBaseRh = 45.0;
    double m_fBasePressure = 1013.2;
    double m_fBaseSpeed = 0.40;
    double m_fTemp = 21.5;
    double m_fRh = 45.0;
    double m_fPressure = 1013.2;
    double m_fSpeed = 0.40;
    std::array<QString, CHANNEL_COUNT> m_aForced;

    // Max / min / sum since the last reset, for the print types other than plain readings.
    std::array<double, CHANNEL_COUNT> m_aMax{};
    std::array<double, CHANNEL_COUNT> m_aMin{};
    std::array<double, CHANNEL_COUNT> m_aSum{};
    int m_nSamples = 0;

    std::mt19937 m_rng;
    QList<SSimFault> m_aFaults;
};

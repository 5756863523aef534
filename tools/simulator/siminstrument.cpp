/*
 * Simulates one transmitter on a serial bus. CSimInstrument holds identity, settings, alert
 * registers, a clock offset and a drifting physical state, and Answer turns a frame body into a
 * reply line or a status character. Settings arrive as key=value text through SetProperty and
 * SetProperties, while SSimFault::Parse turns a control line into a scripted misbehaviour that the
 * bus applies around Answer. Each S2 request advances the random walk once through Step, which
 * also feeds the max, min and sum that print types 1 to 3 report, so statistics count requests
 * rather than elapsed time. ResetStatistics runs on construction, on W2 and K1, and when a base
 * value is set.
 */
#include "siminstrument.h"

#include "base/codec.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>

namespace {

// Register letters in index order: RegisterIndex maps a letter to its position here and Describe
// prints them back, so this order fixes which m_aRegisters slot each letter owns. The extra byte
// holds the string terminator.
const char kRegisterLetters[CSimInstrument::REGISTER_COUNT + 1] = "DEFGHILMNOPQ";

// Indexed by Channel; ChannelFromName accepts these names or f0 to f7 for the same slots.
const char* const kChannelNames[CSimInstrument::CHANNEL_COUNT] = {
    "temp", "rh", "abs", "mix", "dew", "pressure", "speed", "speedft"};

// Replies are firmware output: only upper-case hex is ever produced, and only upper-case hex
// is accepted, so a host that sends anything else is caught here instead of silently obeyed.
bool ParseStrictHex(const QByteArray& text, int digits, int* pValue)
{
    // The length must match exactly, so a two-digit field given as "3" or "003" fails before any
    // digit is read; "1F" with two digits gives 31.
    if (text.size() != digits)
        return false;
    int value = 0;
    for (char c : text) {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return false;
        value = value * 16 + d;
    }
    *pValue = value;
    return true;
}

// Accepts decimal, or hex after a 0x or 0X prefix, once blanks are trimmed; for example " 0x1F"
// gives 31. *pValue changes only on success.
bool ParseNumber(const QString& text, int* pValue)
{
    bool ok = false;
    const QString t = text.trimmed();
    int value;
    if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        value = t.mid(2).toInt(&ok, 16);
    else
        value = t.toInt(&ok, 10);
    if (ok)
        *pValue = value;
    return ok;
}

bool ParseDouble(const QString& text, double* pValue)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (ok)
        *pValue = value;
    return ok;
}

// "now" or "yyyy-MM-dd HH:mm:ss"
bool ParseDateTime(const QString& text, QDateTime* pValue)
{
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("now"), Qt::CaseInsensitive) == 0) {
        *pValue = QDateTime::currentDateTime();
        return true;
    }
    // Any other text must match this pattern exactly; a time without its seconds fails rather than
    // defaulting them.
    const QDateTime dt = QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!dt.isValid())
        return false;
    *pValue = dt;
    return true;
}

QByteArray DateDigits(const QDateTime& dt)
{
    // The same encoding serves the FA clock reply, the FC calibration reply and the default
    // calibration date set in the constructor.
    return EncodeDateTime(dt).toLatin1();
}

// Magnus formula over water; good to a few tenths of a degree in the range these
// transmitters live in.
double SaturationPressure(double tempC)
{
    // At 21.5 °C this gives about 25.6 hPa; CurrentValue scales it by relative humidity to get the
    // vapour pressure.
    return 6.112 * std::exp(17.62 * tempC / (243.12 + tempC));
}

} // namespace

bool SSimFault::Unescape(const QString& text, QByteArray* pOut)
{
    QByteArray out;
    const QByteArray in = text.toLatin1();
    for (int i = 0; i < in.size(); ++i) {
        if (in[i] != '\\' || i + 1 >= in.size()) {
            out.append(in[i]);
            continue;
        }
        const char e = in[++i];
        if (e == 'r') {
            out.append('\r');
        } else if (e == 'n') {
            out.append('\n');
        } else if (e == 'x') {
            bool ok = false;
            const int v = in.mid(i + 1, 2).toInt(&ok, 16);
            // Fails when fewer than two bytes follow the x, so a trailing \x4 is rejected rather
            // than read as one digit.
            if (!ok || i + 2 >= in.size())
                return false;
            out.append(char(v));
            i += 2;
        } else {
            out.append(e);
        }
    }
    *pOut = out;
    return true;
}

bool SSimFault::Parse(const QString& text, qint64 nNowMs, SSimFault* pFault, QString* pError)
{
    // Built in a local so that *pFault is written only when the whole line is valid.
    SSimFault fault;
    QString rest = text.trimmed();
    // "text=" swallows the rest of the line so that it may hold blanks.
    const int textPos = rest.indexOf(QLatin1String("text="));
    QString textArg;
    bool bHasText = false;
    if (textPos >= 0) {
        // Everything after "text=" becomes the raw text and only the words before it are split;
        // "cmd=S2 text=A B" gives command S2 and text "A B".
        textArg = rest.mid(textPos + 5);
        rest = rest.left(textPos).trimmed();
        bHasText = true;
    }
    const QStringList words = rest.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    bool bHaveType = false;
    if (bHasText) {
        fault.eType = Text;
        if (!Unescape(textArg, &fault.strText)) {
            *pError = QStringLiteral("bad \\x escape");
            return false;
        }
        bHaveType = true;
    }
    for (const QString& word : words) {
        const int eq = word.indexOf(QLatin1Char('='));
        const QString key = eq < 0 ? word : word.left(eq);
        const QString value = eq < 0 ? QString() : word.mid(eq + 1);
        int n = 0;
        // A bare type word uses its table default, so "late" means 5000 ms and "late=200" means
        // 200; negative numbers are rejected.
        auto needNumber = [&](int fallback) {
            if (value.isEmpty()) {
                n = fallback;
                return true;
            }
            return ParseNumber(value, &n) && n >= 0;
        };
        if (key == QLatin1String("for")) {
            double seconds = 0;
            // for= counts seconds from nNowMs, so for=1.5 at bus time 10000 ends the fault at
            // 11500 ms.
            if (!ParseDouble(value, &seconds) || seconds < 0) {
                *pError = QStringLiteral("bad for=");
                return false;
            }
            fault.nUntilMs = nNowMs + qint64(seconds * 1000.0);
            continue;
        }
        if (key == QLatin1String("count")) {
            // count needs an explicit value of at least 1: the fallback -1 makes a bare "count"
            // fail the n < 1 test.
            if (!needNumber(-1) || n < 1) {
                *pError = QStringLiteral("bad count=");
                return false;
            }
            fault.nCount = n;
            continue;
        }
        if (key == QLatin1String("cmd")) {
            // Stored as the body prefix the bus compares against; cmd=W matches every body that
            // starts with W.
            fault.strCommand = value.toLatin1();
            continue;
        }
        static const struct
        {
            const char* name;
            Type type;
            int fallback;
        } kTypes[] = {{"silent", Silent, 0}, {"hash", Hash, 0},       {"query", Query, 0},
                      {"late", Late, 5000},  {"garbage", Garbage, 8}, {"noise", Noise, 8},
                      {"long", Long, 255},   {"blank", Blank, 1},     {"cr", CrOnly, 0},
                      {"lf", LfOnly, 0}};
        // text= has already set bHaveType, so any type word on the same line is refused as a
        // second type.
        bool bKnown = false;
        for (const auto& t : kTypes) {
            if (key == QLatin1String(t.name)) {
                if (bHaveType) {
                    *pError = QStringLiteral("one fault type per command");
                    return false;
                }
                if (!needNumber(t.fallback)) {
                    *pError = QStringLiteral("bad number for ") + key;
                    return false;
                }
                fault.eType = t.type;
                fault.nArg = n;
                bHaveType = bKnown = true;
                break;
            }
        }
        if (!bKnown) {
            *pError = QStringLiteral("unknown fault word: ") + word;
            return false;
        }
    }
    // Modifiers alone, such as "count=3", do not make a fault.
    if (!bHaveType) {
        *pError = QStringLiteral("no fault type");
        return false;
    }
    *pFault = fault;
    return true;
}

QString SSimFault::Describe() const
{
    static const char* const kNames[] = {"silent", "hash",  "query", "late", "garbage", "noise",
                                         "long",   "blank", "cr",    "lf",   "text"};
    // kNames follows the Type enum order, so eType indexes it directly.
    QString s = QString::fromLatin1(kNames[eType]);
    // Only types whose nArg means something print it; late with nArg 200 and nCount 2 describes as
    // "late=200 count=2".
    if (eType == Late || eType == Garbage || eType == Noise || eType == Long || eType == Blank)
        s += QLatin1Char('=') + QString::number(nArg);
    if (!strCommand.isEmpty())
        s += QLatin1String(" cmd=") + QString::fromLatin1(strCommand);
    if (nCount >= 0)
        s += QLatin1String(" count=") + QString::number(nCount);
    return s;
}

// Every instrument starts with a fixed calibration date and zeroed statistics; the seed drives the
// drift noise and the bytes NextRandom hands out.
CSimInstrument::CSimInstrument(quint32 nSeed) : m_rng(nSeed)
{
    m_strCalDigits = DateDigits(QDateTime(QDate(2025, 3, 14), QTime(9, 30, 0)));
    ResetStatistics();
}

int CSimInstrument::ChannelFromName(const QString& name)
{
    for (int i = 0; i < CHANNEL_COUNT; ++i) {
        // Either the channel name or its positional alias matches, so "dew" and "f4" both give
        // ChDewPoint; the comparison is case-sensitive.
        if (name == QLatin1String(kChannelNames[i]) || name == QStringLiteral("f%1").arg(i))
            return i;
    }
    return -1;
}

int CSimInstrument::RegisterIndex(char letter)
{
    for (int i = 0; i < REGISTER_COUNT; ++i) {
        if (kRegisterLetters[i] == letter)
            return i;
    }
    return -1;
}

bool CSimInstrument::SetProperty(const QString& keyIn, const QString& valueIn, QString* pError)
{
    // Keys are matched in lower case, so "Alert.d" and "alert.D" reach the same branch; values
    // keep their case.
    const QString key = keyIn.trimmed().toLower();
    const QString value = valueIn.trimmed();
    int n = 0;
    double f = 0;
    QDateTime dt;
    auto fail = [&](const char* why) {
        *pError = key + QLatin1String(": ") + QLatin1String(why);
        return false;
    };
    if (key == QLatin1String("address")) {
        if (!ParseNumber(value, &n) || n < 0 || n > 255)
            return fail("0..255 expected");
        m_nAddress = n;
    } else if (key == QLatin1String("model")) {
        m_strModel = value.toLatin1();
    } else if (key == QLatin1String("serial")) {
        m_strSerialNum = value.toLatin1();
    } else if (key == QLatin1String("user")) {
        // Blanks inside a user code are kept; only the bus file's own padding goes.
        m_strUserCode = value.toLatin1().left(32);
    } else if (key == QLatin1String("unit")) {
        if (value.compare(QLatin1String("C"), Qt::CaseInsensitive) == 0)
            m_nTempUnit = 0;
        else if (value.compare(QLatin1String("F"), Qt::CaseInsensitive) == 0)
            m_nTempUnit = 1;
        else
            return fail("C or F expected");
    } else if (key == QLatin1String("restricted")) {
        if (!ParseNumber(value, &n) || (n != 0 && n != 1))
            return fail("0 or 1 expected");
        m_bRestricted = n == 1;
    } else if (key == QLatin1String("print_type")) {
        if (!ParseNumber(value, &n) || n < 0 || n > 3)
            return fail("0..3 expected");
        m_nPrintType = n;
    } else if (key == QLatin1String("print_interval")) {
        if (!ParseNumber(value, &n) || n < 0 || n > 12)
            return fail("0..12 expected");
        m_nPrintInterval = n;
    } else if (key == QLatin1String("clock")) {
        if (!ParseDateTime(value, &dt))
            return fail("now or yyyy-MM-dd HH:mm:ss expected");
        // Stored as an offset from the host clock rather than a fixed time, so the simulated clock
        // keeps running; FA adds the offset back to the current time.
        m_nClockOffsetSecs = QDateTime::currentDateTime().secsTo(dt);
    } else if (key == QLatin1String("cal_date")) {
        if (!ParseDateTime(value, &dt))
            return fail("yyyy-MM-dd HH:mm:ss expected");
        m_strCalDigits = DateDigits(dt);
    } else if (key.startsWith(QLatin1String("alert.")) && key.size() == 7) {
        const int index = RegisterIndex(key.at(6).toUpper().toLatin1());
        if (index < 0)
            return fail("register letter D E F G H I L M N O P Q expected");
        // Negative values are stored as two's complement, so -1 becomes 0xFFFF.
        if (!ParseNumber(value, &n) || n < -32768 || n > 65535)
            return fail("16-bit value expected");
        m_aRegisters[index] = quint16(n & 0xFFFF);
    } else if (key == QLatin1String("alert_status")) {
        if (!ParseNumber(value, &n) || n < 0 || n > 65535)
            return fail("16-bit value expected");
        m_wAlertStatus = quint16(n);
    } else if (key == QLatin1String("refuse")) {
        // Each set replaces the whole list and an empty value clears it; Answer replies "?" to any
        // body starting with one of these codes.
        m_aRefused.clear();
        for (const QString& code : value.split(QLatin1Char(','), Qt::SkipEmptyParts))
            m_aRefused.append(code.trimmed());
    } else if (key == QLatin1String("lead")) {
        // ? and # are the refusal and wrong-status replies, so neither may serve as the lead
        // character.
        if (value.size() != 1 || value == QLatin1String("?") || value == QLatin1String("#"))
            return fail("one character other than ? and # expected");
        m_cLead = value.at(0).toLatin1();
    } else if (key == QLatin1String("delay")) {
        if (!ParseNumber(value, &n) || n < 0)
            return fail("milliseconds expected");
        m_nDelayMs = n;
    } else if (key == QLatin1String("seed")) {
        if (!ParseNumber(value, &n))
            return fail("integer expected");
        // Negative numbers wrap through the quint32 cast; reseeding changes all later noise and
        // random fault bytes.
        m_rng.seed(quint32(n));
    } else if (key == QLatin1String("temp") || key == QLatin1String("rh") ||
               key == QLatin1String("pressure") || key == QLatin1String("speed")) {
        if (!ParseDouble(value, &f))
            return fail("number expected");
        // Both the drift target and the current value move, so the next reading starts at the new
        // value instead of drifting towards it. Statistics restart because older samples describe
        // the old state.
        if (key == QLatin1String("temp"))
            m_fBaseTemp = m_fTemp = f;
        else if (key == QLatin1String("rh"))
            m_fBaseRh = m_fRh = std::clamp(f, 0.0, 100.0);
        else if (key == QLatin1String("pressure"))
            m_fBasePressure = m_fPressure = f;
        else
            m_fBaseSpeed = m_fSpeed = std::max(0.0, f);
        ResetStatistics();
    } else if (key.startsWith(QLatin1String("force."))) {
        const int channel = ChannelFromName(key.mid(6));
        if (channel < 0)
            return fail("channel temp rh abs mix dew pressure speed speedft expected");
        // Forced text replaces the field verbatim in every reading, even for a channel the model
        // lacks; "off" restores computed values.
        m_aForced[channel] = value == QLatin1String("off") ? QString() : value;
    } else {
        return fail("unknown key");
    }
    return true;
}

bool CSimInstrument::SetProperties(const QString& props, QString* pError)
{
    // Pairs are applied in order and the first bad one stops the loop, leaving earlier pairs
    // applied. The key ends at the first '=', so a value may itself hold '='.
    for (const QString& pair : props.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        if (pair.trimmed().isEmpty())
            continue;
        const int eq = pair.indexOf(QLatin1Char('='));
        if (eq < 0) {
            *pError = QStringLiteral("key=value expected: ") + pair;
            return false;
        }
        if (!SetProperty(pair.left(eq), pair.mid(eq + 1), pError))
            return false;
    }
    return true;
}

// Writes the key=value pairs SetProperties reads, with status and registers in 0x hex, followed by
// one fault= entry per scripted fault.
QString CSimInstrument::Describe() const
{
    QString s = QStringLiteral("address=%1;model=%2;serial=%3;user=%4;unit=%5;restricted=%6;"
                               "print_type=%7;print_interval=%8;alert_status=0x%9")
                    .arg(m_nAddress)
                    .arg(QString::fromLatin1(m_strModel), QString::fromLatin1(m_strSerialNum),
                         QString::fromLatin1(m_strUserCode),
                         m_nTempUnit ? QStringLiteral("F") : QStringLiteral("C"))
                    .arg(m_bRestricted ? 1 : 0)
                    .arg(m_nPrintType)
                    .arg(m_nPrintInterval)
                    .arg(WordToHex(m_wAlertStatus));
    for (int i = 0; i < REGISTER_COUNT; ++i)
        s += QStringLiteral(";alert.%1=0x%2")
                 .arg(QString(QLatin1Char(kRegisterLetters[i])), WordToHex(m_aRegisters[i]));
    for (const SSimFault& fault : m_aFaults)
        s += QLatin1String(";fault=") + fault.Describe();
    return s;
}

void CSimInstrument::ResetStatistics()
{
    // With zero samples, the next Step seeds max and min from its first value instead of comparing
    // against these zeros.
    m_nSamples = 0;
    m_aMax.fill(0.0);
    m_aMin.fill(0.0);
    m_aSum.fill(0.0);
}

bool CSimInstrument::ChannelPresent(int channel) const
{
    // Pressure is missing on one model string, speed exists on only one, and its ft/min copy is
    // also hidden in restricted mode; an absent channel leaves an empty field between separators.
    if (channel == ChPressure)
        return m_strModel != "KT7300.3";
    if (channel == ChSpeed)
        return m_strModel == "KT7300.2";
    if (channel == ChSpeedFt)
        return m_strModel == "KT7300.2" && !m_bRestricted;
    return true;
}

double CSimInstrument::CurrentValue(int channel) const
{
    // Derived channels start from vapour pressure e, RH/100 times saturation pressure. At 21.5 °C
    // and 45 %RH, e is about 11.5 hPa, giving about 8.5 g/m³ absolute humidity, 7.2 g/kg mixing
    // ratio at 1013.2 mbar and a 9.1 °C dew point.
    const double e = m_fRh / 100.0 * SaturationPressure(m_fTemp);
    switch (channel) {
    case ChTemperature:
        return m_fTemp;
    case ChRelHumidity:
        return m_fRh;
    case ChAbsHumidity:
        return 216.7 * e / (m_fTemp + 273.15);
    case ChMixingRatio:
        // The max with 1.0 keeps the denominator positive if pressure is set at or below the
        // vapour pressure.
        return 622.0 * e / std::max(1.0, m_fPressure - e);
    case ChDewPoint: {
        // Inverts the Magnus formula; the 1e-6 floor keeps the logarithm finite when relative
        // humidity is zero.
        const double g = std::log(std::max(e, 1e-6) / 6.112);
        return 243.12 * g / (17.62 - g);
    }
    case ChPressure:
        return m_fPressure;
    case ChSpeed:
        return m_fSpeed;
    case ChSpeedFt:
        // Converts m/s to ft/min, so 0.40 m/s prints as 79.
        return m_fSpeed * 196.850394;
    }
    return 0.0;
}

void CSimInstrument::Step()
{
    // A mean-reverting random walk: it wanders like a real room but never leaves it.
    std::normal_distribution<double> noise(0.0, 1.0);
    // Each step pulls a tenth of the way back towards the base value and adds Gaussian noise;
    // humidity stays within 0.5..100 and speed never goes negative.
    m_fTemp += 0.1 * (m_fBaseTemp - m_fTemp) + 0.08 * noise(m_rng);
    m_fRh = std::clamp(m_fRh + 0.1 * (m_fBaseRh - m_fRh) + 0.3 * noise(m_rng), 0.5, 100.0);
    m_fPressure += 0.1 * (m_fBasePressure - m_fPressure) + 0.15 * noise(m_rng);
    m_fSpeed = std::max(0.0, m_fSpeed + 0.1 * (m_fBaseSpeed - m_fSpeed) + 0.02 * noise(m_rng));

    // Statistics cover every channel, absent ones included, using the value after this step.
    for (int c = 0; c < CHANNEL_COUNT; ++c) {
        const double v = CurrentValue(c);
        if (m_nSamples == 0) {
            m_aMax[c] = m_aMin[c] = v;
            m_aSum[c] = 0.0;
        }
        m_aMax[c] = std::max(m_aMax[c], v);
        m_aMin[c] = std::min(m_aMin[c], v);
        m_aSum[c] += v;
    }
    ++m_nSamples;
}

QByteArray CSimInstrument::FormatField(int channel, double value) const
{
    // Restricted mode always reports Celsius, whatever unit is stored; 21.5 °C prints as 70.7 in
    // Fahrenheit.
    const bool bFahrenheit = m_nTempUnit == 1 && !m_bRestricted;
    switch (channel) {
    case ChTemperature:
    case ChDewPoint:
        return QByteArray::number(bFahrenheit ? value * 9.0 / 5.0 + 32.0 : value, 'f', 1);
    case ChRelHumidity:
    case ChAbsHumidity:
    case ChMixingRatio:
    case ChPressure:
        return QByteArray::number(value, 'f', 1);
    case ChSpeed:
        return QByteArray::number(value, 'f', 2);
    case ChSpeedFt:
        return QByteArray::number(value, 'f', 0);
    }
    return QByteArray();
}

// Each call is one sample: Step runs first, so m_nSamples is at least 1 when print type 3 divides
// the sum.
QByteArray CSimInstrument::Reading()
{
    Step();
    QByteArray line;
    for (int c = 0; c < CHANNEL_COUNT; ++c) {
        QByteArray field;
        if (!m_aForced[c].isEmpty()) {
            field = m_aForced[c].toLatin1();
        } else if (ChannelPresent(c)) {
            // Print type 0 gives the live value, 1 the maximum, 2 the minimum and 3 the mean since
            // the last reset.
            double v = CurrentValue(c);
            if (m_nPrintType == 1)
                v = m_aMax[c];
            else if (m_nPrintType == 2)
                v = m_aMin[c];
            else if (m_nPrintType == 3)
                v = m_aSum[c] / m_nSamples;
            field = FormatField(c, v);
        }
        // Every channel keeps its '$' even when empty, so positions never shift; a default reading
        // looks like 21.5&$45.0$8.5$7.2$9.1&$1013.2$0.40$79$.
        line += field;
        // The firmware pads its output buffer with '&' after the temperature and the dew point.
        if (c == ChTemperature || c == ChDewPoint)
            line += '&';
        line += '$';
    }
    return line;
}

CSimInstrument::SAnswer CSimInstrument::Answer(const QByteArray& body,
                                               const std::function<bool(int)>& isAddressFree)
{
    // Matching order matters: refused prefixes first, then exact bodies, then two-letter codes
    // with arguments; anything unmatched gets "?".
    SAnswer answer;
    const QByteArray ok = "OK";
    const QByteArray code = body.left(2);
    const QByteArray arg = body.mid(2);
    // An empty entry is skipped, since every body would start with it.
    for (const QString& refused : m_aRefused) {
        if (!refused.isEmpty() && body.startsWith(refused.toLatin1())) {
            answer.strLine = "?";
            return answer;
        }
    }
    // Identity and register replies carry m_cLead before the value, while OK, readings, S0, R2,
    // RA, RC and the FA clock come without it.
    auto lead = [this](const QByteArray& text) { return QByteArray(1, m_cLead) + text; };
    auto wrongStatus = [&answer]() {
        answer.strLine = "#";
        return answer;
    };
    int value = 0;

    if (body == "P0") {
        answer.strLine = ok;
    } else if (body == "G0") {
        answer.strLine = lead(m_strModel);
    } else if (body == "G1") {
        answer.strLine = lead(m_strSerialNum);
    } else if (body == "G2") {
        answer.strLine = lead(m_strUserCode);
    } else if (body == "G8") {
        answer.strLine = lead(m_bRestricted ? "1" : "0");
    } else if (code == "T2") {
        // Truncated to 32 bytes, the same limit SetProperty applies to the user key.
        m_strUserCode = arg.left(32);
        answer.strLine = ok;
    } else if (body == "S2") {
        answer.strLine = Reading();
    } else if (body == "S0") {
        // Degree sign in the instrument's own code page, then the unit letter.
        answer.strLine = QByteArray("\xF8") + ((m_nTempUnit == 1 && !m_bRestricted) ? 'F' : 'C');
    } else if (body == "FA") {
        // Current host time plus the offset set by the clock key or by DA.
        answer.strLine = DateDigits(QDateTime::currentDateTime().addSecs(m_nClockOffsetSecs));
    } else if (body == "FC") {
        answer.strLine = lead(m_strCalDigits);
    } else if (code == "DA") {
        // DA takes six two-digit hex fields: year since 2000, month, day, hour, minute, second;
        // DA19030E091E00 sets 2025-03-14 09:30:00. A short argument fails inside the loop, an
        // over-long one at the size check.
        int v[6];
        for (int i = 0; i < 6; ++i) {
            if (!ParseStrictHex(arg.mid(2 * i, 2), 2, &v[i]))
                return wrongStatus();
        }
        if (arg.size() != 12)
            return wrongStatus();
        const QDate date(2000 + v[0], v[1], v[2]);
        const QTime time(v[3], v[4], v[5]);
        if (!date.isValid() || !time.isValid())
            return wrongStatus();
        // Only the offset is kept, so the clock runs on from the time written.
        m_nClockOffsetSecs = QDateTime::currentDateTime().secsTo(QDateTime(date, time));
        answer.strLine = ok;
    } else if (body == "R2") {
        answer.strLine = QByteArray::number(m_nPrintType) + '&';
    } else if (body == "RA") {
        answer.strLine = QByteArray::number(m_nPrintInterval) + '&';
    } else if (body == "RC") {
        // Restricted mode reports Celsius (0) even when the stored unit is Fahrenheit.
        answer.strLine = QByteArray::number(m_bRestricted ? 0 : m_nTempUnit) + '&';
    } else if (body == "RR") {
        answer.strLine = lead(WordToHex(m_wAlertStatus).toLatin1());
    } else if (body == "R1") {
        answer.strLine = lead(ByteToHex(m_nAddress).toLatin1());
    } else if (body.size() == 2 && body[0] == 'R' && RegisterIndex(body[1]) >= 0) {
        answer.strLine = lead(WordToHex(m_aRegisters[RegisterIndex(body[1])]).toLatin1());
    } else if (code == "W2") {
        if (!ParseStrictHex(arg, 2, &value) || value > 3)
            return wrongStatus();
        m_nPrintType = value;
        // A new print type starts fresh statistics, so max, min or mean cover only samples taken
        // under it.
        ResetStatistics();
        answer.strLine = ok;
    } else if (code == "WA") {
        if (!ParseStrictHex(arg, 2, &value) || value > 12)
            return wrongStatus();
        m_nPrintInterval = value;
        answer.strLine = ok;
    } else if (code == "WC") {
        // In restricted mode only Celsius may be written.
        if (!ParseStrictHex(arg, 2, &value) || value > 1 || (m_bRestricted && value != 0))
            return wrongStatus();
        m_nTempUnit = value;
        answer.strLine = ok;
    } else if (code == "WR") {
        if (!ParseStrictHex(arg, 4, &value))
            return wrongStatus();
        m_wAlertStatus = quint16(value);
        answer.strLine = ok;
    } else if (code == "W1") {
        if (!ParseStrictHex(arg, 2, &value))
            return wrongStatus();
        // Writing the current address back always succeeds; any other address must be free
        // according to the bus.
        if (value != m_nAddress && !isAddressFree(value))
            return wrongStatus();
        m_nAddress = value;
        answer.strLine = ok;
    } else if (body.size() >= 2 && body[0] == 'W' && RegisterIndex(body[1]) >= 0) {
        if (!ParseStrictHex(body.mid(2), 4, &value))
            return wrongStatus();
        m_aRegisters[RegisterIndex(body[1])] = quint16(value);
        answer.strLine = ok;
    } else if (body == "K1") {
        ResetStatistics();
        answer.strLine = ok;
    } else {
        answer.strLine = "?";
    }
    return answer;
}

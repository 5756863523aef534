#include "base/codec.h"

#include <cstdlib>
#include <limits>

QString ByteToHex(int value)
{
    return QStringLiteral("%1").arg(value & 0xFF, 2, 16, QLatin1Char('0')).toUpper();
}

static int hexDigitValue(QChar c)
{
    const int code = c.unicode();
    if (code >= '0' && code <= '9')
        return code - '0';
    return code - 55;
}

int HexToByte(const QString& text)
{
    QString t = text.left(2);
    while (t.size() < 2)
        t.prepend(QLatin1Char('0'));
    const int high = hexDigitValue(t.at(0));
    const int low = hexDigitValue(t.at(1));
    // The remainder of a negative value is negative in C++; the firmware's rule works on
    // unsigned bytes, so bring both steps back into range.
    int lowMod = low % 16;
    if (lowMod < 0)
        lowMod += 16;
    int result = (high * 16 + lowMod) % 256;
    if (result < 0)
        result += 256;
    return result;
}

QString WordToHex(int value)
{
    return ByteToHex((value >> 8) & 0xFF) + ByteToHex(value & 0xFF);
}

int HexToWord(const QString& text, bool bSigned, bool* pNegative)
{
    const int high = HexToByte(text.left(2));
    const int low = HexToByte(text.size() > 2 ? text.mid(2, 2) : QString());
    const int raw = high * 256 + low;
    if (bSigned && (high & 0x80)) {
        if (pNegative)
            *pNegative = true;
        return 65536 - raw;
    }
    return raw;
}

QString ComposeSetDateParam(int year, int month, int day, int hour, int minute, int second)
{
    const QString datePart = ByteToHex(year + 48) + ByteToHex(month) + ByteToHex(day);
    const QString timePart = ByteToHex(hour) + ByteToHex(minute) + ByteToHex(second);
    return datePart + timePart;
}

QString EncodeDateTime(const QDateTime& dt)
{
    const QDate d = dt.date();
    const QTime t = dt.time();
    return ComposeSetDateParam(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second());
}

QString DateTimeDigitsToText(const QString& digits)
{
    int v[6];
    for (int i = 0; i < 6; ++i)
        v[i] = HexToByte(digits.size() > 2 * i ? digits.mid(2 * i, 2) : QString());
    return QString::asprintf("20%.2d/%.2d/%.2d %.2d:%.2d:%.2d", v[0], v[1], v[2], v[3], v[4], v[5]);
}

int LeadingInt(const QString& text)
{
    const QByteArray bytes = text.toLatin1();
    const long value = std::strtol(bytes.constData(), nullptr, 10);
    if (value > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (value < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return int(value);
}

double LeadingDouble(const QString& text)
{
    // strtod would also take "inf", "nan" and hex floats; readings never use them, and
    // letting "nan" through would poison every comparison and scale downstream.
    const QByteArray bytes = text.toLatin1();
    int i = 0;
    while (i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\n' ||
                                bytes[i] == '\r' || bytes[i] == '\v' || bytes[i] == '\f'))
        ++i;
    int j = i;
    if (j < bytes.size() && (bytes[j] == '+' || bytes[j] == '-'))
        ++j;
    const int digitsStart = j;
    while (j < bytes.size() && bytes[j] >= '0' && bytes[j] <= '9')
        ++j;
    if (j < bytes.size() && bytes[j] == '.') {
        ++j;
        while (j < bytes.size() && bytes[j] >= '0' && bytes[j] <= '9')
            ++j;
    }
    const QByteArray number = bytes.mid(i, j - i);
    if (j == digitsStart || number == "." || number == "+." || number == "-.")
        return 0.0;
    return std::strtod(number.constData(), nullptr);
}

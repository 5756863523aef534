#include "base/codec.h"

#include <charconv>
#include <limits>
#include <system_error>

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

namespace {
bool IsCBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Where the number after the blanks and the sign starts, and whether it is negative.
int SkipBlanksAndSign(const QByteArray& bytes, bool* pNegative)
{
    int i = 0;
    while (i < bytes.size() && IsCBlank(bytes[i]))
        ++i;
    *pNegative = false;
    if (i < bytes.size() && (bytes[i] == '+' || bytes[i] == '-')) {
        *pNegative = bytes[i] == '-';
        ++i;
    }
    return i;
}
} // namespace

// Both readers work on the bytes with std::from_chars: strtol and strtod follow the C
// locale of the process, which Qt sets from the desktop, and under a comma-decimal locale
// strtod stops at the point of "25.3".
int LeadingInt(const QString& text)
{
    const QByteArray bytes = text.toLatin1();
    bool negative = false;
    const int start = SkipBlanksAndSign(bytes, &negative);
    int end = start;
    while (end < bytes.size() && bytes[end] >= '0' && bytes[end] <= '9')
        ++end;
    if (end == start)
        return 0;
    long long magnitude = 0;
    const auto result =
        std::from_chars(bytes.constData() + start, bytes.constData() + end, magnitude);
    const long long limit = negative ? -static_cast<long long>(std::numeric_limits<int>::min())
                                     : std::numeric_limits<int>::max();
    if (result.ec == std::errc::result_out_of_range || magnitude > limit)
        magnitude = limit;
    return int(negative ? -magnitude : magnitude);
}

double LeadingDouble(const QString& text)
{
    // Only digits with one point: strtod would also take "inf", "nan", exponents and hex
    // floats; readings never use them, and letting "nan" through would poison every
    // comparison and scale downstream.
    const QByteArray bytes = text.toLatin1();
    bool negative = false;
    const int start = SkipBlanksAndSign(bytes, &negative);
    int end = start;
    int digits = 0;
    while (end < bytes.size() && bytes[end] >= '0' && bytes[end] <= '9')
        ++end, ++digits;
    if (end < bytes.size() && bytes[end] == '.') {
        ++end;
        while (end < bytes.size() && bytes[end] >= '0' && bytes[end] <= '9')
            ++end, ++digits;
    }
    if (digits == 0)
        return 0.0;
    double magnitude = 0.0;
    const auto result = std::from_chars(bytes.constData() + start, bytes.constData() + end,
                                        magnitude, std::chars_format::fixed);
    if (result.ec == std::errc::result_out_of_range)
        magnitude = std::numeric_limits<double>::max();
    return negative ? -magnitude : magnitude;
}

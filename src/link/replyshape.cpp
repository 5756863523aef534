/*
 * Checks, for each command kind, that an answer line has the syntax its answer needs, without
 * extracting any value. Small byte-level predicates do the work: hex digits at a fixed position, a
 * signed integer, a decimal, the eight-field reading and the absence of control bytes.
 * HasReplyShape picks one of them by kind.
 */
#include "link/replyshape.h"

#include "link/command.h"

#include <QList>

namespace {
bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool HexDigitsAt(const QByteArray& line, qsizetype from, qsizetype count)
{
    // A line that is too short fails at once, so the loop stays within the line.
    if (line.size() < from + count)
        return false;
    for (qsizetype i = from; i < from + count; ++i) {
        const char c = line.at(i);
        if (!IsDigit(c) && !(c >= 'A' && c <= 'F') && !(c >= 'a' && c <= 'f'))
            return false;
    }
    return true;
}

bool IsInteger(const QByteArray& text)
{
    qsizetype i = text.startsWith('-') || text.startsWith('+') ? 1 : 0;
    // A sign with nothing after it, or an empty text, is no integer.
    if (i >= text.size())
        return false;
    for (; i < text.size(); ++i)
        if (!IsDigit(text.at(i)))
            return false;
    return true;
}

// "21.5", "-3", ".5", "1013.": a decimal number without exponent.
bool IsDecimal(const QByteArray& text)
{
    qsizetype i = text.startsWith('-') || text.startsWith('+') ? 1 : 0;
    int digits = 0;
    int points = 0;
    // A second point makes ++points 2, so the branch falls to the else and the text fails: "1.2.3"
    // is rejected, while "." fails only for having no digit.
    for (; i < text.size(); ++i) {
        if (IsDigit(text.at(i)))
            ++digits;
        else if (text.at(i) == '.' && ++points == 1)
            continue;
        else
            return false;
    }
    return digits > 0;
}

// A field of a reading: empty (channel absent), a number, a status text the instruments send
// instead of a value, or a run of dashes.
bool IsReadingField(const QByteArray& field)
{
    const QByteArray text = field.trimmed();
    if (text.isEmpty() || IsDecimal(text) || text == "_err" || text == "_ofl" || text == "_und")
        return true;
    // Besides the texts above, a field of dashes with spaces between them, such as "- -", is
    // accepted.
    for (char c : text)
        if (c != '-' && c != ' ')
            return false;
    return true;
}

bool IsReading(QByteArray line)
{
    line.replace('&', QByteArray());
    const QList<QByteArray> parts = line.split('$');
    // Eight fields, each closed by its "$", and nothing after the last.
    if (parts.size() != 9 || !parts.at(8).trimmed().isEmpty())
        return false;
    for (int k = 0; k < 8; ++k)
        if (!IsReadingField(parts.at(k)))
            return false;
    return true;
}

bool HasNoControlBytes(const QByteArray& line)
{
    for (char c : line) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes from 0x80 up pass, so Latin-1 letters are allowed in the identity texts.
        if (byte < 0x20 || byte == 0x7F)
            return false;
    }
    return true;
}
} // namespace

bool HasReplyShape(int kind, const QByteArray& line)
{
    switch (kind) {
    case READ_CH:
        return IsReading(line);
    case GET_INSTR_MODEL:
    case GET_SERIAL_NUM:
    case GET_USER_CODE:
        return HasNoControlBytes(line);
    case GET_DATE:
        return HexDigitsAt(line, 0, 12);
    case GET_CAL_DATE:
        return HexDigitsAt(line, 1, 12);
    case GET_ALERT_LEVEL:
    case GET_ALERT_STATUS:
        return HexDigitsAt(line, 1, 4);
    case GET_PRINT_TYPE:
    case GET_PRINT_INTERV:
    case GET_TEMPERATURE_UM: {
        QByteArray text = line;
        text.replace('&', QByteArray());
        return IsInteger(text.trimmed());
    }
    case GET_MODE_JPN:
        // Any digit in second place passes here.
        return line.size() >= 2 && IsDigit(line.at(1));
    default:
        return true;
    }
}

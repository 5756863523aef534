/*
 * Turns one collected reply line into an SReply. The first byte settles the empty, refused and
 * wrong-status cases for every command. Otherwise the command kind picks how the text is read.
 * bGarbled is set when the line lacks the shape that kind expects, while the values are still
 * filled in from it. WithoutAmpersands and SplitReading do the cleaning and field splitting for
 * readings and numbers.
 */
#include "link/replydecoder.h"

#include "base/codec.h"
#include "link/command.h"

namespace {
bool IsHexDigits(const QString& text, int count)
{
    // A text that is too short fails before any character is looked at, so the loop never reads
    // past the end.
    if (text.size() < count)
        return false;
    for (int i = 0; i < count; ++i)
        if (!isxdigit(text.at(i).toLatin1()))
            return false;
    return true;
}

SReply Make(ReplyType type)
{
    SReply reply;
    reply.eType = type;
    return reply;
}
} // namespace

QByteArray WithoutAmpersands(QByteArray line)
{
    line.replace('&', QByteArray());
    return line.trimmed();
}

QStringList SplitReading(const QString& line)
{
    QStringList fields;
    qsizetype from = 0;
    // Each field ends at its '$'. The loop stops at READING_FIELD_COUNT fields, so any later '$'
    // and text are ignored, and the padding below fills what a short line left out.
    while (fields.size() < READING_FIELD_COUNT) {
        const qsizetype to = line.indexOf(QLatin1Char('$'), from);
        if (to < 0)
            break;
        fields.append(line.mid(from, to - from));
        from = to + 1;
    }
    while (fields.size() < READING_FIELD_COUNT)
        fields.append(QString());
    return fields;
}

SReply DecodeReply(int commandKind, const QByteArray& line)
{
    // Checked before the first byte is read, so at(0) below always has a byte to read.
    if (line.trimmed().isEmpty())
        return Make(ReplyType::Empty);
    if (line.at(0) == '?')
        return Make(ReplyType::Refused);
    if (line.at(0) == '#')
        return Make(ReplyType::WrongStatus);

    const QString text = QString::fromLatin1(line);
    SReply reply;
    switch (commandKind) {
    case PING:
        reply.eType = ReplyType::Found;
        break;
    case GET_INSTR_MODEL:
    case GET_SERIAL_NUM:
    case GET_USER_CODE:
        // A letter names the answer, the text follows it.
        reply.eType = ReplyType::Text;
        // The first character is dropped and the rest trimmed: a line "X ABC " gives "ABC".
        reply.strText = text.mid(1).trimmed();
        break;
    case READ_CH:
        reply.eType = ReplyType::Reading;
        reply.strText = QString::fromLatin1(WithoutAmpersands(line));
        // Example: "21.5$40$" gives two fields and six empty ones; it has only two '$', so
        // bGarbled is set.
        reply.aFields = SplitReading(reply.strText);
        reply.bGarbled = reply.strText.count(QLatin1Char('$')) < READING_FIELD_COUNT;
        break;
    case READ_CH_UM:
        // The unit follows the degree sign of code page 437.
        reply.eType = ReplyType::TempUnit;
        reply.nValue = line.contains("\xF8"
                                     "C")
                           ? TEMP_UNIT_CELSIUS
                           : (line.contains("\xF8"
                                            "F")
                                  ? TEMP_UNIT_FAHRENHEIT
                                  : TEMP_UNIT_UNKNOWN);
        // When neither pair is found the unit is unknown, and the reply is marked as a guess.
        reply.bGarbled = reply.nValue == TEMP_UNIT_UNKNOWN;
        break;
    case GET_DATE:
        // The clock comes without a leading letter.
        reply.eType = ReplyType::DateTime;
        // The twelve characters are taken from the start because nothing precedes them;
        // GET_CAL_DATE below skips one leading character instead.
        reply.strText = DateTimeDigitsToText(text.left(12));
        reply.bGarbled = !IsHexDigits(text, 12);
        break;
    case GET_CAL_DATE:
        reply.eType = ReplyType::DateTime;
        reply.strText = DateTimeDigitsToText(text.mid(1, 12));
        reply.bGarbled = !IsHexDigits(text.mid(1), 12);
        break;
    case GET_PRINT_TYPE:
    case GET_PRINT_INTERV:
    case GET_TEMPERATURE_UM: {
        reply.eType = ReplyType::Number;
        const QString number = QString::fromLatin1(WithoutAmpersands(line));
        // Example: "&+12&" becomes "+12", which starts with a sign and so is not garbled; the
        // value comes from LeadingInt.
        reply.nValue = LeadingInt(number);
        reply.bGarbled =
            number.isEmpty() || !(number.at(0).isDigit() || number.at(0) == QLatin1Char('-') ||
                                  number.at(0) == QLatin1Char('+'));
        break;
    }
    case GET_ALERT_LEVEL:
    case GET_ALERT_STATUS:
        reply.eType = ReplyType::Register;
        // The register is the four characters after the first; bGarbled is set when any of them is
        // not a hex digit or the line is shorter.
        reply.nValue = HexToWord(text.mid(1, 4), false);
        reply.bGarbled = !IsHexDigits(text.mid(1), 4);
        break;
    case GET_MODE_JPN:
        reply.eType = ReplyType::Flag;
        // Only a second character "1" gives 1. A "0", any other character, or a line of one
        // character gives 0, and the last two also mark the reply garbled.
        reply.nValue = text.mid(1, 1) == QLatin1String("1") ? 1 : 0;
        reply.bGarbled =
            text.size() < 2 || (text.at(1) != QLatin1Char('0') && text.at(1) != QLatin1Char('1'));
        break;
    default:
        // Kinds not listed carry nothing to read, so any other line counts as an acknowledgement.
        reply.eType = ReplyType::Ack;
        break;
    }
    return reply;
}

/*
 * Feeds reply lines, good, refused and broken, straight to DecodeReply with the command kind each
 * belongs to, and checks the type, text, value and garbled flag it returns. A second table checks
 * how a reading line is split into its eight fields.
 */
#include "base/codec.h"
#include "link/command.h"
#include "link/replydecoder.h"

#include <QtTest>

// Lets ReplyType be a QTest column and travel through QFETCH.
Q_DECLARE_METATYPE(ReplyType)

// Reply lines as instruments send them (and as broken lines arrive), decoded without a link.
class tst_ReplyDecoder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void decodesEveryKind_data();
    void decodesEveryKind();
    void readingFieldsCloseWithTheirSeparator_data();
    void readingFieldsCloseWithTheirSeparator();
};

void tst_ReplyDecoder::decodesEveryKind_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<ReplyType>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("garbled");

    using R = ReplyType;
    // Adds one row per call; text, value and garbled default to empty, zero and false, so good
    // answers list only what they carry.
    auto row = [](const char* name, int kind, const QByteArray& line, R type,
                  const QString& text = QString(), int value = 0, bool garbled = false) {
        QTest::newRow(name) << kind << line << type << text << value << garbled;
    };
    // Good answers, one per kind.
    row("PING", PING, "P", R::Found);
    // The leading M and the trailing blank are both dropped from the text.
    row("model", GET_INSTR_MODEL, "MKT7300.2 ", R::Text, "KT7300.2");
    row("serial number", GET_SERIAL_NUM, "S12345678", R::Text, "12345678");
    row("user code", GET_USER_CODE, "UBoiler room", R::Text, "Boiler room");
    row("user code empty", GET_USER_CODE, "U", R::Text, "");
    row("set user code", SET_USER_CODE, "OK", R::Ack);
    // The ampersand is dropped from the reading text, while every dollar separator, empty fields
    // included, is kept.
    row("reading", READ_CH, "12.3&$45.6$7.8$1013$0.5$$$$", R::Reading,
        "12.3$45.6$7.8$1013$0.5$$$$");
    row("unit Celsius", READ_CH_UM,
        "U\xF8"
        "C",
        R::TempUnit, "", TEMP_UNIT_CELSIUS);
    row("unit Fahrenheit", READ_CH_UM,
        "U\xF8"
        "F",
        R::TempUnit, "", TEMP_UNIT_FAHRENHEIT);
    row("clock", GET_DATE, "1307160E1E05", R::DateTime, "2019/07/22 14:30:05");
    row("set clock", SET_DATE, "OK", R::Ack);
    row("print type", GET_PRINT_TYPE, "3", R::Number, "", 3);
    row("set print type", SET_PRINT_TYPE, "OK", R::Ack);
    // A trailing ampersand is ignored when the number is read, giving 15.
    row("print interval with ampersand", GET_PRINT_INTERV, "15&", R::Number, "", 15);
    row("set print interval", SET_PRINT_INTERV, "OK", R::Ack);
    row("temperature unit", GET_TEMPERATURE_UM, "1", R::Number, "", 1);
    row("set temperature unit", SET_TEMPERATURE_UM, "OK", R::Ack);
    // The digits after R are read as hexadecimal, so RFF9C gives 0xFF9C.
    row("alert level", GET_ALERT_LEVEL, "RFF9C", R::Register, "", 0xFF9C);
    row("set alert level", SET_ALERT_LEVEL, "OK", R::Ack);
    row("alert status", GET_ALERT_STATUS, "R8783", R::Register, "", 0x8783);
    row("set alert status", SET_ALERT_STATUS, "OK", R::Ack);
    row("calibration date", GET_CAL_DATE, "C1307160E1E05", R::DateTime, "2019/07/22 14:30:05");
    // An answer to GET_ADDR only acknowledges; its digits come back as neither text nor value.
    row("address", GET_ADDR, "A05", R::Ack);
    row("set address", SET_ADDR, "OK", R::Ack);
    row("reset max-min-avg", RESET_MAX_MIN_AVG, "OK", R::Ack);
    row("Japanese mode on", GET_MODE_JPN, "J1", R::Flag, "", 1);
    row("Japanese mode off", GET_MODE_JPN, "J0", R::Flag, "", 0);

    // Refusals, wrong status and empty lines, whatever the kind.
    row("refused reading", READ_CH, "?", R::Refused);
    // A line starting with ? is a refusal, with any text after it ignored.
    row("refused alert level with text", GET_ALERT_LEVEL, "?x", R::Refused);
    row("wrong status on reading", READ_CH, "#", R::WrongStatus);
    row("wrong status on user code", GET_USER_CODE, "#E", R::WrongStatus);
    row("empty", GET_INSTR_MODEL, "", R::Empty);
    // A line of blanks and tabs only counts as empty, like a zero-length one.
    row("blanks only", GET_INSTR_MODEL, "   \t", R::Empty);

    // Garbled lines: the values the link has always taken from them, flagged.
    row("reading cut short", READ_CH, "21.0$33.3$4.4", R::Reading, "21.0$33.3$4.4", 0, true);
    row("unit without degree sign", READ_CH_UM, "none", R::TempUnit, "", TEMP_UNIT_UNKNOWN, true);
    // Expected values come from HexToWord and DateTimeDigitsToText themselves, so these rows
    // follow those helpers on input they cannot read fully.
    row("register not hex", GET_ALERT_STATUS, "Rxyz1", R::Register, "",
        HexToWord(QStringLiteral("xyz1")), true);
    row("register too short", GET_ALERT_LEVEL, "R1", R::Register, "",
        HexToWord(QStringLiteral("1")), true);
    row("number not a number", GET_PRINT_TYPE, "=", R::Number, "", 0, true);
    row("mode neither 0 nor 1", GET_MODE_JPN, "J7", R::Flag, "", 0, true);
    row("clock too short", GET_DATE, "1307", R::DateTime,
        DateTimeDigitsToText(QStringLiteral("1307")), 0, true);
    // All 254 characters after M are kept and the line is not flagged.
    row("over-long model", GET_INSTR_MODEL, "M" + QByteArray(254, 'Z'), R::Text,
        QString(254, QLatin1Char('Z')));
    // Bytes are taken as Latin-1, so 0x01 and 0xFF come through as those characters.
    row("binary user code", GET_USER_CODE, QByteArray("U\x01\xFF", 3), R::Text,
        QString::fromLatin1("\x01\xFF"));
}

void tst_ReplyDecoder::decodesEveryKind()
{
    QFETCH(int, kind);
    QFETCH(QByteArray, line);
    QFETCH(ReplyType, type);
    QFETCH(QString, text);
    QFETCH(int, value);
    QFETCH(bool, garbled);
    // Every column is compared, so an unexpected garbled flag or leftover value fails a good row
    // too.
    const SReply reply = DecodeReply(kind, line);
    QCOMPARE(reply.eType, type);
    QCOMPARE(reply.strText, text);
    QCOMPARE(reply.nValue, value);
    QCOMPARE(reply.bGarbled, garbled);
}

// Each field ends at its dollar sign; in every row the list is eight long, padded with empty
// fields and cut after eight.
void tst_ReplyDecoder::readingFieldsCloseWithTheirSeparator_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QStringList>("fields");
    QTest::newRow("eight fields") << QByteArray("12.3$45.6$7.8$1013$0.5$1.2$3.4$OK$")
                                  << QStringList({"12.3", "45.6", "7.8", "1013", "0.5", "1.2",
                                                  "3.4", "OK"});
    QTest::newRow("status texts stay as sent")
        << QByteArray("_err$_ofl$_und$---- --$$$$$")
        << QStringList({"_err", "_ofl", "_und", "---- --", "", "", "", ""});
    // 21.0$33.3$4.4 gives 21.0 and 33.3, then six empty fields: 4.4 has no closing separator.
    QTest::newRow("tail after the last separator is no field")
        << QByteArray("21.0$33.3$4.4") << QStringList({"21.0", "33.3", "", "", "", "", "", ""});
    // Forty separators close forty empty fields, of which eight are kept.
    QTest::newRow("more than eight are cut")
        << QByteArray(QByteArray(40, '$')) << QStringList(8, QString());
}

void tst_ReplyDecoder::readingFieldsCloseWithTheirSeparator()
{
    QFETCH(QByteArray, line);
    QFETCH(QStringList, fields);
    QCOMPARE(DecodeReply(READ_CH, line).aFields, fields);
}

QTEST_GUILESS_MAIN(tst_ReplyDecoder)
#include "tst_replydecoder.moc"

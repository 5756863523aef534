/*
 * Checks the command layer of the link. CCommand::Create turns an address, a kind and up to two
 * text parameters into a frame with a fixed timeout. Free helpers convert between bytes, words,
 * date fields and hex text, and read leading numbers out of instrument text. Each _data function
 * feeds rows to the slot of the same name, which fetches one row at a time. The number-reading
 * rows run twice, the second time under a comma-decimal locale.
 */
#include "../support/commalocale.h"
#include "base/codec.h"
#include "link/command.h"

#include <QtTest>

class tst_Command : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void framesCarryLowAddressByteAndBody_data();
    void framesCarryLowAddressByteAndBody();
    void paramIsZeroForParameterlessKindsElseFirstArgument();
    void kindOutsideRangeBuildsNoCommand();
    void commandNamesCoverEveryKind();
    void hexByteDecoding_data();
    void hexByteDecoding();
    void wordEncodingAndSignedDecoding();
    void dateDigitsRoundTrip_data();
    void dateDigitsRoundTrip();
    void setDateParamComposition();
    void leadingNumbersReadLikeTheCLibrary_data();
    void leadingNumbersReadLikeTheCLibrary();
};

// Each frame is 'A', then the low byte of the address as two upper-case hex digits, then a body
// chosen by kind, then CR LF. For example, 26 gives 1A, 255 gives FF, and 256 keeps only its low
// byte, 00.
void tst_Command::framesCarryLowAddressByteAndBody_data()
{
    QTest::addColumn<int>("address");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("p1");
    QTest::addColumn<QString>("p2");
    QTest::addColumn<QByteArray>("frame");
    QTest::newRow("ping address 1") << 1 << int(PING) << ""
                                    << "" << QByteArray("A01ZP0\r\n");
    QTest::newRow("read address 26") << 26 << int(READ_CH) << ""
                                     << "" << QByteArray("A1AZS2\r\n");
    QTest::newRow("alert level H") << 5 << int(GET_ALERT_LEVEL) << "H"
                                   << "" << QByteArray("A05ZRH\r\n");
    QTest::newRow("alert level D at 3") << 3 << int(GET_ALERT_LEVEL) << "D"
                                        << "" << QByteArray("A03ZRD\r\n");
    QTest::newRow("address 255") << 255 << int(GET_DATE) << ""
                                 << "" << QByteArray("AFFZFA\r\n");
    QTest::newRow("address 256 wraps to 0") << 256 << int(PING) << ""
                                            << "" << QByteArray("A00ZP0\r\n");
    // The kind alone decides which parameters go in: the user-code row drops p2, the date row
    // drops p1, and the alert-level row joins p1 then p2.
    QTest::newRow("set user code takes p1") << 7 << int(SET_USER_CODE) << "Boiler"
                                            << "ignored" << QByteArray("A07ZT2Boiler\r\n");
    QTest::newRow("set date takes p2") << 2 << int(SET_DATE) << "x"
                                       << "1307160E1E05" << QByteArray("A02ZDA1307160E1E05\r\n");
    QTest::newRow("set alert level p1 then p2") << 2 << int(SET_ALERT_LEVEL) << "E"
                                                << "0320" << QByteArray("A02ZWE0320\r\n");
    QTest::newRow("set address") << 2 << int(SET_ADDR) << ""
                                 << "0C" << QByteArray("A02ZW10C\r\n");
    QTest::newRow("mode query") << 16 << int(GET_MODE_JPN) << ""
                                << "" << QByteArray("A10ZG8\r\n");
    // Parameters are copied as given, so an embedded CR LF ends up inside the frame, ahead of the
    // closing one.
    QTest::newRow("parameters unchecked") << 1 << int(SET_USER_CODE) << "a\r\nb"
                                          << "" << QByteArray("A01ZT2a\r\nb\r\n");
}

void tst_Command::framesCarryLowAddressByteAndBody()
{
    QFETCH(int, address);
    QFETCH(int, kind);
    QFETCH(QString, p1);
    QFETCH(QString, p2);
    QFETCH(QByteArray, frame);
    auto cmd = CCommand::Create(address, kind, p1, p2);
    QVERIFY(cmd);
    QCOMPARE(cmd->GetFrame(), frame);
    QCOMPARE(cmd->GetAddress(), address);
    QCOMPARE(cmd->GetKind(), kind);
    QCOMPARE(cmd->GetTimeout(), 4000);
}

void tst_Command::paramIsZeroForParameterlessKindsElseFirstArgument()
{
    // The three parameterless kinds report "0" even when both parameters are given. Other kinds
    // report the first parameter, so an empty first parameter gives an empty string, not "0".
    for (int kind : {int(PING), int(READ_CH), int(READ_CH_UM)})
        QCOMPARE(CCommand::Create(9, kind, "X", "Y")->GetParam(), QString("0"));
    QCOMPARE(CCommand::Create(3, GET_ALERT_LEVEL, "D")->GetParam(), QString("D"));
    QCOMPARE(CCommand::Create(3, SET_PRINT_TYPE, "", "02")->GetParam(), QString());
}

void tst_Command::kindOutsideRangeBuildsNoCommand()
{
    // Valid kinds run from 0 to 23. Kinds 24 and -1 return a null pointer, which the caller must
    // check, while 23 builds a command.
    QVERIFY(!CCommand::Create(1, 24));
    QVERIFY(!CCommand::Create(1, -1));
    QVERIFY(CCommand::Create(1, 23));
}

void tst_Command::commandNamesCoverEveryKind()
{
    QCOMPARE(GetCommandName(0), QString("PING"));
    QCOMPARE(GetCommandName(10), QString("SET_PRINT_TYPE"));
    QCOMPARE(GetCommandName(13), QString("GET_TEMPERATURE_UM"));
    QCOMPARE(GetCommandName(23), QString("GET_MODE_JPN"));
    // Any number outside 0..23 gets the text "-1" rather than a name.
    QCOMPARE(GetCommandName(24), QString("-1"));
    QCOMPARE(GetCommandName(-5), QString("-1"));
}

void tst_Command::hexByteDecoding_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");
    // A single digit is read as if a leading 0 were there, and only the first two characters
    // count, so 0A99 reads 10.
    QTest::newRow("one digit reads as 0x") << "7" << 7;
    QTest::newRow("upper case") << "1A" << 26;
    QTest::newRow("lower case") << "ff" << 255;
    QTest::newRow("only first two characters") << "0A99" << 10;
    QTest::newRow("empty") << "" << 0;
    // Characters outside the hex digits still give a value in 0..255, as the slot's range check
    // asserts for every row.
    QTest::newRow("non-hex stays in a byte") << "!~" << 167;
    QTest::newRow("G is 16, wraps") << "0G" << 0;
}

void tst_Command::hexByteDecoding()
{
    QFETCH(QString, text);
    QFETCH(int, value);
    const int got = HexToByte(text);
    QCOMPARE(got, value);
    QVERIFY(got >= 0 && got <= 255);
}

void tst_Command::wordEncodingAndSignedDecoding()
{
    QCOMPARE(ByteToHex(10), QString("0A"));
    // Only the low byte is written, so 0x1FF gives FF. Negative words come out in two's
    // complement: 65536 - 100 = 65436 = 0xFF9C.
    QCOMPARE(ByteToHex(0x1FF), QString("FF"));
    QCOMPARE(WordToHex(800), QString("0320"));
    QCOMPARE(WordToHex(-100), QString("FF9C"));

    bool negative = false;
    // Signed decoding returns the magnitude and raises the flag: 0xFFE0 = 65504 = 65536 - 32, so
    // the result is 32 with the flag set. Unsigned decoding returns 65504 as it is.
    QCOMPARE(HexToWord("FFE0", true, &negative), 32);
    QVERIFY(negative);
    negative = false;
    QCOMPARE(HexToWord("FFE0", false, &negative), 65504);
    QVERIFY(!negative);
    negative = true; // left alone when the value is positive
    QCOMPARE(HexToWord("0320", true, &negative), 800);
    QVERIFY(negative);
    // 0x8000 read as signed has magnitude 32768, and a null flag pointer is accepted.
    QCOMPARE(HexToWord("8000", true, nullptr), 32768);
    QCOMPARE(HexToWord("", false), 0);
    // The first two characters make the high byte and the rest the low byte, so "F" gives 15 * 256
    // = 3840 and an empty text gives 0.
    QCOMPARE(HexToWord("F", false), 15 * 256);
}

void tst_Command::dateDigitsRoundTrip_data()
{
    QTest::addColumn<QString>("digits");
    QTest::addColumn<QString>("text");
    // Each pair of hex digits is one field: year, month, day, hour, minute, second. For example,
    // 0E = 14 and 1E = 30, and the year byte is added to 2000, so 0x13 gives 19 past 2000.
    QTest::newRow("2019-07-22") << "1307160E1E05"
                                << "2019/07/22 14:30:05";
    QTest::newRow("2000-01-01") << "000101000000"
                                << "2000/01/01 00:00:00";
    // Pairs that are missing read as 00, so two digits fill in only the year.
    QTest::newRow("short text") << "13"
                                << "2019/00/00 00:00:00";
}

void tst_Command::dateDigitsRoundTrip()
{
    QFETCH(QString, digits);
    QFETCH(QString, text);
    QCOMPARE(DateTimeDigitsToText(digits), text);
}

void tst_Command::setDateParamComposition()
{
    // Each field goes out as one hex byte, in the order DateTimeDigitsToText reads them.
    // EncodeDateTime takes its fields from a QDateTime and gives the same text.
    QCOMPARE(ComposeSetDateParam(2019, 7, 22, 14, 30, 5), QString("1307160E1E05"));
    QCOMPARE(EncodeDateTime(QDateTime(QDate(2019, 7, 22), QTime(14, 30, 5))),
             QString("1307160E1E05"));
    // The year byte is (year + 48) mod 256.
    QCOMPARE(ComposeSetDateParam(2255, 12, 31, 23, 59, 59).left(2), QString("FF"));
}

void tst_Command::leadingNumbersReadLikeTheCLibrary_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("integer");
    QTest::addColumn<double>("number");
    // Reading stops at the first character that cannot continue a number: there is no nan, no
    // exponent, and no comma as a decimal point. Text that does not start with a number gives 0.
    QTest::newRow("value with suffix") << "23.7  C" << 23 << 23.7;
    QTest::newRow("negative") << "-4.2" << -4 << -4.2;
    QTest::newRow("leading blanks") << "  12" << 12 << 12.0;
    QTest::newRow("placeholder") << "---" << 0 << 0.0;
    QTest::newRow("status text") << "_err" << 0 << 0.0;
    QTest::newRow("empty") << "" << 0 << 0.0;
    QTest::newRow("nan is not a number here") << "nan" << 0 << 0.0;
    QTest::newRow("plus sign") << "+7.5" << 7 << 7.5;
    QTest::newRow("below one") << "0.45 m/s" << 0 << 0.45;
    QTest::newRow("comma is no decimal point") << "25,3" << 25 << 25.0;
    QTest::newRow("no exponent") << "1e3" << 1 << 1.0;
    // The integer saturates at the int limits, 2147483647 and -2147483648, while the double keeps
    // the full value.
    QTest::newRow("out of int range") << "2222222222" << 2147483647 << 2222222222.0;
    QTest::newRow("below int range") << "-99999999999" << -2147483647 - 1 << -99999999999.0;
}

void tst_Command::leadingNumbersReadLikeTheCLibrary()
{
    QFETCH(QString, text);
    QFETCH(int, integer);
    QFETCH(double, number);
    QCOMPARE(LeadingInt(text), integer);
    QCOMPARE(LeadingDouble(text), number);
    // The same under a comma-decimal desktop.
    CCommaDecimalLocale comma;
    QCOMPARE(LeadingInt(text), integer);
    QCOMPARE(LeadingDouble(text), number);
}

QTEST_GUILESS_MAIN(tst_Command)
#include "tst_command.moc"

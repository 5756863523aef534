#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

// Number and date encodings of the instrument protocol. Instruments speak two upper-case hex
// digits per byte, high nibble first; 16-bit values travel high byte first.

QString ByteToHex(int value);
// Reads the first two characters; a shorter text is read as if "0" stood in front of it.
// Characters other than '0'..'9' count as their code minus 55, as the instruments' firmware
// does, so 'A'..'F' and 'a'..'f' both mean 10..15.
int HexToByte(const QString& text);
QString WordToHex(int value);
// With bSigned and the top bit set the magnitude is returned and *pNegative set; otherwise
// the raw value is returned and *pNegative left alone.
int HexToWord(const QString& text, bool bSigned = false, bool* pNegative = nullptr);

// Instrument clock: six bytes year, month, day, hour, minute, second as twelve hex digits.
// The year byte is (calendar year + 48) mod 256, i.e. year - 2000 for 2000..2255.
QString EncodeDateTime(const QDateTime& dt);
// "20%.2d/%.2d/%.2d %.2d:%.2d:%.2d" from the first twelve hex digits of the text.
QString DateTimeDigitsToText(const QString& digits);
// SET_DATE parameter from a calendar date and time (date part, then time part).
QString ComposeSetDateParam(int year, int month, int day, int hour, int minute, int second);

// The leading decimal integer of a text as strtol reads it: blanks skipped, optional sign,
// digits up to the first other character, 0 when there are none; clamped to the int range.
// Like every number reader of the program it ignores the desktop's locale.
int LeadingInt(const QString& text);
// The leading decimal number (sign, digits, one point, digits) as strtod reads it in the C
// locale, whatever the desktop's decimal separator; 0 when none.
double LeadingDouble(const QString& text);

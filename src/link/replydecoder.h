#pragma once

#include "registry/channels.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// What one reply line says, decided from the kind of the command it answers and the line
// alone: no queue, no records, no time. The link decides what to do with it.
enum class ReplyType
{
    Empty,       // nothing but white space: the link treats it as no answer
    Refused,     // "?...": the instrument does not know the command
    WrongStatus, // "#...": the instrument cannot answer in its present state
    Found,       // PING answered
    Text,        // model, serial number, user code: strText
    Number,      // print type, print interval, temperature unit: nValue
    Reading,     // READ_CH: strText (the line as forwarded) and eight aFields
    TempUnit,    // READ_CH_UM: nValue
    Register,    // GET_ALERT_LEVEL, GET_ALERT_STATUS: the 16-bit register in nValue
    DateTime,    // GET_DATE, GET_CAL_DATE: strText "20yy/mm/dd hh:mm:ss"
    Flag,        // GET_MODE_JPN: nValue 0 or 1
    Ack,         // a setting written or an action done; the line carries nothing else
};

struct SReply
{
    ReplyType eType = ReplyType::Empty;
    QString strText;
    QStringList aFields;
    int nValue = 0;
    // The line is not what an instrument sends for this kind (no hex digits where the
    // register should be, a reading without its eight "$"). The values above are still what
    // the link has always read from such a line; the flag says they are a guess.
    bool bGarbled = false;
};

// `line` is the reply as collected: trimmed, without its line end.
SReply DecodeReply(int commandKind, const QByteArray& line);

// The "&" the instruments put in some answers carries no meaning: removed, then trimmed.
QByteArray WithoutAmpersands(QByteArray line);
// Every field is closed by its own "$": text after the last "$" is no field, so a cut-off
// line leaves the fields it did not finish empty. Always eight fields.
QStringList SplitReading(const QString& line);

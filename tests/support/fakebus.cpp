/*
 * Answers request frames on behalf of fake instruments kept by address, and renders sent frames as
 * short strings so tests can compare their order. Answer checks the frame's shape and looks up the
 * instrument. A silent instrument or a matching override then decides the reply; otherwise a fixed
 * line is picked by body. DescribeFrames drops the line end and the clock payload.
 */
#include "fakebus.h"

#include "base/codec.h"

QByteArray CFakeBus::Answer(const QByteArray& frame)
{
    // A frame needs 'A', two hex address digits, 'Z', a body and two trailing bytes. For example,
    // "A05ZG0\r\n" gives address 5 and body "G0".
    if (frame.size() < 6 || frame.at(0) != 'A' || frame.at(3) != 'Z')
        return QByteArray();
    const int address = HexToByte(QString::fromLatin1(frame.mid(1, 2)));
    if (!m_mapInstruments.contains(address))
        return QByteArray();
    const SFakeInstrument& instr = m_mapInstruments[address];
    if (instr.bSilent)
        return QByteArray();
    QByteArray body = frame.mid(4);
    body.chop(2);
    // QMap walks its keys in sorted order, so the first matching prefix in that order wins. A null
    // value means silence, while an empty non-null value still answers with a bare line end.
    for (auto it = instr.mapOverride.begin(); it != instr.mapOverride.end(); ++it)
        if (body.startsWith(it.key()))
            return it.value().isNull() ? QByteArray() : it.value() + "\r\n";
    QByteArray line;
    if (body == "P0")
        line = "P";
    else if (body == "G0")
        line = "M" + instr.strModel;
    else if (body == "G1")
        line = "S" + instr.strSerial;
    else if (body == "G2")
        line = "U" + instr.strUser;
    else if (body == "S2")
        line = instr.strReading;
    else if (body == "S0")
        line = "U" + instr.strUnit;
    else if (body == "FA")
        line = "1307160E1E05";
    else if (body == "R2")
        line = QByteArray::number(instr.nPrintType);
    else if (body == "RA" || body == "RC")
        line = "3&";
    else if (body == "RR")
        line = "R8783";
    else if (body == "FC")
        line = "C1307160E1E05";
    else if (body == "G8")
        line = "J0";
    else if (body.size() == 2 && body.at(0) == 'R')
        line = "RFF9C";
    else
        line = "OK";
    return line + "\r\n";
}

QStringList DescribeFrames(const QList<QByteArray>& frames)
{
    QStringList out;
    for (QByteArray frame : frames) {
        if (frame.endsWith("\r\n"))
            frame.chop(2);
        // SET_DATE carries the clock: only its kind matters to the order.
        if (frame.mid(4, 2) == "DA")
            frame.truncate(6);
        // For example, "A0CZS2\r\n" becomes "0C:S2".
        out.append(QString::fromLatin1(frame.mid(1, 2) + ':' + frame.mid(4)));
    }
    return out;
}

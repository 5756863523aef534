#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

// A handful of well-behaved instruments answering frames the way the wire protocol says,
// plus per-body overrides, for driving the link through the scripted port.
struct SFakeInstrument
{
    QByteArray strModel = "KT7300.1";
    QByteArray strSerial = "12345678";
    QByteArray strUser = "Boiler";
    int nPrintType = 0;
    QByteArray strUnit = "\xF8"
                         "C";
    QByteArray strReading = "12.3&$45.6$7.8$1013$0.5$$$$";
    bool bSilent = false;
    // Body prefix ("S2", "G8") -> answer line without its line end; replaces the normal one.
    QMap<QByteArray, QByteArray> mapOverride;
};

class CFakeBus
{
public:
    // The answer with its CR LF, or a null array for silence.
    QByteArray Answer(const QByteArray& frame);

    QMap<int, SFakeInstrument> m_mapInstruments;
};

// "05:G0", "0C:S2"...: address digits and body of each frame, line end dropped.
QStringList DescribeFrames(const QList<QByteArray>& frames);

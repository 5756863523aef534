/*
 * Builds and reads the messages of the remote link. Each builder formats its text, narrows it to
 * Latin-1 and appends the terminator. Each reader takes one message without its terminator and
 * picks fields by fixed offsets and by the "#", "$" and ":" separators, so both sides must agree
 * character for character. Window placement and the status-line timestamp live here too.
 */
#include "remote/remoteprotocol.h"

#include "base/codec.h"

#include <QDateTime>

namespace {
QByteArray Framed(const QString& body)
{
    // toLatin1 turns characters outside Latin-1 into "?".
    return body.toLatin1() + TERMINATOR;
}

int LeadingIntOf(const QByteArray& text)
{
    return LeadingInt(QString::fromLatin1(text));
}
} // namespace

QByteArray GetInstrListMsg(int clientId)
{
    return Framed(QString::asprintf("GET_INSTR_LIST#ID=%d", clientId));
}

QByteArray GetPlantFileNameMsg(int clientId)
{
    return Framed(QString::asprintf("GET_PLANT_FILE_NAME#ID=%d", clientId));
}

QByteArray GetInstrAlertsMsg(int clientId)
{
    return Framed(QString::asprintf("GET_INSTR_ALERTS#ID=%d", clientId));
}

QByteArray ReadChMsg(int clientId)
{
    return Framed(QString::asprintf("READ_CH#ID=%d", clientId));
}

QByteArray ClientChatMsg(int clientId, const QString& line)
{
    return Framed(QString::asprintf("CHAT_MSG#ID=%d:", clientId) + ChatLine(line));
}

QByteArray ClientConnCloseMsg()
{
    return QByteArrayLiteral("CLIENT_CONN_CLOSE&&");
}

QByteArray ConnOkMsg(int clientId)
{
    // %.2d pads to two digits: client 7 gives "CONN:OK:07&&", which ConnOkClientId reads back as 7
    // after skipping "CONN:OK:".
    return Framed(QString::asprintf("CONN:OK:%.2d", clientId));
}

QByteArray InstrListMsg(const QString& address, const QString& serial, const QString& userCode)
{
    return Framed(QStringLiteral("INSTR_LIST:%1#%2#%3").arg(address, serial, userCode));
}

QByteArray EndInstrListMsg()
{
    return QByteArrayLiteral("END_INSTR_LIST&&");
}

QByteArray PlantFileNameMsg(const QString& path)
{
    return Framed(QStringLiteral("PLANT_FILE_NAME:") + path);
}

QByteArray InstrAlerts1Msg(int address, const std::array<int, 6>& v)
{
    // Address 5 with levels 1 to 6 gives "INSTR_ALERTS_1:#ID=005#1$2$3$4$5$6&&"; ParseInstrAlerts
    // finds the address four characters after the first "#".
    return Framed(QString::asprintf("INSTR_ALERTS_1:#ID=%.3d#%d$%d$%d$%d$%d$%d", address, v[0],
                                    v[1], v[2], v[3], v[4], v[5]));
}

QByteArray InstrAlerts2Msg(int address, const std::array<int, 6>& v, std::uint16_t status)
{
    return Framed(QString::asprintf("INSTR_ALERTS_2:#ID=%.3d#%d$%d$%d$%d$%d$%d$%u", address, v[0],
                                    v[1], v[2], v[3], v[4], v[5], unsigned(status)));
}

QByteArray RdChMsg(int address, int tempUnit, const QByteArray& reading)
{
    QByteArray text = reading;
    // Removing every "&" leaves no terminator inside the reading; the later trim drops white space
    // that the removal exposed.
    text.replace('&', QByteArray());
    // Address 12, unit 1 and reading " 1$2$ " give "RD_CH#ID=0121#1$2$&&".
    return QString::asprintf("RD_CH#ID=%.3d%d#", address, tempUnit).toLatin1() + text.trimmed() +
           TERMINATOR;
}

QByteArray ServerChatMsg(const QString& line)
{
    return Framed(QStringLiteral("CHAT_MSG:") + ChatLine(line));
}

QByteArray ServerConnCloseMsg()
{
    return QByteArrayLiteral("SERVER_CONN_CLOSE&&");
}

QString ChatLine(const QString& line)
{
    // "&&" inside a line would end the message early on the other side.
    QString text = line.left(CHAT_LINE_MAX);
    // One pass turns "&&&" into "&&", so it repeats until no pair is left. The cut to
    // CHAT_LINE_MAX comes first, and collapsing only shortens the line.
    while (text.contains(QLatin1String("&&")))
        text.replace(QLatin1String("&&"), QLatin1String("&"));
    return text;
}

int RequestClientId(const QByteArray& text, const char* keyword)
{
    const QByteArray rest = text.mid(qstrlen(keyword));
    const int at = rest.indexOf("#ID=");
    if (at < 0)
        return -1;
    QByteArray id;
    if (qstrcmp(keyword, KW_CHAT_MSG) == 0) {
        const int colon = rest.indexOf(':', at + 4);
        // For "CHAT_MSG#ID=7:hi" the rest is "#ID=7:hi", and the ID runs from after "#ID=" up to
        // the colon: "7".
        id = rest.mid(at + 4, colon < 0 ? -1 : colon - at - 4);
    } else {
        id = rest.mid(at + 4, 2);
    }
    return LeadingIntOf(id);
}

QByteArray ClientChatLine(const QByteArray& text)
{
    const int at = text.indexOf("#ID=");
    // Without "#ID=" the search starts at 0, so the line is whatever follows the first colon
    // anywhere.
    const int colon = text.indexOf(':', at < 0 ? 0 : at);
    return colon < 0 ? QByteArray() : text.mid(colon + 1);
}

bool ParseInstrListEntry(const QByteArray& text, SInstrListEntry* pEntry)
{
    // 11 is the length of "INSTR_LIST:"; any "#" after the second one stays in the user code.
    const QByteArray rest = text.mid(11);
    const int first = rest.indexOf('#');
    const int second = first < 0 ? -1 : rest.indexOf('#', first + 1);
    if (second < 0)
        return false;
    pEntry->strAddress = QString::fromLatin1(rest.left(first));
    pEntry->strSerialNum = QString::fromLatin1(rest.mid(first + 1, second - first - 1));
    pEntry->strUserCode = QString::fromLatin1(rest.mid(second + 1));
    return true;
}

namespace {
// Positions of the first two "#"; false when either is missing.
bool TwoHashes(const QByteArray& text, int* pFirst, int* pSecond)
{
    *pFirst = text.indexOf('#');
    *pSecond = *pFirst < 0 ? -1 : text.indexOf('#', *pFirst + 1);
    return *pSecond >= 0;
}
} // namespace

bool ParseRdCh(const QByteArray& text, SRemoteReading* pReading)
{
    int first = 0;
    int second = 0;
    if (!TwoHashes(text, &first, &second))
        return false;
    pReading->nAddress = LeadingIntOf(text.mid(first + 4, 3));
    // qMin keeps the start at or before the second "#", so the length is never negative when the
    // address is shorter than three characters.
    const int unitStart = qMin(first + 7, second);
    pReading->nTempUnit = LeadingIntOf(text.mid(unitStart, second - unitStart));
    const QByteArray reading = text.mid(second + 1);
    pReading->aFields.clear();
    int from = 0;
    // Exactly eight fields come out: once a "$" is missing, every later field is empty, and text
    // after the last "$" is dropped; "1$2$" gives "1", "2" and six empty fields.
    for (int i = 0; i < 8; ++i) {
        const int dollar = from < 0 ? -1 : reading.indexOf('$', from);
        if (dollar < 0) {
            pReading->aFields << QString();
            from = -1;
            continue;
        }
        pReading->aFields << QString::fromLatin1(reading.mid(from, dollar - from));
        from = dollar + 1;
    }
    return true;
}

bool ParseInstrAlerts(const QByteArray& text, int count, SRemoteAlerts* pAlerts)
{
    int first = 0;
    int second = 0;
    if (!TwoHashes(text, &first, &second))
        return false;
    // Values beyond count are ignored; with fewer, nothing is written to *pAlerts.
    const QList<QByteArray> values = text.mid(second + 1).split('$');
    if (values.size() < count)
        return false;
    pAlerts->nAddress = LeadingIntOf(text.mid(first + 4, 3));
    pAlerts->aValues.clear();
    for (int i = 0; i < count; ++i)
        pAlerts->aValues << LeadingIntOf(values.at(i));
    return true;
}

int ConnOkClientId(const QByteArray& text)
{
    // 8 is the length of "CONN:OK:".
    return LeadingIntOf(text.mid(8));
}

QByteArray ServerChatLine(const QByteArray& text)
{
    // 9 is the length of "CHAT_MSG:".
    return text.mid(9);
}

QByteArray PlantFileNamePath(const QByteArray& text)
{
    return text.mid(qstrlen(KW_PLANT_FILE_NAME));
}

SClientPlacement ClientWindowPlacement(int i)
{
    SClientPlacement placement;
    if (i > 15) {
        placement.bMinimized = true;
        return placement;
    }
    const int run = i / 5;
    const int step = i % 5;
    // Runs of five: i = 0 to 4 start at (100, 0), i = 5 to 9 at (100, 100), then (200, 100) and
    // (300, 100); each step adds 50 to both, so i = 7 gives (200, 200).
    placement.nX = 100 * (run == 0 ? 1 : run) + 50 * step;
    placement.nY = (run == 0 ? 0 : 100) + 50 * step;
    return placement;
}

QString StatusTimeText()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
}

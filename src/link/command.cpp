/*
 * Turns a command kind into its display name and into the bytes sent on the bus. A frame is
 * FRAME_START, the address as ByteToHex text, FRAME_ADDRESS_END, then BuildBody's two-letter code
 * with any parameter text, then CR LF. Create rejects a kind outside 0..23 with nullptr. Otherwise
 * the private constructor builds the frame once and stores it.
 */
#include "link/command.h"

#include "base/codec.h"

namespace {
// Indexed by the CommandKind value, so the order must follow the enum. A new kind needs an entry
// here and a case in BuildBody.
const char* const kNames[COMMAND_KIND_COUNT] = {
    "PING",
    "GET_INSTR_MODEL",
    "GET_SERIAL_NUM",
    "GET_USER_CODE",
    "SET_USER_CODE",
    "READ_CH",
    "READ_CH_UM",
    "GET_DATE",
    "SET_DATE",
    "GET_PRINT_TYPE",
    "SET_PRINT_TYPE",
    "GET_PRINT_INTERV",
    "SET_PRINT_INTERV",
    "GET_TEMPERATURE_UM",
    "SET_TEMPERATURE_UM",
    "GET_ALERT_LEVEL",
    "SET_ALERT_LEVEL",
    "GET_ALERT_STATUS",
    "SET_ALERT_STATUS",
    "GET_CAL_DATE",
    "GET_ADDR",
    "SET_ADDR",
    "RESET_MAX_MIN_AVG",
    "GET_MODE_JPN",
};
} // namespace

bool IsValidCommandKind(int kind)
{
    return kind >= 0 && kind < COMMAND_KIND_COUNT;
}

QString GetCommandName(int kind)
{
    // Any out-of-range kind, such as 24 or -3, is named "-1" rather than given an empty name.
    if (!IsValidCommandKind(kind))
        return QStringLiteral("-1");
    return QString::fromLatin1(kNames[kind]);
}

QByteArray CCommand::BuildBody(int kind, const QString& p1, const QString& p2)
{
    // Parameters go on the wire as they are: the instruments define no escaping.
    const QByteArray a = p1.toLatin1();
    const QByteArray b = p2.toLatin1();
    QByteArray body;
    // The kind decides which parameter is used. SET_USER_CODE appends p1, and the other setters
    // append p2. The alert level kinds put p1 right after R or W, so SET_ALERT_LEVEL with p1 "3"
    // and p2 "50" gives "W350".
    switch (kind) {
    case PING:
        body = "P0";
        break;
    case GET_INSTR_MODEL:
        body = "G0";
        break;
    case GET_SERIAL_NUM:
        body = "G1";
        break;
    case GET_USER_CODE:
        body = "G2";
        break;
    case SET_USER_CODE:
        body = "T2" + a;
        break;
    case READ_CH:
        body = "S2";
        break;
    case READ_CH_UM:
        body = "S0";
        break;
    case GET_DATE:
        body = "FA";
        break;
    case SET_DATE:
        body = "DA" + b;
        break;
    case GET_PRINT_TYPE:
        body = "R2";
        break;
    case SET_PRINT_TYPE:
        body = "W2" + b;
        break;
    case GET_PRINT_INTERV:
        body = "RA";
        break;
    case SET_PRINT_INTERV:
        body = "WA" + b;
        break;
    case GET_TEMPERATURE_UM:
        body = "RC";
        break;
    case SET_TEMPERATURE_UM:
        body = "WC" + b;
        break;
    case GET_ALERT_LEVEL:
        body = "R" + a;
        break;
    case SET_ALERT_LEVEL:
        body = "W" + a + b;
        break;
    case GET_ALERT_STATUS:
        body = "RR";
        break;
    case SET_ALERT_STATUS:
        body = "WR" + b;
        break;
    case GET_CAL_DATE:
        body = "FC";
        break;
    case GET_ADDR:
        body = "R1";
        break;
    case SET_ADDR:
        body = "W1" + b;
        break;
    case RESET_MAX_MIN_AVG:
        body = "K1";
        break;
    case GET_MODE_JPN:
        body = "G8";
        break;
    default:
        // No CR LF is added here, so BuildFrame with such a kind returns the address header alone.
        return QByteArray();
    }
    return body + FRAME_END;
}

QByteArray CCommand::BuildFrame(int address, int kind, const QString& p1, const QString& p2)
{
    return FRAME_START + ByteToHex(address).toLatin1() + FRAME_ADDRESS_END +
           BuildBody(kind, p1, p2);
}

CCommand::CCommand(int address, int kind, const QString& p1, const QString& p2)
    : m_nAddress(address), m_nKind(kind), m_nTimeout(COMMAND_TIMEOUT_MS)
{
    m_strFrame = BuildFrame(address, kind, p1, p2);
    // PING and both channel reads always keep "0". Every other kind keeps p1, even setters whose
    // value went into the frame through p2.
    m_strParam = (kind == PING || kind == READ_CH || kind == READ_CH_UM) ? QStringLiteral("0") : p1;
}

CCommand::~CCommand() = default;

std::unique_ptr<CCommand> CCommand::Create(int address, int kind, const QString& p1,
                                           const QString& p2)
{
    if (!IsValidCommandKind(kind))
        return nullptr;
    return std::unique_ptr<CCommand>(new CCommand(address, kind, p1, p2));
}

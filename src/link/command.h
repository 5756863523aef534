#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

enum CommandKind : int
{
    PING = 0,
    GET_INSTR_MODEL = 1,
    GET_SERIAL_NUM = 2,
    GET_USER_CODE = 3,
    SET_USER_CODE = 4,
    READ_CH = 5,
    READ_CH_UM = 6,
    GET_DATE = 7,
    SET_DATE = 8,
    GET_PRINT_TYPE = 9,
    SET_PRINT_TYPE = 10,
    GET_PRINT_INTERV = 11,
    SET_PRINT_INTERV = 12,
    GET_TEMPERATURE_UM = 13,
    SET_TEMPERATURE_UM = 14,
    GET_ALERT_LEVEL = 15,
    SET_ALERT_LEVEL = 16,
    GET_ALERT_STATUS = 17,
    SET_ALERT_STATUS = 18,
    GET_CAL_DATE = 19,
    GET_ADDR = 20,
    SET_ADDR = 21,
    RESET_MAX_MIN_AVG = 22,
    GET_MODE_JPN = 23,
};

inline constexpr int COMMAND_KIND_COUNT = 24;
// Every command is given this long to answer; the link stretches it for slow lines.
inline constexpr int COMMAND_TIMEOUT_MS = 4000;

// "PING" .. "GET_MODE_JPN"; "-1" for anything else.
QString GetCommandName(int kind);
bool IsValidCommandKind(int kind);

// Frame header and terminator shared with the bus simulator.
inline constexpr char FRAME_START = 'A';
inline constexpr char FRAME_ADDRESS_END = 'Z';
inline constexpr const char* FRAME_END = "\r\n";

// One command waiting in the link's queue. The frame is built once, at construction, from
// the kind, the low byte of the address and the parameter texts, which are inserted as given.
class CCommand
{
public:
    // There is no frame for a kind outside 0..23, so none is built: Create() refuses it with
    // nullptr and the link reports the command as one it cannot create.
    static std::unique_ptr<CCommand> Create(int address, int kind, const QString& p1 = QString(),
                                            const QString& p2 = QString());
    virtual ~CCommand();

    int GetAddress() const { return m_nAddress; }
    int GetKind() const { return m_nKind; }
    QByteArray GetFrame() const { return m_strFrame; }
    QString GetParam() const { return m_strParam; }
    int GetTimeout() const { return m_nTimeout; }

    // The body of a frame (without address part, with its CR LF).
    static QByteArray BuildBody(int kind, const QString& p1, const QString& p2);
    static QByteArray BuildFrame(int address, int kind, const QString& p1, const QString& p2);

private:
    CCommand(int address, int kind, const QString& p1, const QString& p2);

    int m_nAddress;
    int m_nKind;
    QByteArray m_strFrame;
    QString m_strParam;
    int m_nTimeout;
};

#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

// The wire format between a Stratovue server and its clients. Messages are single-byte text
// closed by "&&", with no line ends and no length prefix. Peers of older versions read at most
// 64 bytes per read and do not reassemble, so a sender keeps to one message per write and
// every message within MAX_MESSAGE_BYTES; multi-message answers are paced.

inline constexpr int MAX_MESSAGE_BYTES = 64;
inline constexpr int CHAT_LINE_MAX = 40;
// Pause after each message of a multi-message answer; peers that do not buffer rely on it.
inline constexpr int PACE_MS = 500;
// A peer that sends this much without a terminator is not speaking the protocol.
inline constexpr int INPUT_LIMIT = 4096;
// Bytes waiting for a peer that does not read, beyond which the peer is dropped.
inline constexpr qint64 OUTPUT_LIMIT = 64 * 1024;
// A fragment that stays without terminator this long is taken as a whole text, as peers that
// do not frame their last message expect.
inline constexpr int FRAGMENT_TIMEOUT_MS = 1000;

inline constexpr const char* TERMINATOR = "&&";

// Keywords in dispatch order.
inline constexpr const char* KW_CLIENT_CONN_CLOSE = "CLIENT_CONN_CLOSE";
inline constexpr const char* KW_GET_INSTR_LIST = "GET_INSTR_LIST";
inline constexpr const char* KW_GET_PLANT_FILE_NAME = "GET_PLANT_FILE_NAME";
inline constexpr const char* KW_CHAT_MSG = "CHAT_MSG";
inline constexpr const char* KW_READ_CH = "READ_CH";
inline constexpr const char* KW_GET_INSTR_ALERTS = "GET_INSTR_ALERTS";
inline constexpr const char* KW_END_INSTR_LIST = "END_INSTR_LIST";
inline constexpr const char* KW_SERVER_CONN_CLOSE = "SERVER_CONN_CLOSE";
inline constexpr const char* KW_CONN_OK = "CONN:OK";
inline constexpr const char* KW_RD_CH = "RD_CH";
inline constexpr const char* KW_PLANT_FILE_NAME = "PLANT_FILE_NAME:";
inline constexpr const char* KW_INSTR_ALERTS_1 = "INSTR_ALERTS_1:";
inline constexpr const char* KW_INSTR_ALERTS_2 = "INSTR_ALERTS_2:";

// --- client to server ---
QByteArray GetInstrListMsg(int clientId);
QByteArray GetPlantFileNameMsg(int clientId);
QByteArray GetInstrAlertsMsg(int clientId);
QByteArray ReadChMsg(int clientId);
QByteArray ClientChatMsg(int clientId, const QString& line);
QByteArray ClientConnCloseMsg();

// --- server to client ---
QByteArray ConnOkMsg(int clientId);
QByteArray InstrListMsg(const QString& address, const QString& serial, const QString& userCode);
QByteArray EndInstrListMsg();
QByteArray PlantFileNameMsg(const QString& path);
// Slots D, E, F, G, H, I.
QByteArray InstrAlerts1Msg(int address, const std::array<int, 6>& levels);
// Slots L, M, N, O, P, Q, then the alert status word.
QByteArray InstrAlerts2Msg(int address, const std::array<int, 6>& levels, std::uint16_t status);
// The reading text has every "&" removed and is trimmed here.
QByteArray RdChMsg(int address, int tempUnit, const QByteArray& reading);
QByteArray ServerChatMsg(const QString& line);
QByteArray ServerConnCloseMsg();

// The chat line as it may travel: at most CHAT_LINE_MAX characters.
QString ChatLine(const QString& line);

// --- receiving ---

// The client ID a request names: the keyword's length dropped from the front of the text, then
// the two characters after "#ID=" (for the chat message everything up to the first ":").
// -1 when there is no "#ID=".
int RequestClientId(const QByteArray& text, const char* keyword);
// The chat line of a client's "CHAT_MSG#ID=n:line": the text after the first ":" that follows
// "#ID=".
QByteArray ClientChatLine(const QByteArray& text);

// "INSTR_LIST:address#serial#user" without its first 11 characters, split at "#".
struct SInstrListEntry
{
    QString strAddress;
    QString strSerialNum;
    QString strUserCode;
};
bool ParseInstrListEntry(const QByteArray& text, SInstrListEntry* pEntry);

// "RD_CH#ID=aaau#reading": address, unit code and the eight fields, each closed by "$" (a
// field without its closing "$" is empty).
struct SRemoteReading
{
    int nAddress = -1;
    int nTempUnit = -1;
    QStringList aFields; // always eight
};
bool ParseRdCh(const QByteArray& text, SRemoteReading* pReading);

// "INSTR_ALERTS_n:#ID=aaa#v$v$...": the address and `count` integers.
struct SRemoteAlerts
{
    int nAddress = -1;
    QList<int> aValues;
};
bool ParseInstrAlerts(const QByteArray& text, int count, SRemoteAlerts* pAlerts);

// The greeting's client ID: the number after the first eight characters.
int ConnOkClientId(const QByteArray& text);
// The text after the first nine characters of the server's "CHAT_MSG:line".
QByteArray ServerChatLine(const QByteArray& text);
// The server's path after "PLANT_FILE_NAME:".
QByteArray PlantFileNamePath(const QByteArray& text);

// Offsets of the i-th instrument window built from a remote list, from where it was created:
// diagonals 50 pixels apart, new diagonals at windows 5, 10 and 15; after the sixteenth the
// windows stay where they were created and are shown minimised.
struct SClientPlacement
{
    int nX = 0;
    int nY = 0;
    bool bMinimized = false;
};
SClientPlacement ClientWindowPlacement(int i);

// "%Y/%m/%d %H:%M:%S" of the local time: the start of every server status line.
QString StatusTimeText();

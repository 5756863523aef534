#pragma once

#include <QString>

// How Connect reaches the instruments ("CONN_MODE=" in "Connection.ini").
enum ConnMode : int
{
    CONN_UNSET = -1, // no "CONN_MODE=" line read yet
    CONN_DIRECT = 0, // the bus on a serial port
    CONN_CLIENT = 1, // a Stratovue server over TCP
    CONN_MODEM = 2,  // offered by the dialog, not built
};

// How the program reaches its instruments: direct COM, network client or modem.
class CConnConfig
{
public:
    CConnConfig() = default;
    virtual ~CConnConfig() = default;
    CConnConfig(const CConnConfig&) = default;
    CConnConfig& operator=(const CConnConfig&) = default;

    // Reads "Connection.ini". Absent keys leave their fields unchanged; a missing file
    // changes nothing and returns false.
    bool Read(const QString& path);
    // Whether Connect has what its mode needs: a COM port 1 to 8 and an offered baud rate, or
    // a server name and a TCP port. The hidden modem mode never has.
    bool IsComplete() const;
    // Writes all eight keys in their fixed order; false when the file cannot be written.
    // The file is replaced atomically so a failed write never leaves half a file behind.
    bool Write(const QString& path) const;

    ConnMode m_nConnMode = CONN_UNSET;
    int m_nComPort = -1;
    int m_nComBaudRate = -1;
    bool m_bServerMode = false;
    QString m_strIpAddress = QStringLiteral("-1");
    int m_nIpPort = -1;
    int m_nModemPort = -1;
    int m_nModemBaudRate = -1;
};

inline constexpr const char* CONNECTION_INI = "Connection.ini";
// The rates the instruments run at, in the order the setup dialog offers them.
inline constexpr int COM_BAUD_RATES[] = {9600, 4800, 2400, 1200, 300};
inline constexpr int COM_PORT_COUNT = 8;
inline constexpr int MAX_TCP_PORT = 65535;

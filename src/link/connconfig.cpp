/*
 * Loads and saves the connection settings as "KEY=value" lines and judges whether they are enough
 * to connect. Read matches each line against kKeys and fills the field for that key. Write emits
 * every key in the same order, so a written file reads back into the same fields. IsComplete
 * checks only the direct and client modes.
 */
#include "link/connconfig.h"

#include "base/codec.h"
#include "base/textfile.h"

#include <QSaveFile>

#include <algorithm>
#include <iterator>

namespace {
// Each key starts its line; the value is taken from the key's length on.
const char* const kKeys[] = {"CONN_MODE=",  "COM_PORT=", "COM_BAUDRATE=", "SERVER_MODE=",
                             "IP_ADDRESS=", "IP_PORT=",  "MODEM_PORT=",   "MODEM_BAUDRATE="};
// Room for the longest host name (253 characters) after its key; the writer never makes a
// longer line, so no value is ever read in two pieces.
constexpr int kLineLimit = 511;
// Write cuts the host name to this length. That keeps "IP_ADDRESS=" plus the name plus CR LF
// within kLineLimit.
constexpr int kHostNameLimit = 253;
} // namespace

bool CConnConfig::IsComplete() const
{
    switch (m_nConnMode) {
    case CONN_DIRECT:
        // A rate that is not offered, such as 19200, makes the settings incomplete even when the
        // port is valid.
        return m_nComPort >= 1 && m_nComPort <= COM_PORT_COUNT &&
               std::find(std::begin(COM_BAUD_RATES), std::end(COM_BAUD_RATES), m_nComBaudRate) !=
                   std::end(COM_BAUD_RATES);
    case CONN_CLIENT:
        // "-1" is the default host text, so a host that was never read counts as absent.
        return !m_strIpAddress.trimmed().isEmpty() && m_strIpAddress != QLatin1String("-1") &&
               m_nIpPort >= 1 && m_nIpPort <= MAX_TCP_PORT;
    default:
        return false;
    }
}

bool CConnConfig::Read(const QString& path)
{
    bool ok = false;
    // On failure nothing is assigned, so the fields keep their earlier values.
    const QList<QByteArray> lines = ReadSettingsLines(path, kLineLimit, &ok);
    if (!ok)
        return false;
    for (const QByteArray& line : lines) {
        const QString text = QString::fromLatin1(line);
        for (int k = 0; k < 8; ++k) {
            const QLatin1String key(kKeys[k]);
            if (!text.contains(key))
                continue;
            // The value is the text after the key's length, trimmed. For example, "COM_PORT= 3"
            // gives "3".
            const QString value = text.mid(key.size()).trimmed();
            switch (k) {
            case 0:
                // Any number is cast unchecked; a value other than 0 or 1 leaves IsComplete false.
                m_nConnMode = ConnMode(LeadingInt(value));
                break;
            case 1:
                m_nComPort = LeadingInt(value);
                break;
            case 2:
                m_nComBaudRate = LeadingInt(value);
                break;
            case 3:
                m_bServerMode = LeadingInt(value) != 0;
                break;
            case 4:
                m_strIpAddress = value;
                break;
            case 5:
                m_nIpPort = LeadingInt(value);
                break;
            case 6:
                m_nModemPort = LeadingInt(value);
                break;
            case 7:
                m_nModemBaudRate = LeadingInt(value);
                break;
            }
            // A line sets at most one field: the first key in kKeys order that it contains. A
            // later line with the same key overwrites an earlier one.
            break;
        }
    }
    return true;
}

bool CConnConfig::Write(const QString& path) const
{
    QByteArray out;
    auto line = [&out](const char* key, const QString& value) {
        out += key;
        out += value.toLatin1();
        out += "\r\n";
    };
    line(kKeys[0], QString::number(int(m_nConnMode)));
    line(kKeys[1], QString::number(m_nComPort));
    line(kKeys[2], QString::number(m_nComBaudRate));
    line(kKeys[3], QString::number(m_bServerMode ? 1 : 0));
    line(kKeys[4], m_strIpAddress.left(kHostNameLimit));
    line(kKeys[5], QString::number(m_nIpPort));
    line(kKeys[6], QString::number(m_nModemPort));
    line(kKeys[7], QString::number(m_nModemBaudRate));
    // QSaveFile writes to a temporary file and replaces the target only on commit. Write returns
    // false when commit fails.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(out);
    return file.commit();
}

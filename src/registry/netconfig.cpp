/*
 * Reads and writes NetConfig.ini in the program folder, one line per instrument in the form
 * NetLine builds. Read walks the file with ForEachLine, keeps each line whose address is valid and
 * not seen before, and records the others with a reason that DescribeIgnoredLines turns into text.
 * Written text passes through ToDisk, which stores each "\n" as CR LF, the form ForEachLine strips
 * again on reading. WriteLines replaces the file through QSaveFile, and RemoveAddress copies the
 * kept lines through NetTmp.txt and renames it over the file. CAddressList keeps the 256 address
 * texts and marks those in use.
 */
#include "registry/netconfig.h"

#include "base/codec.h"
#include "base/textfile.h"
#include "registry/instrstatus.h"

#include <QFile>
#include <QSaveFile>

#include <array>
#include <cstdio>

namespace {
// Calls fn(line, ended) for every line as a text-mode reader sees it (CR LF read as LF), the
// line end taken off; `ended` is false for a last line without a line end. Whole lines, however
// long: a line cut in two would read its tail as a line of its own.
template <typename Fn> void ForEachLine(const QByteArray& all, Fn fn)
{
    qsizetype from = 0;
    // Stopping at the end of the data means a file ending in "\n" gives no empty last line.
    // Example: "A\r\nB" gives ("A", true) and then ("B", false).
    while (from < all.size()) {
        qsizetype next = all.indexOf('\n', from);
        const bool ended = next >= 0;
        if (!ended)
            next = all.size();
        qsizetype end = next;
        // Only a CR right before the LF is dropped; a lone CR elsewhere stays in the line.
        if (ended && end > from && all.at(end - 1) == '\r')
            --end;
        fn(all.sliced(from, end - from), ended);
        from = next + 1;
    }
}

bool IsBlank(const QByteArray& line)
{
    // An empty line also counts as blank.
    for (char c : line)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\v' && c != '\f')
            return false;
    return true;
}

// The address of a line that starts "ADDR=" and one to three decimal digits, 0 to 255; -1
// with the reason otherwise.
int ParseLineAddress(const QByteArray& line, QString* pReason)
{
    if (!line.startsWith("ADDR=")) {
        *pReason = QStringLiteral("not an instrument line");
        return -1;
    }
    int value = 0;
    int digits = 0;
    // Every digit is counted but only the first three are added up, so "ADDR=0007" fails on the
    // count rather than reading as 7. Reading stops at the first non-digit, so "ADDR=12;..." gives
    // 12, while "ADDR=256" fails on the range and "ADDR=;" has no digits.
    for (qsizetype i = 5; i < line.size() && line.at(i) >= '0' && line.at(i) <= '9'; ++i) {
        if (++digits <= 3)
            value = value * 10 + (line.at(i) - '0');
    }
    if (digits == 0 || digits > 3 || value >= ADDRESS_COUNT) {
        *pReason = QStringLiteral("address not from 0 to 255");
        return -1;
    }
    return value;
}
} // namespace

QString NetLine(const QString& address, const QString& userCode, const QString& serial)
{
    // The one-pass arg substitutes all three texts at once, so a user code that contains "%2" is
    // not expanded again.
    return QStringLiteral("ADDR=%1;USER=%2;SERIAL=%3\n").arg(address, userCode, serial);
}

QString NetLine(const CInstrStatus& record)
{
    return NetLine(record.m_strAddress, record.m_strUserCode, record.m_strSerialNum);
}

int NetLineAddress(const QString& line)
{
    // No check that the line starts with "ADDR="; "ADDR=012;USER=..." yields the text "012".
    return LeadingInt(line.mid(5, 3));
}

bool ParseNetLine(const QString& line, QString* pUserCode, QString* pSerial)
{
    // Needs a three-character address so that ";USER=" sits at position 8. Example:
    // "ADDR=007;USER=ab;SERIAL=12\n" has serialAt 16, giving user "ab" (14 to 15) and serial "12".
    // The last ";SERIAL=" is the split point.
    const QString text = line.endsWith(QLatin1Char('\n')) ? line.chopped(1) : line;
    const qsizetype serialAt = text.lastIndexOf(QLatin1String(";SERIAL="));
    if (text.mid(8, 6) != QLatin1String(";USER=") || serialAt < 14)
        return false;
    *pUserCode = text.mid(14, serialAt - 14);
    *pSerial = text.mid(serialAt + 8);
    return true;
}

CNetConfig::CNetConfig(const QString& programFolder) : m_strFolder(programFolder)
{
    // The trailing '/' lets FilePath join folder and file name. An empty folder stays empty, so
    // the path is relative to the working directory.
    if (!m_strFolder.isEmpty() && !m_strFolder.endsWith(QLatin1Char('/')))
        m_strFolder += QLatin1Char('/');
}

QString CNetConfig::FilePath() const
{
    return m_strFolder + QLatin1String(NETCONFIG_INI);
}

bool CNetConfig::Exists() const
{
    return QFile::exists(FilePath());
}

QStringList CNetConfig::ReadLines(bool* pOk) const
{
    QStringList lines;
    QFile file(FilePath());
    if (!file.open(QIODevice::ReadOnly)) {
        if (pOk)
            *pOk = false;
        return lines;
    }
    if (pOk)
        *pOk = true;
    ForEachLine(file.readAll(), [&lines](const QByteArray& line, bool ended) {
        // Bytes are read as Latin-1. "\n" is added back only to lines that had one, so a last line
        // without a line end comes back without one.
        lines.append(QString::fromLatin1(line) + (ended ? QStringLiteral("\n") : QString()));
    });
    return lines;
}

SNetConfigContent CNetConfig::Read() const
{
    SNetConfigContent content;
    QFile file(FilePath());
    if (!file.open(QIODevice::ReadOnly))
        return content;
    // Set as soon as the file opens, so an empty file is found but has no lines.
    content.bFound = true;
    // Line numbers count from 1, which leaves 0 free to mean "not seen yet".
    std::array<int, ADDRESS_COUNT> firstLine{}; // line number of each address, 0 for none
    int number = 0;
    ForEachLine(file.readAll(), [&](const QByteArray& line, bool) {
        ++number;
        if (IsBlank(line))
            return;
        QString reason;
        const int address = ParseLineAddress(line, &reason);
        // The duplicate test runs only after a successful parse, so a bad line keeps its parse
        // reason.
        if (address >= 0 && firstLine[address] != 0)
            reason = QStringLiteral("address already on line %1").arg(firstLine[address]);
        if (reason.isEmpty()) {
            firstLine[address] = number;
            // The line end is no part of what the line says: a last line without one still
            // matches the line written for its instrument.
            content.aLines.append(QString::fromLatin1(line) + QLatin1Char('\n'));
            content.aAddresses.append(address);
            return;
        }
        // Only the first NETCONFIG_IGNORED_SHOWN ignored lines are kept, but nIgnored counts all
        // of them.
        if (content.aIgnored.size() < NETCONFIG_IGNORED_SHOWN)
            content.aIgnored.append({number, QString::fromLatin1(line), reason});
        ++content.nIgnored;
    });
    return content;
}

QString DescribeIgnoredLines(const SNetConfigContent& content)
{
    constexpr int kShownCharacters = 60;
    QStringList described;
    for (const SIgnoredNetLine& ignored : content.aIgnored) {
        QString line = ignored.strLine;
        // Long lines are cut to 60 characters plus "...". With 14 ignored lines this gives 10
        // described lines and then "... and 4 more".
        if (line.size() > kShownCharacters)
            line = line.left(kShownCharacters) + QLatin1String("...");
        described.append(QStringLiteral("line %1: %2 (%3)")
                             .arg(ignored.nLineNumber)
                             .arg(line, ignored.strReason));
    }
    if (content.nIgnored > content.aIgnored.size())
        described.append(
            QStringLiteral("... and %1 more").arg(content.nIgnored - content.aIgnored.size()));
    return described.join(QLatin1Char('\n'));
}

QByteArray CNetConfig::ToDisk(const QString& text)
{
    QByteArray bytes = text.toLatin1();
    // The same CR LF form that ForEachLine takes off when reading.
    bytes.replace("\n", "\r\n");
    return bytes;
}

bool CNetConfig::WriteLines(const QStringList& lines) const
{
    // QSaveFile writes to a temporary file and commit replaces NetConfig.ini only if every write
    // succeeded; otherwise the old file stays.
    QSaveFile file(FilePath());
    if (!file.open(QIODevice::WriteOnly))
        return false;
    for (const QString& line : lines)
        file.write(ToDisk(line));
    return file.commit();
}

bool CNetConfig::Rewrite(const CInstrList& list) const
{
    QStringList lines;
    // An empty list writes an empty file.
    for (int i = 0; i < list.GetSize(); ++i)
        lines.append(NetLine(list.GetAt(i)));
    return WriteLines(lines);
}

bool CNetConfig::Append(const CInstrStatus& record) const
{
    return AppendToFile(FilePath(), ToDisk(NetLine(record)));
}

bool CNetConfig::RemoveAddress(int address) const
{
    QFile source(FilePath());
    if (!source.open(QIODevice::ReadOnly))
        return false;
    const QString tmpPath = m_strFolder + QLatin1String(NETCONFIG_TMP);
    QFile tmp(tmpPath);
    // If the temporary file cannot be opened, NetConfig.ini stays untouched.
    if (!tmp.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    bool ok = true;
    ForEachLine(source.readAll(), [&](const QByteArray& line, bool ended) {
        // Only the first eight bytes go to NetLineAddress, which reads positions 5 to 7. A line
        // whose address value differs, blank lines included, is kept and rewritten with CR LF; a
        // last line without a line end stays without one.
        if (NetLineAddress(QString::fromLatin1(line.left(8))) != address)
            ok = ok && tmp.write(line + (ended ? "\r\n" : "")) >= 0;
    });
    source.close();
    ok = ok && tmp.flush();
    tmp.close();
    // Any write, flush or file error drops the copy and leaves NetConfig.ini as it was.
    if (!ok || tmp.error() != QFile::NoError) {
        QFile::remove(tmpPath);
        return false;
    }
    // rename(2) replaces the old file in one step: a reader sees the old or the new list.
    if (std::rename(QFile::encodeName(tmpPath).constData(),
                    QFile::encodeName(FilePath()).constData()) != 0) {
        QFile::remove(tmpPath);
        return false;
    }
    return true;
}

bool CNetConfig::Remove() const
{
    return QFile::remove(FilePath());
}

CAddressList::CAddressList()
{
    Rebuild();
}

void CAddressList::Rebuild()
{
    // Clears every in-use mark.
    m_aEntries.clear();
    for (int a = 0; a < ADDRESS_COUNT; ++a)
        m_aEntries.append(FormatAddress(a));
}

QString CAddressList::GetAt(int index) const
{
    if (index < 0 || index >= m_aEntries.size())
        return QString();
    return m_aEntries.at(index);
}

void CAddressList::MarkInUse(int address)
{
    // Addresses outside 0 to 255 are ignored.
    if (address >= 0 && address < m_aEntries.size())
        m_aEntries[address] = FormatAddress(address) + QLatin1String(IN_USE_MARK);
}

void CAddressList::MarkFree(int address)
{
    if (address >= 0 && address < m_aEntries.size())
        m_aEntries[address] = FormatAddress(address);
}

bool CAddressList::IsInUse(int address) const
{
    // A substring test on the entry text; for an address outside the list, GetAt returns an empty
    // text, so the answer is false.
    return GetAt(address).contains(QLatin1String("IN USE"));
}

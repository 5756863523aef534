#include "registry/netconfig.h"

#include "base/textfile.h"
#include "base/codec.h"
#include "registry/instrstatus.h"

#include <QFile>
#include <QSaveFile>

#include <cstdio>

QString NetLine(const QString& address, const QString& userCode, const QString& serial)
{
    return QStringLiteral("ADDR=%1;USER=%2;SERIAL=%3\n").arg(address, userCode, serial);
}

QString NetLine(const CInstrStatus& record)
{
    return NetLine(record.m_strAddress, record.m_strUserCode, record.m_strSerialNum);
}

int NetLineAddress(const QString& line)
{
    return LeadingInt(line.mid(5, 3));
}

CNetConfig::CNetConfig(const QString& programFolder) : m_strFolder(programFolder)
{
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
    QByteArray all = file.readAll();
    all.replace("\r\n", "\n");
    QByteArray piece;
    for (char c : all) {
        piece += c;
        if (c == '\n' || piece.size() >= NETCONFIG_LINE_LIMIT) {
            lines.append(QString::fromLatin1(piece));
            piece.clear();
        }
    }
    if (!piece.isEmpty())
        lines.append(QString::fromLatin1(piece));
    return lines;
}

QList<int> CNetConfig::ReadAddresses(bool* pOk) const
{
    QList<int> addresses;
    const QStringList lines = ReadLines(pOk);
    for (const QString& line : lines)
        addresses.append(NetLineAddress(line));
    return addresses;
}

QByteArray CNetConfig::ToDisk(const QString& text)
{
    QByteArray bytes = text.toLatin1();
    bytes.replace("\n", "\r\n");
    return bytes;
}

bool CNetConfig::WriteLines(const QStringList& lines) const
{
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
    if (!tmp.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    source.close();
    bool ok = true;
    const QStringList lines = ReadLines(&ok);
    for (const QString& line : lines)
        if (NetLineAddress(line) != address)
            ok = ok && tmp.write(ToDisk(line)) >= 0;
    ok = ok && tmp.flush();
    tmp.close();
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
    return GetAt(address).contains(QLatin1String("IN USE"));
}

#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class CInstrList;
class CInstrStatus;

inline constexpr const char* NETCONFIG_INI = "NetConfig.ini";
inline constexpr const char* NETCONFIG_TMP = "NetTmp.txt";
inline constexpr int ADDRESS_COUNT = 256;
// A file with more lines to ignore than this names the first ones and counts the rest.
inline constexpr int NETCONFIG_IGNORED_SHOWN = 10;

// "ADDR=%s;USER=%s;SERIAL=%s\n": how NetConfig.ini remembers one instrument. The line end is
// part of the text because the network check compares whole lines, line end included.
QString NetLine(const QString& address, const QString& userCode, const QString& serial);
QString NetLine(const CInstrStatus& record);

// The address of a stored line is the three characters after "ADDR=" (positions 5 to 7),
// read as a decimal number; the rest of the line is never parsed.
int NetLineAddress(const QString& line);
// The user code and serial number of a line written as NetLine writes it; false for any
// other line.
bool ParseNetLine(const QString& line, QString* pUserCode, QString* pSerial);

// A line of NetConfig.ini that the scan does not use, and why.
struct SIgnoredNetLine
{
    int nLineNumber = 0; // counted from 1
    QString strLine;     // without its line end
    QString strReason;
};

// What the scan takes from NetConfig.ini. Blank lines are skipped; a line that does not start
// with "ADDR=" and a decimal address from 0 to 255, or that repeats an address of an earlier
// line (the first line wins), is ignored.
struct SNetConfigContent
{
    bool bFound = false;             // the file could be read
    QStringList aLines;              // the lines in use, "\n" ends, in file order
    QList<int> aAddresses;           // their addresses, one per line
    QList<SIgnoredNetLine> aIgnored; // at most NETCONFIG_IGNORED_SHOWN of them
    int nIgnored = 0;                // all of them
};

// "line 3: ADDR=261;USER=x;SERIAL=1 (address outside 0-255)", one per ignored line.
QString DescribeIgnoredLines(const SNetConfigContent& content);

// NetConfig.ini in one program folder. Files are written through a temporary file and
// renamed into place, so an interrupted write never leaves half a file behind.
class CNetConfig
{
public:
    explicit CNetConfig(const QString& programFolder);

    QString FilePath() const;
    bool Exists() const;

    // Whole lines as a text-mode reader sees them: CR LF read as "\n", the "\n" kept.
    // *pOk is false when the file cannot be read.
    QStringList ReadLines(bool* pOk = nullptr) const;
    // The lines the scan uses and those it ignores.
    SNetConfigContent Read() const;

    // Replaces the file with one line per record, in list order; false when it cannot be
    // written.
    bool Rewrite(const CInstrList& list) const;
    // The given lines ("\n" ends) written as the file's whole content.
    bool WriteLines(const QStringList& lines) const;
    bool Append(const CInstrStatus& record) const;
    // Copies every line whose address differs from `address` through NetTmp.txt and puts the
    // copy in place of NetConfig.ini. Without a NetConfig.ini nothing happens (false).
    bool RemoveAddress(int address) const;
    bool Remove() const;

    // What a text-mode stream puts on disk for a "\n" text.
    static QByteArray ToDisk(const QString& text);

private:
    QString m_strFolder;
};

// The main window's 256 address texts "000" to "255"; the entry of an address in use reads
// "007 (IN USE)". Dialogs offer it and refuse entries in use.
class CAddressList
{
public:
    CAddressList();

    void Rebuild();
    int GetSize() const { return int(m_aEntries.size()); }
    QString GetAt(int index) const;
    QStringList Entries() const { return m_aEntries; }
    void MarkInUse(int address);
    void MarkFree(int address);
    bool IsInUse(int address) const;

private:
    QStringList m_aEntries;
};

inline constexpr const char* IN_USE_MARK = " (IN USE)";

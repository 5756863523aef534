/*
 * Tests the instrument list file of ADDR=nnn;USER=...;SERIAL=... lines. It covers scanning the
 * file into addresses, kept lines and reasons for ignored lines, and parsing and building single
 * lines. It also covers writing with CRLF line ends, removing every line of an address, and the
 * 256-entry address list. Each file test writes into a temporary directory, runs CNetConfig on
 * that directory and compares the result byte for byte.
 */
#include "registry/instrstatus.h"
#include "registry/netconfig.h"
#include "testfiles.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Only address, user code and serial are set; other fields keep their defaults.
CInstrStatus Record(const char* address, const char* user, const char* serial)
{
    CInstrStatus record;
    record.m_strAddress = QLatin1String(address);
    record.m_strUserCode = QLatin1String(user);
    record.m_strSerialNum = QLatin1String(serial);
    return record;
}
} // namespace

class tst_NetConfig : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void scanTakesEachAddressOnceAndNamesTheLinesItIgnores_data();
    void scanTakesEachAddressOnceAndNamesTheLinesItIgnores();
    void netLinesGiveBackTheirIdentity();
    void rewriteAndAppendWriteTextModeLines();
    void removalDropsEveryLineOfTheAddress();
    void removalOfTheOnlyInstrumentLeavesAnEmptyFile();
    void removalWithoutFileCreatesNothing();
    void addressListMarksAndFreesEntries();
};

void tst_NetConfig::scanTakesEachAddressOnceAndNamesTheLinesItIgnores_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QList<int>>("addresses");
    QTest::addColumn<QString>("ignored");
    // Over 300 characters, so scanning must not split a long line.
    const QByteArray longLine = "ADDR=001;USER=" + QByteArray(280, 'u') + ";SERIAL=1\r\n";
    QByteArray manyBad;
    // Twelve bad lines: ten are named in the description and two are only counted.
    for (int i = 0; i < 12; ++i)
        manyBad += "ADDR=300\r\n";
    QTest::newRow("two lines in file order")
        << QByteArray(
               "ADDR=005;USER=Boiler;SERIAL=12345678\r\nADDR=012;USER=Roof;SERIAL=87654321\r\n")
        << QList<int>{5, 12} << QString();
    QTest::newRow("LF line ends and no final line end")
        << QByteArray("ADDR=255;USER=a;SERIAL=b\nADDR=000;USER=c;SERIAL=d") << QList<int>{255, 0}
        << QString();
    QTest::newRow("blank lines are skipped, not address 0")
        << QByteArray("\r\n  \t\r\nADDR=005;USER=a;SERIAL=b\r\n\r\n") << QList<int>{5} << QString();
    // A huge run of blank lines gives no address and names no ignored line.
    QTest::newRow("sixteen MiB of empty lines")
        << QByteArray(16 << 20, '\n') << QList<int>{} << QString();
    // The scan accepts one digit, though ParseNetLine rejects such a line (see
    // netLinesGiveBackTheirIdentity).
    QTest::newRow("a one-digit address written by hand")
        << QByteArray("ADDR=7;USER=a;SERIAL=b\r\n") << QList<int>{7} << QString();
    // 261 must not wrap to 261 − 256 = 5, nor be cut to a shorter number.
    QTest::newRow("261 is no address, nor 5")
        << QByteArray("ADDR=261;USER=a;SERIAL=b\r\nADDR=006;USER=c;SERIAL=d\r\n") << QList<int>{6}
        << QStringLiteral("line 1: ADDR=261;USER=a;SERIAL=b (address not from 0 to 255)");
    // Four digits are rejected even though 0007 has the value 7.
    QTest::newRow("999 and four digits")
        << QByteArray("ADDR=999;USER=a;SERIAL=b\r\nADDR=0007;USER=c;SERIAL=d\r\n") << QList<int>{}
        << QStringLiteral("line 1: ADDR=999;USER=a;SERIAL=b (address not from 0 to 255)\n"
                          "line 2: ADDR=0007;USER=c;SERIAL=d (address not from 0 to 255)");
    QTest::newRow("a leading blank or no address")
        << QByteArray(" ADDR=007;USER=a;SERIAL=b\r\nADDR=;USER=x\r\nhello\r\n") << QList<int>{}
        << QStringLiteral("line 1:  ADDR=007;USER=a;SERIAL=b (not an instrument line)\n"
                          "line 2: ADDR=;USER=x (address not from 0 to 255)\n"
                          "line 3: hello (not an instrument line)");
    // The ignored duplicate names the line number of the line that won.
    QTest::newRow("a repeated address: the first line wins")
        << QByteArray("ADDR=005;USER=a;SERIAL=1\r\nADDR=006;USER=b;SERIAL=2\r\n"
                      "ADDR=005;USER=a;SERIAL=1\r\n")
        << QList<int>{5, 6}
        << QStringLiteral("line 3: ADDR=005;USER=a;SERIAL=1 (address already on line 1)");
    QTest::newRow("a line of 300 characters is one line") << longLine << QList<int>{1} << QString();
    QTest::newRow("many ignored lines: ten named, the rest counted")
        << manyBad << QList<int>{}
        << QStringList(10, QStringLiteral("(address not from 0 to 255)")).join('\n') +
               QStringLiteral("\n... and 2 more");
    QTest::newRow("empty file") << QByteArray() << QList<int>{} << QString();
}

void tst_NetConfig::scanTakesEachAddressOnceAndNamesTheLinesItIgnores()
{
    QFETCH(QByteArray, file);
    QFETCH(QList<int>, addresses);
    QFETCH(QString, ignored);
    QTemporaryDir dir;
    WriteFile(dir.filePath(QLatin1String(NETCONFIG_INI)), file);
    const SNetConfigContent content = CNetConfig(dir.path()).Read();
    // An empty file still counts as found.
    QVERIFY(content.bFound);
    QCOMPARE(content.aAddresses, addresses);
    // aLines runs parallel to aAddresses, one kept line per accepted address.
    QCOMPARE(content.aLines.size(), addresses.size());
    QString described = DescribeIgnoredLines(content);
    // Strips the "line N: ADDR=300 " prefixes so only the ten reasons and the count are compared.
    if (QTest::currentDataTag() == QLatin1String("many ignored lines: ten named, the rest counted"))
        described.replace(QRegularExpression(QStringLiteral("line \\d+: ADDR=300 ")), QString());
    QCOMPARE(described, ignored);
    // Whole lines, however long, each with its line end.
    for (const QString& line : content.aLines)
        QVERIFY(line.endsWith(QLatin1Char('\n')) && line.startsWith(QLatin1String("ADDR=")));
}

void tst_NetConfig::netLinesGiveBackTheirIdentity()
{
    QString user;
    QString serial;
    // The round trip keeps a ';' inside the user code.
    QVERIFY(ParseNetLine(NetLine(Record("012", "Roof;top", "8765")), &user, &serial));
    QCOMPARE(user, QStringLiteral("Roof;top"));
    QCOMPARE(serial, QStringLiteral("8765"));
    // ParseNetLine wants a three-digit address, so the one-digit line fails.
    QVERIFY(!ParseNetLine(QStringLiteral("ADDR=7;USER=a;SERIAL=b\n"), &user, &serial));
}

void tst_NetConfig::rewriteAndAppendWriteTextModeLines()
{
    QTemporaryDir dir;
    CNetConfig config(dir.path());
    QVERIFY(!config.Exists());
    CInstrList list;
    list.Add(Record("005", "Boiler", "12345678"));
    QVERIFY(config.Rewrite(list));
    QVERIFY(config.Append(Record("012", "Roof", "87654321")));
    // Rewrite and Append both write CRLF line ends.
    QCOMPARE(ReadFile(config.FilePath()),
             QByteArray(
                 "ADDR=005;USER=Boiler;SERIAL=12345678\r\nADDR=012;USER=Roof;SERIAL=87654321\r\n"));
    // ReadLines reads in text mode, so the CRLF comes back as "\n", which is the form NetLine
    // builds.
    QCOMPARE(config.ReadLines().at(1), QStringLiteral("ADDR=012;USER=Roof;SERIAL=87654321\n"));
    QCOMPARE(NetLine(Record("012", "Roof", "87654321")), config.ReadLines().at(1));
}

void tst_NetConfig::removalDropsEveryLineOfTheAddress()
{
    QTemporaryDir dir;
    CNetConfig config(dir.path());
    WriteFile(config.FilePath(), "ADDR=005;USER=a;SERIAL=1\r\nADDR=006;USER=b;SERIAL=2\r\n"
                                 "ADDR=005;USER=by hand;SERIAL=3\r\n");
    // Both address-5 lines go, including the hand-written one with a different user.
    QVERIFY(config.RemoveAddress(5));
    QCOMPARE(ReadFile(config.FilePath()), QByteArray("ADDR=006;USER=b;SERIAL=2\r\n"));
    // The temporary file used for the rewrite is not left behind.
    QVERIFY(!QFile::exists(dir.filePath(QLatin1String(NETCONFIG_TMP))));
}

void tst_NetConfig::removalOfTheOnlyInstrumentLeavesAnEmptyFile()
{
    QTemporaryDir dir;
    CNetConfig config(dir.path());
    WriteFile(config.FilePath(), "ADDR=005;USER=a;SERIAL=1\r\n");
    QVERIFY(config.RemoveAddress(5));
    // The file stays in place with no lines rather than being deleted.
    QVERIFY(config.Exists());
    QCOMPARE(ReadFile(config.FilePath()), QByteArray());
}

void tst_NetConfig::removalWithoutFileCreatesNothing()
{
    QTemporaryDir dir;
    CNetConfig config(dir.path());
    // With no file to edit, RemoveAddress returns false and neither the file nor the temporary
    // file is created.
    QVERIFY(!config.RemoveAddress(5));
    QVERIFY(!config.Exists());
    QVERIFY(!QFile::exists(dir.filePath(QLatin1String(NETCONFIG_TMP))));
}

void tst_NetConfig::addressListMarksAndFreesEntries()
{
    CAddressList list;
    QCOMPARE(list.GetSize(), 256);
    // Labels are zero-padded to three digits; a marked entry gains " (IN USE)".
    QCOMPARE(list.GetAt(0), QStringLiteral("000"));
    QCOMPARE(list.GetAt(255), QStringLiteral("255"));
    list.MarkInUse(7);
    QCOMPARE(list.GetAt(7), QStringLiteral("007 (IN USE)"));
    QVERIFY(list.IsInUse(7));
    list.MarkFree(7);
    QCOMPARE(list.GetAt(7), QStringLiteral("007"));
    list.MarkInUse(9);
    // Rebuild clears every mark, so address 9 is free again.
    list.Rebuild();
    QVERIFY(!list.IsInUse(9));
}

QTEST_GUILESS_MAIN(tst_NetConfig)
#include "tst_netconfig.moc"

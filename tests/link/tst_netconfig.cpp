#include "registry/instrstatus.h"
#include "registry/netconfig.h"
#include "testfiles.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {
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
    void addressesComeFromTheFixedPositions_data();
    void addressesComeFromTheFixedPositions();
    void overlongLinesAreReadInPieces();
    void rewriteAndAppendWriteTextModeLines();
    void removalDropsEveryLineOfTheAddress();
    void removalOfTheOnlyInstrumentLeavesAnEmptyFile();
    void removalWithoutFileCreatesNothing();
    void addressListMarksAndFreesEntries();
};

void tst_NetConfig::addressesComeFromTheFixedPositions_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QList<int>>("addresses");
    QTest::newRow("two lines in file order")
        << QByteArray(
               "ADDR=005;USER=Boiler;SERIAL=12345678\r\nADDR=012;USER=Roof;SERIAL=87654321\r\n")
        << QList<int>{5, 12};
    QTest::newRow("LF line ends and no final line end")
        << QByteArray("ADDR=255;USER=a;SERIAL=b\nADDR=000;USER=c;SERIAL=d") << QList<int>{255, 0};
    QTest::newRow("leading blank shifts the address out of place")
        << QByteArray(" ADDR=007;USER=a;SERIAL=b\r\n") << QList<int>{0};
    QTest::newRow("empty file") << QByteArray() << QList<int>{};
}

void tst_NetConfig::addressesComeFromTheFixedPositions()
{
    QFETCH(QByteArray, file);
    QFETCH(QList<int>, addresses);
    QTemporaryDir dir;
    WriteFile(dir.filePath(QLatin1String(NETCONFIG_INI)), file);
    bool ok = false;
    QCOMPARE(CNetConfig(dir.path()).ReadAddresses(&ok), addresses);
    QVERIFY(ok);
}

void tst_NetConfig::overlongLinesAreReadInPieces()
{
    QTemporaryDir dir;
    const QByteArray longLine = "ADDR=001;USER=" + QByteArray(300, 'u') + ";SERIAL=1\r\n";
    WriteFile(dir.filePath(QLatin1String(NETCONFIG_INI)), longLine);
    const QStringList lines = CNetConfig(dir.path()).ReadLines();
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines.at(0).size(), NETCONFIG_LINE_LIMIT);
    QVERIFY(lines.at(1).endsWith(QLatin1String(";SERIAL=1\n")));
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
    QCOMPARE(ReadFile(config.FilePath()),
             QByteArray(
                 "ADDR=005;USER=Boiler;SERIAL=12345678\r\nADDR=012;USER=Roof;SERIAL=87654321\r\n"));
    QCOMPARE(config.ReadLines().at(1), QStringLiteral("ADDR=012;USER=Roof;SERIAL=87654321\n"));
    QCOMPARE(NetLine(Record("012", "Roof", "87654321")), config.ReadLines().at(1));
}

void tst_NetConfig::removalDropsEveryLineOfTheAddress()
{
    QTemporaryDir dir;
    CNetConfig config(dir.path());
    WriteFile(config.FilePath(), "ADDR=005;USER=a;SERIAL=1\r\nADDR=006;USER=b;SERIAL=2\r\n"
                                 "ADDR=005;USER=by hand;SERIAL=3\r\n");
    QVERIFY(config.RemoveAddress(5));
    QCOMPARE(ReadFile(config.FilePath()), QByteArray("ADDR=006;USER=b;SERIAL=2\r\n"));
    QVERIFY(!QFile::exists(dir.filePath(QLatin1String(NETCONFIG_TMP))));
}

void tst_NetConfig::removalOfTheOnlyInstrumentLeavesAnEmptyFile()
{
    QTemporaryDir dir;
    CNetConfig config(dir.path());
    WriteFile(config.FilePath(), "ADDR=005;USER=a;SERIAL=1\r\n");
    QVERIFY(config.RemoveAddress(5));
    QVERIFY(config.Exists());
    QCOMPARE(ReadFile(config.FilePath()), QByteArray());
}

void tst_NetConfig::removalWithoutFileCreatesNothing()
{
    QTemporaryDir dir;
    CNetConfig config(dir.path());
    QVERIFY(!config.RemoveAddress(5));
    QVERIFY(!config.Exists());
    QVERIFY(!QFile::exists(dir.filePath(QLatin1String(NETCONFIG_TMP))));
}

void tst_NetConfig::addressListMarksAndFreesEntries()
{
    CAddressList list;
    QCOMPARE(list.GetSize(), 256);
    QCOMPARE(list.GetAt(0), QStringLiteral("000"));
    QCOMPARE(list.GetAt(255), QStringLiteral("255"));
    list.MarkInUse(7);
    QCOMPARE(list.GetAt(7), QStringLiteral("007 (IN USE)"));
    QVERIFY(list.IsInUse(7));
    list.MarkFree(7);
    QCOMPARE(list.GetAt(7), QStringLiteral("007"));
    list.MarkInUse(9);
    list.Rebuild();
    QVERIFY(!list.IsInUse(9));
}

QTEST_GUILESS_MAIN(tst_NetConfig)
#include "tst_netconfig.moc"

/*
 * Checks how the program reads and writes its settings. That covers product settings in
 * Stratovue.ini, connection settings in Connection.ini, and the start-up path that loads both from
 * the start folder and reports missing files. It also covers the helpers for COM device paths and
 * CR CR LF data lines. Tests write small files into temporary folders and check either the parsed
 * fields or the exact bytes written. A key is found anywhere in a line, and a field whose key is
 * absent keeps its earlier value.
 */
#include "app/stratovueapp.h"
#include "base/productsettings.h"
#include "base/textfile.h"
#include "base/userinterface.h"
#include "link/connconfig.h"
#include "scriptedui.h"
#include "testfiles.h"

#include <QtTest>

namespace {
// The program finds its files in the folder it was started from.
void StartIn(const QString& folder, CStratovueApp& app, CScriptedUi& ui)
{
    // The start folder is changed only for the call and restored after, so later tests run from
    // the folder they started in.
    const QString old = QDir::currentPath();
    QDir::setCurrent(folder);
    // The scripted interface answers false to anything start-up asks.
    ui.m_bAnswer = false;
    app.InitInstance(ui);
    QDir::setCurrent(old);
}
} // namespace

class tst_Settings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void productSettingsLines_data();
    void productSettingsLines();
    void missingProductSettingsFileTellsTheUserAndKeepsDefaults();
    void emptyFolderGivesBothStartUpWarningsAndInitialValues();
    void programFolderIsTheStartFolder();
    void connectionSettingsRoundTrip();
    void connectionSettingsReadValuesAtFixedPositions();
    void connectionSettingsCompleteForConnect_data();
    void connectionSettingsCompleteForConnect();
    void comPortsMapToDevicePaths();
    void dataFileLinesEndInCrCrLf();
};

void tst_Settings::productSettingsLines_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("handbook");
    QTest::addColumn<int>("port");
    // Blanks on both sides of a value are dropped, and CR LF endings are accepted.
    QTest::newRow("blanks around values")
        << QByteArray("SERVER_PORT= 5000 \r\nHANDBOOK= Manual.htm\r\n") << "Manual.htm" << 5000;
    // The commented-out line still counts, since the key need not start the line; the port stays
    // at its default of 0.
    QTest::newRow("key anywhere in the line")
        << QByteArray("# HANDBOOK=doc/h.html\n") << "doc/h.html" << 0;
    // Without an equals sign no value is read, and both fields keep their defaults.
    QTest::newRow("no equals sign") << QByteArray("HANDBOOK\nSERVER_PORT\n") << "" << 0;
    QTest::newRow("non-numeric port") << QByteArray("SERVER_PORT=abc\n") << "" << 0;
    // The literal begins with a zero byte, so its length comes from sizeof minus the terminator
    // rather than from the first zero.
    static const char binary[] = "\x00\xff\x01SERVER_PORT=77\n\xfe";
    QTest::newRow("binary bytes") << QByteArray(binary, sizeof binary - 1) << "" << 77;
    // A 200-byte first line must not hide the port line after it.
    QTest::newRow("long line read in pieces")
        << (QByteArray(200, 'x') + "\nSERVER_PORT=6000\n") << "" << 6000;
    // An empty file still reads successfully and leaves the defaults.
    QTest::newRow("empty file") << QByteArray() << "" << 0;
}

void tst_Settings::productSettingsLines()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, handbook);
    QFETCH(int, port);
    QTemporaryDir dir;
    WriteFile(dir.filePath("Stratovue.ini"), content);
    CProductSettings s;
    QVERIFY(s.Read(dir.filePath("Stratovue.ini")));
    QCOMPARE(s.m_strHandbook, handbook);
    QCOMPARE(s.m_nServerPort, port);
}

void tst_Settings::missingProductSettingsFileTellsTheUserAndKeepsDefaults()
{
    QTemporaryDir dir;
    WriteFile(dir.filePath("Connection.ini"), "CONN_MODE=0\n");
    CScriptedUi ui;
    CStratovueApp app;
    StartIn(dir.path(), app, ui);
    // The missing product file is reported with no prefix, and Connection.ini's CONN_MODE=0 still
    // gives direct mode.
    QCOMPARE(ui.m_aMessages, QStringList{"Unable to open Stratovue.ini"});
    QCOMPARE(app.m_connConfig.m_nConnMode, CONN_DIRECT);
    QCOMPARE(app.m_nServerPort, 0);
    QVERIFY(app.m_strHandbook.isEmpty());
    // The address keeps its initial text "-1", the same value that counts as no server in the
    // completeness rows.
    QCOMPARE(app.m_connConfig.m_strIpAddress, QString("-1"));
}

void tst_Settings::emptyFolderGivesBothStartUpWarningsAndInitialValues()
{
    QTemporaryDir dir;
    CScriptedUi ui;
    CStratovueApp app;
    StartIn(dir.path(), app, ui);
    QCOMPARE(ui.m_aMessages, (QStringList{"Unable to open Stratovue.ini",
                                          "WARNING: Unable to open file Connection.ini"}));
    // Only the second warning is checked for the information icon.
    QCOMPARE(ui.m_aIcons.at(1), MsgIcon::Information);
    // With no connection file the mode stays unset and the COM port stays at -1.
    QCOMPARE(app.m_connConfig.m_nConnMode, CONN_UNSET);
    QCOMPARE(app.m_connConfig.m_nComPort, -1);
}

void tst_Settings::programFolderIsTheStartFolder()
{
    QTemporaryDir dir;
    WriteFile(dir.filePath("Stratovue.ini"), "SERVER_PORT=1234\n");
    WriteFile(dir.filePath("Connection.ini"), "CONN_MODE=1\nIP_PORT=1234\n");
    CScriptedUi ui;
    CStratovueApp app;
    StartIn(dir.path(), app, ui);
    QVERIFY(ui.m_aMessages.isEmpty());
    // Compared after resolving links, since the stored folder and the temporary path may name the
    // same place differently.
    QCOMPARE(QFileInfo(app.ProgramFolder()).canonicalFilePath(),
             QFileInfo(dir.path()).canonicalFilePath());
    // The folder is required to end in a slash.
    QVERIFY(app.ProgramFolder().endsWith('/'));
    QCOMPARE(app.m_nServerPort, 1234);
    // CONN_MODE=1 selects client mode.
    QCOMPARE(app.m_connConfig.m_nConnMode, CONN_CLIENT);
    QCOMPARE(app.m_connConfig.m_nIpPort, 1234);
}

void tst_Settings::connectionSettingsRoundTrip()
{
    QTemporaryDir dir;
    CConnConfig c;
    c.m_nConnMode = CONN_DIRECT;
    c.m_nComPort = 2;
    c.m_nComBaudRate = 1200;
    c.m_bServerMode = true;
    c.m_strIpAddress = "plant-pc";
    c.m_nIpPort = 5000;
    QVERIFY(c.Write(dir.filePath("Connection.ini")));
    QFile f(dir.filePath("Connection.ini"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    // Every field is written in this fixed order with CR LF after each, including the two modem
    // keys that this test never set, which come out as -1.
    QCOMPARE(f.readAll(),
             QByteArray("CONN_MODE=0\r\nCOM_PORT=2\r\nCOM_BAUDRATE=1200\r\nSERVER_MODE=1\r\n"
                        "IP_ADDRESS=plant-pc\r\nIP_PORT=5000\r\nMODEM_PORT=-1\r\n"
                        "MODEM_BAUDRATE=-1\r\n"));
    CConnConfig back;
    QVERIFY(back.Read(dir.filePath("Connection.ini")));
    QCOMPARE(back.m_nComBaudRate, 1200);
    QCOMPARE(back.m_strIpAddress, QString("plant-pc"));
    QCOMPARE(back.m_bServerMode, true);

    // The longest host name there can be comes back whole, and nothing of it is read as a
    // line of its own.
    const QString longest =
        QString(63, 'a') + "." + QString(63, 'b') + "." + QString(63, 'c') + "." + QString(61, 'd');
    // 63, 63, 63 and 61 letters plus three dots make 253 characters.
    QCOMPARE(longest.size(), 253);
    c.m_strIpAddress = longest;
    c.m_nIpPort = 7;
    QVERIFY(c.Write(dir.filePath("Connection.ini")));
    QVERIFY(back.Read(dir.filePath("Connection.ini")));
    QCOMPARE(back.m_strIpAddress, longest);
    // IP_PORT coming back as 7 shows the long name did not run into the following line.
    QCOMPARE(back.m_nIpPort, 7);
}

void tst_Settings::connectionSettingsReadValuesAtFixedPositions()
{
    QTemporaryDir dir;
    // A key that does not start its line is read from the key's length on all the same.
    WriteFile(dir.filePath("c.ini"),
              "CONN_MODE= 1 \n  COM_PORT=3\nIP_ADDRESS=  10.1.1.1\ngarbage\n");
    CConnConfig c;
    c.m_nComBaudRate = 9600;
    QVERIFY(c.Read(dir.filePath("c.ini")));
    // The value 1 with blanks around it reads as client mode.
    QCOMPARE(c.m_nConnMode, CONN_CLIENT);
    QCOMPARE(c.m_nComPort, 0); // "=3" from position 9 reads as no number
    // Blanks before the address are dropped.
    QCOMPARE(c.m_strIpAddress, QString("10.1.1.1"));
    QCOMPARE(c.m_nComBaudRate, 9600); // absent key leaves the field alone
    // Read returns false for a file that cannot be opened.
    QVERIFY(!c.Read(dir.filePath("missing.ini")));
}

void tst_Settings::connectionSettingsCompleteForConnect_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("complete");
    // An empty file reads fine but fills no values, so nothing is complete.
    QTest::newRow("nothing set") << QByteArray() << false;
    // Direct mode is complete with COM1 or COM8 at 9600 or 300, while COM0, COM9, rate -1 and rate
    // 115200 each fail.
    QTest::newRow("COM1 at 9600") << QByteArray("CONN_MODE=0\nCOM_PORT=1\nCOM_BAUDRATE=9600\n")
                                  << true;
    QTest::newRow("COM8 at 300") << QByteArray("CONN_MODE=0\nCOM_PORT=8\nCOM_BAUDRATE=300\n")
                                 << true;
    QTest::newRow("COM0, as once stored for typed text")
        << QByteArray("CONN_MODE=0\nCOM_PORT=0\nCOM_BAUDRATE=9600\n") << false;
    QTest::newRow("COM9") << QByteArray("CONN_MODE=0\nCOM_PORT=9\nCOM_BAUDRATE=9600\n") << false;
    QTest::newRow("rate -1") << QByteArray("CONN_MODE=0\nCOM_PORT=1\nCOM_BAUDRATE=-1\n") << false;
    QTest::newRow("rate 115200") << QByteArray("CONN_MODE=0\nCOM_PORT=1\nCOM_BAUDRATE=115200\n")
                                 << false;
    // Client mode needs an address other than "-1" and a port other than 0.
    QTest::newRow("server plantpc:5000")
        << QByteArray("CONN_MODE=1\nIP_ADDRESS=plantpc\nIP_PORT=5000\n") << true;
    QTest::newRow("server port 0")
        << QByteArray("CONN_MODE=1\nIP_ADDRESS=plantpc\nIP_PORT=0\n") << false;
    QTest::newRow("no server") << QByteArray("CONN_MODE=1\nIP_ADDRESS=-1\nIP_PORT=5000\n") << false;
    // Modem mode is not complete here, even with a port given.
    QTest::newRow("modem") << QByteArray("CONN_MODE=2\nMODEM_PORT=0\n") << false;
}

void tst_Settings::connectionSettingsCompleteForConnect()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, complete);
    QTemporaryDir dir;
    WriteFile(dir.filePath("Connection.ini"), file);
    CConnConfig c;
    QVERIFY(c.Read(dir.filePath("Connection.ini")));
    QCOMPARE(c.IsComplete(), complete);
}

void tst_Settings::comPortsMapToDevicePaths()
{
    QTemporaryDir dir;
    // COMn keys map port numbers to device files.
    WriteFile(dir.filePath("Stratovue.ini"), "COM1=/tmp/sim-bus\nCOM9=/dev/null\n");
    CProductSettings s;
    QVERIFY(s.Read(dir.filePath("Stratovue.ini")));
    QCOMPARE(ComDevicePath(s, 1), QString("/tmp/sim-bus"));
    // COM3 has no key, so it falls back to /dev/ttyS2, the port number minus one.
    QCOMPARE(ComDevicePath(s, 3), QString("/dev/ttyS2"));
    QCOMPARE(AboutVersionText(), QString("Stratovue Vers. 2.6 (20190722)"));
}

void tst_Settings::dataFileLinesEndInCrCrLf()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("data.idn");
    // Each call appends to the file, creating it on the first.
    QVERIFY(AppendTextModeLine(path, "first"));
    QVERIFY(AppendTextModeLine(path, "second"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("first\r\r\nsecond\r\r\n"));
    // ReadTextLines strips the whole ending, leaving no stray CR in the text.
    QCOMPARE(ReadTextLines(path), (QStringList{"first", "second"}));
}

QTEST_GUILESS_MAIN(tst_Settings)
#include "tst_settings.moc"

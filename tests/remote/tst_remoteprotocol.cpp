// The remote wire format, the stream buffer and the plant picture path rules: pure functions.
#include "remote/messagebuffer.h"
#include "remote/plantshare.h"
#include "remote/remoteprotocol.h"
#include "resources/plantbitmap.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// A 2 x 1 pixel, 24-bit Windows bitmap.
QByteArray TinyBitmap()
{
    QByteArray bmp;
    // Appends v least-significant byte first, as the bitmap format stores its integers; le16 does
    // the same with two bytes.
    auto le32 = [&bmp](quint32 v) {
        for (int i = 0; i < 4; ++i)
            bmp += char((v >> (8 * i)) & 0xFF);
    };
    auto le16 = [&bmp](quint16 v) {
        bmp += char(v & 0xFF);
        bmp += char(v >> 8);
    };
    // File header: signature, total size 14 + 40 + 8 = 62, a zero reserved field and the pixel
    // offset 14 + 40 = 54.
    bmp += "BM";
    le32(14 + 40 + 8);
    le32(0);
    le32(14 + 40);
    // Info header: its own size, width 2, height 1, one plane, 24 bits per pixel, no compression,
    // then the pixel data size.
    le32(40);
    le32(2);
    le32(1);
    le16(1);
    le16(24);
    le32(0);
    // Two 3-byte pixels make a 6-byte row, padded to a multiple of four, so 8.
    le32(8);
    le32(2835);
    le32(2835);
    le32(0);
    le32(0);
    bmp += QByteArray("\x00\x00\xFF\x00\xFF\x00\x00\x00", 8);
    return bmp;
}

void WriteFile(const QString& path, const QByteArray& bytes)
{
    // Parent folders are made first, so nested paths can be written in one call.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // QVERIFY returns only from this helper; the failure is still recorded for the running test.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}
} // namespace

class tst_RemoteProtocol : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void messagesHaveTheirWireForm_data();
    void messagesHaveTheirWireForm();
    void chatLineIsCutAtFortyAndCannotCarryATerminator();
    void requestIdIsReadFromTwoCharactersAfterTheTag_data();
    void requestIdIsReadFromTwoCharactersAfterTheTag();
    void readingIsSplitIntoEightClosedFields_data();
    void readingIsSplitIntoEightClosedFields();
    void listAndAlertMessagesNeedBothHashes();
    void greetingAndChatAndPlantTextsAreCutAtFixedLengths();
    void clientWindowsArePlacedOnDiagonals();
    void bufferReassemblesSplitAndJoinedMessages();
    void bufferDropsAPeerThatNeverTerminates();
    void plantPathIsResolvedOnlyInsideTheShare_data();
    void plantPathIsResolvedOnlyInsideTheShare();
    void plantCopyReplacesThePictureOnlyWithABitmap();
};

void tst_RemoteProtocol::messagesHaveTheirWireForm_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QByteArray>("expected");
    // Every message ends with "&&"; the greeting pads the client id to two digits, while requests
    // write it unpadded.
    QTest::newRow("greeting 7") << ConnOkMsg(7) << QByteArray("CONN:OK:07&&");
    QTest::newRow("greeting 0") << ConnOkMsg(0) << QByteArray("CONN:OK:00&&");
    QTest::newRow("list request") << GetInstrListMsg(7) << QByteArray("GET_INSTR_LIST#ID=7&&");
    QTest::newRow("plant request")
        << GetPlantFileNameMsg(3) << QByteArray("GET_PLANT_FILE_NAME#ID=3&&");
    QTest::newRow("alerts request")
        << GetInstrAlertsMsg(12) << QByteArray("GET_INSTR_ALERTS#ID=12&&");
    QTest::newRow("readings request") << ReadChMsg(0) << QByteArray("READ_CH#ID=0&&");
    QTest::newRow("client chat") << ClientChatMsg(4, QStringLiteral("hello"))
                                 << QByteArray("CHAT_MSG#ID=4:hello&&");
    QTest::newRow("client close") << ClientConnCloseMsg() << QByteArray("CLIENT_CONN_CLOSE&&");
    QTest::newRow("list entry") << InstrListMsg(QStringLiteral("005"), QStringLiteral("1234"),
                                                QStringLiteral("Room A"))
                                << QByteArray("INSTR_LIST:005#1234#Room A&&");
    QTest::newRow("list end") << EndInstrListMsg() << QByteArray("END_INSTR_LIST&&");
    QTest::newRow("plant") << PlantFileNameMsg(QStringLiteral("/opt/sv/Plant.bmp"))
                           << QByteArray("PLANT_FILE_NAME:/opt/sv/Plant.bmp&&");
    // Alert messages pad the address to three digits and put '$' between values; alerts 2 appends
    // the status word in decimal: 0x8401 = 32768 + 1024 + 1 = 33793.
    QTest::newRow("alerts 1") << InstrAlerts1Msg(2, {-40, 5, 0, 100, 20, 0})
                              << QByteArray("INSTR_ALERTS_1:#ID=002#-40$5$0$100$20$0&&");
    QTest::newRow("alerts 2") << InstrAlerts2Msg(2, {1, 2, 3, 4, 5, 60}, 0x8401)
                              << QByteArray("INSTR_ALERTS_2:#ID=002#1$2$3$4$5$60$33793&&");
    // The reading id is the three-digit address followed directly by the unit, so 5 with unit 0
    // gives 0050 and unit -1 gives 005-1; the field text is trimmed.
    QTest::newRow("reading celsius")
        << RdChMsg(5, 0, " a$b$c$d$e$f$g$h$ ") << QByteArray("RD_CH#ID=0050#a$b$c$d$e$f$g$h$&&");
    QTest::newRow("reading fahrenheit")
        << RdChMsg(5, 1, "a$b$c$d$e$f$g$h$") << QByteArray("RD_CH#ID=0051#a$b$c$d$e$f$g$h$&&");
    QTest::newRow("reading no unit")
        << RdChMsg(5, -1, "a$b$c$d$e$f$g$h$") << QByteArray("RD_CH#ID=005-1#a$b$c$d$e$f$g$h$&&");
    // Every '&' in the field text is removed so a reading never carries the terminator:
    // "2&3.1$&&4$" becomes "23.1$4$".
    QTest::newRow("reading with ampersands")
        << RdChMsg(17, 0, "2&3.1$&&4$") << QByteArray("RD_CH#ID=0170#23.1$4$&&");
    QTest::newRow("server chat") << ServerChatMsg(QStringLiteral("hi"))
                                 << QByteArray("CHAT_MSG:hi&&");
    QTest::newRow("server close") << ServerConnCloseMsg() << QByteArray("SERVER_CONN_CLOSE&&");
}

void tst_RemoteProtocol::messagesHaveTheirWireForm()
{
    QFETCH(QByteArray, message);
    QFETCH(QByteArray, expected);
    QCOMPARE(message, expected);
}

void tst_RemoteProtocol::chatLineIsCutAtFortyAndCannotCarryATerminator()
{
    const QString long41 = QString(41, QLatin1Char('x'));
    QCOMPARE(ChatLine(long41).size(), 40);
    QCOMPARE(ChatLine(QStringLiteral("a&&b")), QStringLiteral("a&b"));
    // The longest chat message stays within one 64-byte read.
    QVERIFY(ClientChatMsg(99, QString(40, QLatin1Char('y'))).size() <= MAX_MESSAGE_BYTES);
}

void tst_RemoteProtocol::requestIdIsReadFromTwoCharactersAfterTheTag_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("keyword");
    QTest::addColumn<int>("id");
    QTest::newRow("list 7") << QByteArray("GET_INSTR_LIST#ID=7") << QByteArray(KW_GET_INSTR_LIST)
                            << 7;
    QTest::newRow("list 42") << QByteArray("GET_INSTR_LIST#ID=42") << QByteArray(KW_GET_INSTR_LIST)
                             << 42;
    // Requests read only two characters after "#ID=", so "100" yields 10; a missing tag gives -1.
    QTest::newRow("id 100 reads as 10")
        << QByteArray("READ_CH#ID=100") << QByteArray(KW_READ_CH) << 10;
    QTest::newRow("no tag") << QByteArray("READ_CH") << QByteArray(KW_READ_CH) << -1;
    // Chat requests read the id up to the colon, so all three digits count.
    QTest::newRow("chat id up to colon")
        << QByteArray("CHAT_MSG#ID=123:hello") << QByteArray(KW_CHAT_MSG) << 123;
    // The id comes from the tag wherever the keyword appears, so READ_CH inside chat text still
    // yields the chat id 3.
    QTest::newRow("READ_CH inside a chat line")
        << QByteArray("CHAT_MSG#ID=3:READ_CH") << QByteArray(KW_READ_CH) << 3;
}

void tst_RemoteProtocol::requestIdIsReadFromTwoCharactersAfterTheTag()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, keyword);
    QFETCH(int, id);
    QCOMPARE(RequestClientId(text, keyword.constData()), id);
}

void tst_RemoteProtocol::readingIsSplitIntoEightClosedFields_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("address");
    QTest::addColumn<int>("unit");
    QTest::addColumn<QStringList>("fields");
    const QStringList ah = {"a", "b", "c", "d", "e", "f", "g", "h"};
    // The first three digits of the id are the address and the rest is the unit.
    QTest::newRow("celsius") << QByteArray("RD_CH#ID=0050#a$b$c$d$e$f$g$h$") << 5 << 0 << ah;
    QTest::newRow("fahrenheit") << QByteArray("RD_CH#ID=0071#a$b$c$d$e$f$g$h$") << 7 << 1 << ah;
    QTest::newRow("no unit") << QByteArray("RD_CH#ID=005-1#a$b$c$d$e$f$g$h$") << 5 << -1 << ah;
    // Only fields closed by '$' count: the unclosed h is dropped and its place left empty.
    QTest::newRow("eighth unclosed") << QByteArray("RD_CH#ID=0050#a$b$c$d$e$f$g$h") << 5 << 0
                                     << QStringList{"a", "b", "c", "d", "e", "f", "g", ""};
    // Missing fields are filled with empty strings, so there are always eight.
    QTest::newRow("short") << QByteArray("RD_CH#ID=2550#21.5$40$") << 255 << 0
                           << QStringList{"21.5", "40", "", "", "", "", "", ""};
}

void tst_RemoteProtocol::readingIsSplitIntoEightClosedFields()
{
    QFETCH(QByteArray, text);
    QFETCH(int, address);
    QFETCH(int, unit);
    QFETCH(QStringList, fields);
    SRemoteReading reading;
    QVERIFY(ParseRdCh(text, &reading));
    QCOMPARE(reading.nAddress, address);
    QCOMPARE(reading.nTempUnit, unit);
    QCOMPARE(reading.aFields, fields);
}

void tst_RemoteProtocol::listAndAlertMessagesNeedBothHashes()
{
    SRemoteReading reading;
    // A reading without the second '#' before its fields is rejected.
    QVERIFY(!ParseRdCh("RD_CH#ID=0050", &reading));
    SInstrListEntry entry;
    // The user code is everything after the second '#', so a '#' inside it is kept.
    QVERIFY(ParseInstrListEntry("INSTR_LIST:005#1234#Room #2", &entry));
    QCOMPARE(entry.strAddress, QStringLiteral("005"));
    QCOMPARE(entry.strSerialNum, QStringLiteral("1234"));
    QCOMPARE(entry.strUserCode, QStringLiteral("Room #2"));
    QVERIFY(!ParseInstrListEntry("INSTR_LIST:005#1234", &entry));
    SRemoteAlerts alerts;
    // The count is the number of values expected, 6 or 7, so a message with three values is
    // refused; so is one without '#' around the address.
    QVERIFY(ParseInstrAlerts("INSTR_ALERTS_1:#ID=002#-40$5$0$100$20$0", 6, &alerts));
    QCOMPARE(alerts.nAddress, 2);
    QCOMPARE(alerts.aValues, (QList<int>{-40, 5, 0, 100, 20, 0}));
    QVERIFY(!ParseInstrAlerts("INSTR_ALERTS_1:ID=002-40$5$0$100$20$0", 6, &alerts));
    QVERIFY(!ParseInstrAlerts("INSTR_ALERTS_2:#ID=002#1$2$3", 7, &alerts));
}

void tst_RemoteProtocol::greetingAndChatAndPlantTextsAreCutAtFixedLengths()
{
    QCOMPARE(ConnOkClientId("CONN:OK:07"), 7);
    QCOMPARE(ConnOkClientId("CONN:OK:03"), 3);
    QCOMPARE(ServerChatLine("CHAT_MSG:hello there"), QByteArray("hello there"));
    // Only the first colon after the id separates it from the text; later colons stay in the line.
    QCOMPARE(ClientChatLine("CHAT_MSG#ID=3:a:b"), QByteArray("a:b"));
    QCOMPARE(PlantFileNamePath("PLANT_FILE_NAME:C:\\Folder\\Plant.bmp"),
             QByteArray("C:\\Folder\\Plant.bmp"));
}

void tst_RemoteProtocol::clientWindowsArePlacedOnDiagonals()
{
    auto at = [](int i) {
        const SClientPlacement p = ClientWindowPlacement(i);
        return QPoint(p.nX, p.nY);
    };
    // Consecutive windows step 50 right and 50 down, as indexes 0 to 2 show; 5, 10 and 15 pin
    // further positions.
    QCOMPARE(at(0), QPoint(100, 0));
    QCOMPARE(at(1), QPoint(150, 50));
    QCOMPARE(at(2), QPoint(200, 100));
    QCOMPARE(at(5), QPoint(100, 100));
    QCOMPARE(at(10), QPoint(200, 100));
    QCOMPARE(at(15), QPoint(300, 100));
    QVERIFY(!ClientWindowPlacement(15).bMinimized);
    // Index 16, the first checked past 15, gets (0, 0) and is minimized.
    QCOMPARE(at(16), QPoint(0, 0));
    QVERIFY(ClientWindowPlacement(16).bMinimized);
}

void tst_RemoteProtocol::bufferReassemblesSplitAndJoinedMessages()
{
    CMessageBuffer buffer(INPUT_LIMIT);
    // Fed one byte at a time, so each message is assembled across many Append calls; the leading
    // space does not reach the first message, and REST has no terminator.
    const QByteArray wire = " GET_INSTR_LIST#ID=0&&CHAT_MSG#ID=0:hi&&READ_CH#ID=0&&REST";
    QList<QByteArray> got;
    QByteArray message;
    for (char c : wire) {
        QVERIFY(buffer.Append(QByteArray(1, c)));
        while (buffer.TakeMessage(&message))
            got << message;
    }
    QCOMPARE(got, (QList<QByteArray>{"GET_INSTR_LIST#ID=0", "CHAT_MSG#ID=0:hi", "READ_CH#ID=0"}));
    QVERIFY(buffer.HasFragment());
    QCOMPARE(buffer.TakeFragment(), QByteArray("REST"));

    got.clear();
    // Three messages in one Append come out in order with nothing left over.
    QVERIFY(buffer.Append("A&&B&&C&&"));
    while (buffer.TakeMessage(&message))
        got << message;
    QCOMPARE(got, (QList<QByteArray>{"A", "B", "C"}));
    QVERIFY(!buffer.HasFragment());
}

void tst_RemoteProtocol::bufferDropsAPeerThatNeverTerminates()
{
    CMessageBuffer buffer(INPUT_LIMIT);
    // Many complete messages in one read are fine, however long the read.
    QByteArray burst;
    // 1000 x 14 bytes = 14000 bytes, all terminated, so none counts against the limit.
    for (int i = 0; i < 1000; ++i)
        burst += "READ_CH#ID=0&&";
    QVERIFY(buffer.Append(burst));
    // An unterminated run of exactly INPUT_LIMIT bytes is accepted; one more byte makes Append
    // fail and empties the buffer.
    QVERIFY(buffer.Append(QByteArray(INPUT_LIMIT, 'x')));
    QVERIFY(!buffer.Append("y"));
    QCOMPARE(buffer.Size(), 0);
}

void tst_RemoteProtocol::plantPathIsResolvedOnlyInsideTheShare_data()
{
    QTest::addColumn<QString>("serverPath");
    QTest::addColumn<QString>("expected"); // relative to the share; empty: refused
    QTest::addColumn<int>("result");
    const int ok = int(EPlantShare::Copied);
    const int escapes = int(EPlantShare::Escapes);
    const int notFile = int(EPlantShare::NotAFile);
    QTest::newRow("drive letter") << "C:\\Stratovue\\Plant.bmp"
                                  << "Stratovue/Plant.bmp" << ok;
    QTest::newRow("lower-case drive, slashes") << "d:/Stratovue/Plant.bmp"
                                               << "Stratovue/Plant.bmp" << ok;
    QTest::newRow("unix path") << "/Stratovue/Plant.bmp"
                               << "Stratovue/Plant.bmp" << ok;
    // A '..' that stays inside the share is collapsed and accepted; any that climbs above it,
    // however deep, gives Escapes.
    QTest::newRow("dot-dot inside") << "C:\\Stratovue\\x\\..\\Plant.bmp"
                                    << "Stratovue/Plant.bmp" << ok;
    QTest::newRow("dot-dot out") << "C:\\..\\secret.bmp"
                                 << "" << escapes;
    QTest::newRow("deep dot-dot out") << "C:\\Stratovue\\..\\..\\secret.bmp"
                                      << "" << escapes;
    QTest::newRow("absolute escape") << "/../../etc/passwd"
                                     << "" << escapes;
    // These reach outside through the links made in the test body: a file link to secret.bmp and a
    // folder link to the temporary folder.
    QTest::newRow("symbolic link out") << "C:\\Stratovue\\link.bmp"
                                       << "" << escapes;
    QTest::newRow("symbolic folder out") << "C:\\outdir\\secret.bmp"
                                         << "" << escapes;
    // Paths inside the share that are missing or name a folder give NotAFile; an empty path gives
    // Escapes.
    QTest::newRow("missing file") << "C:\\Stratovue\\none.bmp"
                                  << "" << notFile;
    QTest::newRow("a folder") << "C:\\Stratovue"
                              << "" << notFile;
    QTest::newRow("empty") << ""
                           << "" << escapes;
}

void tst_RemoteProtocol::plantPathIsResolvedOnlyInsideTheShare()
{
    QFETCH(QString, serverPath);
    QFETCH(QString, expected);
    QFETCH(int, result);
    QTemporaryDir dir;
    const QString share = dir.filePath(QStringLiteral("share"));
    // Each row gets a fresh share with the picture inside and secret.bmp one level up, outside it.
    WriteFile(share + QStringLiteral("/Stratovue/Plant.bmp"), TinyBitmap());
    WriteFile(dir.filePath(QStringLiteral("secret.bmp")), TinyBitmap());
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("secret.bmp")),
                        share + QStringLiteral("/Stratovue/link.bmp")));
    // outdir links to the folder that holds the share, so outdir/secret.bmp leads outside.
    QVERIFY(QFile::link(dir.path(), share + QStringLiteral("/outdir")));

    // Starts as Copied, so a row expecting another result shows the function wrote it.
    EPlantShare got = EPlantShare::Copied;
    const QString resolved = ResolvePlantSharePath(share, serverPath, &got);
    QCOMPARE(int(got), result);
    // A success must equal the canonical path, with links and '..' already resolved.
    if (expected.isEmpty())
        QVERIFY(resolved.isEmpty());
    else
        QCOMPARE(resolved, QFileInfo(share + QLatin1Char('/') + expected).canonicalFilePath());
}

void tst_RemoteProtocol::plantCopyReplacesThePictureOnlyWithABitmap()
{
    QTemporaryDir dir;
    const QString share = dir.filePath(QStringLiteral("share"));
    const QString local = dir.filePath(QStringLiteral("local"));
    QDir().mkpath(local);
    WriteFile(local + QStringLiteral("/Plant.bmp"), "old picture");
    WriteFile(share + QStringLiteral("/S/notbmp.bmp"), "plain text");
    WriteFile(share + QStringLiteral("/S/Plant.bmp"), TinyBitmap());
    auto localBytes = [&local]() {
        QFile file(local + QStringLiteral("/Plant.bmp"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };

    // An empty share root and a folder that does not exist both give NoRoot.
    QCOMPARE(CopySharedPlantPicture(QString(), "C:\\S\\Plant.bmp", local), EPlantShare::NoRoot);
    QCOMPARE(CopySharedPlantPicture(dir.filePath("missing"), "C:\\S\\Plant.bmp", local),
             EPlantShare::NoRoot);
    // A file that is not a bitmap is refused, and the local Plant.bmp keeps its old bytes.
    QCOMPARE(CopySharedPlantPicture(share, "C:\\S\\notbmp.bmp", local), EPlantShare::NotABitmap);
    QCOMPARE(localBytes(), QByteArray("old picture"));
    // A real bitmap replaces the local file byte for byte and loads as a picture.
    QCOMPARE(CopySharedPlantPicture(share, "C:\\S\\Plant.bmp", local), EPlantShare::Copied);
    QCOMPARE(localBytes(), TinyBitmap());
    QVERIFY(!LoadBitmapFile(local + QStringLiteral("/Plant.bmp")).isNull());
}

QTEST_GUILESS_MAIN(tst_RemoteProtocol)
#include "tst_remoteprotocol.moc"

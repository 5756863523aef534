/*
 * Table-driven checks of three functions that take plain values: IsCommandEnabled against an
 * SCommandState, ClassifyOpenedFile against a path, and LayoutViewControls against a new view
 * size. Each _data slot adds named rows and its partner fetches one row and compares the result.
 */
#include "app/commandstate.h"
#include "app/viewlayout.h"

#include <QtTest>

namespace {
// Commands whose enable state depends on the connection, in a fixed order.
const QList<int> kRuled = {ID_CONNECT,    ID_DISCONNECT,   ID_ADD_INSTR,      ID_REMOVE_INSTR,
                           ID_DATALOGGER, ID_CHAT_WINDOWS, ID_SERVER_WINDOWS, ID_AUTODETECT};
// Commands expected enabled in every state of the rows.
const QList<int> kAlways = {ID_FILE_OPEN,       ID_APP_EXIT,         ID_VIEW_TOOLBAR,
                            ID_VIEW_STATUS_BAR, ID_CONNECTION_SETUP, ID_CUSTOMIZE_PLANT,
                            ID_APP_ABOUT,       ID_LICENSE,          ID_HANDBOOK};

// The int mode is cast to ConnMode; the rows use -1 before any connection, then 0 serial, 1 client
// and 2 modem. logger defaults to false.
SCommandState State(bool connected, int mode, bool server, bool logger = false)
{
    SCommandState s;
    s.bConnected = connected;
    s.nConnMode = ConnMode(mode);
    s.bServerMode = server;
    s.bLoggerCreated = logger;
    return s;
}
} // namespace

// Lets QTest hold SCommandState in a data column and QFETCH it.
Q_DECLARE_METATYPE(SCommandState)

class tst_CommandState : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void enableRulesFollowTheConnection_data();
    void enableRulesFollowTheConnection();
    void openedFileKindFollowsTheExtension_data();
    void openedFileKindFollowsTheExtension();
    void viewControlsFollowTheResizeRule_data();
    void viewControlsFollowTheResizeRule();
};

void tst_CommandState::enableRulesFollowTheConnection_data()
{
    QTest::addColumn<SCommandState>("state");
    // One letter per command of kRuled: Connect, Disconnect, Add, Remove, DataLogger, Chat,
    // Server, Autodetect.
    QTest::addColumn<QString>("enabled");
    // "10000001": only Connect and Autodetect are enabled before connecting.
    QTest::newRow("start") << State(false, -1, false) << "10000001";
    QTest::newRow("not connected, serial with server mode set")
        << State(false, 0, true) << "10000001";
    QTest::newRow("serial") << State(true, 0, false) << "01111000";
    QTest::newRow("serial with server mode") << State(true, 0, true) << "01111110";
    // Against the row above only the fifth letter, DataLogger, turns to 0 once the logger window
    // exists.
    QTest::newRow("serial, logger window open") << State(true, 0, true, true) << "01110110";
    QTest::newRow("client") << State(true, 1, false) << "01001100";
    QTest::newRow("client, server mode left set") << State(true, 1, true) << "01001100";
    QTest::newRow("modem") << State(true, 2, false) << "01001000";
    SCommandState checking = State(true, 0, false);
    checking.bBusChecking = true;
    // Against plain serial "01111000", only the third letter, Add, turns to 0 while checking.
    QTest::newRow("serial, scan and bring-up still running") << checking << "01011000";
}

void tst_CommandState::enableRulesFollowTheConnection()
{
    QFETCH(SCommandState, state);
    QFETCH(QString, enabled);
    QString actual;
    // The string is built in kRuled order, so a failing compare shows which letter differs.
    for (int id : kRuled)
        actual += IsCommandEnabled(id, state) ? QLatin1Char('1') : QLatin1Char('0');
    QCOMPARE(actual, enabled);
    // On failure the message is the command id as a number.
    for (int id : kAlways)
        QVERIFY2(IsCommandEnabled(id, state), qPrintable(QString::number(id)));
}

void tst_CommandState::openedFileKindFollowsTheExtension_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("kind");
    QTest::newRow("recording") << "/data/Instr005.idn" << int(OpenedFileKind::Recording);
    QTest::newRow("log") << "/data/LogInstr.ldn" << int(OpenedFileKind::Log);
    // The extension matches whatever its case.
    QTest::newRow("upper case") << "/data/LOG.LDN" << int(OpenedFileKind::Log);
    QTest::newRow("text file") << "/data/notes.txt" << int(OpenedFileKind::None);
    QTest::newRow("no extension") << "/data/idn" << int(OpenedFileKind::None);
    // Only the file name's extension counts, not one in a folder name.
    QTest::newRow("extension only in the folder") << "/data.idn/file" << int(OpenedFileKind::None);
}

void tst_CommandState::openedFileKindFollowsTheExtension()
{
    QFETCH(QString, path);
    QFETCH(int, kind);
    QCOMPARE(int(ClassifyOpenedFile(path)), kind);
}

void tst_CommandState::viewControlsFollowTheResizeRule_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QRect>("picture");
    QTest::addColumn<QRect>("list");
    QTest::newRow("design size") << VIEW_FORM_SIZE << VIEW_PICTURE_RECT << VIEW_LIST_RECT;
    // Twice the size: picture right/bottom and list left/bottom double, the list's top stays
    // and its right edge keeps 1 pixel from the view's right edge.
    QTest::newRow("double") << QSize(960, 650) << QRect(0, 0, 636, 404) << QRect(640, 2, 319, 402);
    // 1.5 x 1.2: 318 * 1.5 = 477, 202 * 1.2 = 242.4 -> 242, 320 * 1.5 = 480, 202 * 1.2.
    QTest::newRow("wider and taller")
        << QSize(720, 390) << QRect(0, 0, 477, 242) << QRect(480, 2, 239, 240);
    // Half the width, same height: 318 * 0.5 = 159 and 320 * 0.5 = 160; the list ends at 240 - 1 =
    // 239, so 79 wide, and 202 - 2 = 200 tall.
    QTest::newRow("smaller") << QSize(240, 325) << QRect(0, 0, 159, 202) << QRect(160, 2, 79, 200);
}

void tst_CommandState::viewControlsFollowTheResizeRule()
{
    QFETCH(QSize, size);
    QFETCH(QRect, picture);
    QFETCH(QRect, list);
    const SViewControls initial{VIEW_PICTURE_RECT, VIEW_LIST_RECT};
    // Each row starts from the design size and initial rects, so rows do not depend on each other.
    const SViewControls out = LayoutViewControls(VIEW_FORM_SIZE, initial, size);
    QCOMPARE(out.rcPicture, picture);
    QCOMPARE(out.rcList, list);
}

QTEST_GUILESS_MAIN(tst_CommandState)
#include "tst_commandstate.moc"

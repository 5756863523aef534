/*
 * Exercises the main window, its command states and its connection, plant, logging and file
 * dialogs against a fake serial port and a fake clock. Before each test, init makes a fresh
 * temporary program folder holding one known instrument and sets a direct COM1 9600 link. It then
 * builds a new CMainFrame on the application, a CScriptedUi, the port and the clock, and cleanup
 * tears the frame down before the objects it was given. The scripted UI stands in for message
 * boxes and file choosers: tests fill in its answers and file names beforehand and read its
 * recorded questions, messages and icons afterwards. Modal dialogs are driven by zero-delay timers
 * that fire inside the dialog's own event loop.
 */
#include "app/commandstate.h"
#include "app/customizeplantdlg.h"
#include "app/mainframe.h"
#include "app/stratovueapp.h"
#include "app/stratovueview.h"
#include "fakeclock.h"
#include "link/connectsetupdlg.h"
#include "link/instrlink.h"
#include "link/serialport.h"
#include "logging/instrloggerdlg.h"
#include "logging/instrloggersetupdlg.h"
#include "monitor/displayinstr.h"
#include "scriptedui.h"
#include "testfiles.h"

#include <QLabel>
#include <QtTest>
#include <QtWidgets>

namespace {
// A bus on which every instrument answers PING and nothing else.
class CPingOnlyPort : public ISerialPort
{
public:
    // Opening always succeeds and only records the open state; the port name and rate are ignored.
    bool Open(const QString&, int) override
    {
        m_bOpen = true;
        return true;
    }
    void Close() override { m_bOpen = false; }
    bool IsOpen() const override { return m_bOpen; }
    // Only writes whose two bytes at offset 4 are "P0" get a reply; every other command is
    // dropped, so instruments are found but never answer anything else. The reply is appended to
    // m_pending and ReadyRead is emitted later through the event loop, not inside Write.
    void Write(const QByteArray& bytes) override
    {
        if (bytes.mid(4, 2) == "P0") {
            m_pending += "P\r\n";
            QMetaObject::invokeMethod(
                this, [this] { Q_EMIT ReadyRead(); }, Qt::QueuedConnection);
        }
    }
    void Purge() override { m_pending.clear(); }
    // Hands over the pending bytes and empties them, so each reply is read only once.
    QByteArray ReadAll() override { return std::exchange(m_pending, QByteArray()); }
    QString ErrorText() const override { return QString(); }

private:
    bool m_bOpen = false;
    QByteArray m_pending;
};

void SaveImage(const QString& path, const QColor& colour, int size)
{
    // Fills a square image of the given side with one colour and saves it as BMP; the check fails
    // if the save does.
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(colour);
    QVERIFY(image.save(path, "BMP"));
}

// Connect, Disconnect, Add, Remove, DataLogger, Chat, Server, Autodetect as 1/0.
QString RuledStates(const CMainFrame& frame)
{
    // One character per command in the order named above; for example, only Connect and Autodetect
    // enabled gives "10000001".
    QString out;
    for (int id : {ID_CONNECT, ID_DISCONNECT, ID_ADD_INSTR, ID_REMOVE_INSTR, ID_DATALOGGER,
                   ID_CHAT_WINDOWS, ID_SERVER_WINDOWS, ID_AUTODETECT})
        out += frame.Action(id)->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
    return out;
}

// Reads the file as Latin-1, splits it on CR LF and drops empty lines; a file that cannot be
// opened gives an empty list.
QStringList FileLines(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}
} // namespace

class tst_MainFrame : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void startsDisconnectedWithTheStartStates();
    void serialConnectAndDisconnect_data();
    void serialConnectAndDisconnect();
    void clientConnectAndDisconnect();
    void connectWithoutSettingsOpensConnectionSetup_data();
    void connectWithoutSettingsOpensConnectionSetup();
    void exitWhileRecordingOffersToSaveTheData();
    void missingHandbookAndLicenceAreNamed_data();
    void missingHandbookAndLicenceAreNamed();
    void exitAnsweredNoKeepsTheProgramConnected();
    void dataLoggerRunsUntilDisconnectIsConfirmed();
    void customizePlantChecksTheFileAndShowsItOnApply();
    void fileOpenDispatchesByExtension();
    void doubleClickKeepsTheInstrumentWindowInTheView();
    void connectionSetupStoresTheChosenMode_data();
    void connectionSetupStoresTheChosenMode();
    void connectionSetupOnlyShowsWhileConnected();
    void connectionSetupRadiosSwitchTheControls();
    void connectionSetupChecksWhatIsTyped_data();
    void connectionSetupChecksWhatIsTyped();
    void connectionSetupShowsTheDeviceOfEachPort();
    void connectionPaneShowsLongTextsWhole();

private:
    // Each test gets fresh objects from init; holding them in unique_ptr lets cleanup destroy them
    // in a chosen order.
    std::unique_ptr<QTemporaryDir> m_pDir;
    std::unique_ptr<CStratovueApp> m_pApp;
    std::unique_ptr<CScriptedUi> m_pUi;
    std::unique_ptr<CPingOnlyPort> m_pPort;
    std::unique_ptr<CFakeClock> m_pClock;
    std::unique_ptr<CMainFrame> m_pFrame;
};

void tst_MainFrame::initTestCase()
{
    // Test mode points QStandardPaths at test locations, and the two names give QSettings a store
    // of its own, which init clears before every test.
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName("StratovueTest");
    QCoreApplication::setApplicationName("tst_mainframe");
}

void tst_MainFrame::init()
{
    // Wipes whatever an earlier test stored through QSettings, so each test starts from the same
    // settings.
    QSettings().clear();
    m_pDir = std::make_unique<QTemporaryDir>();
    // One known instrument keeps the scan to a single PING.
    WriteFile(m_pDir->filePath("NetConfig.ini"), "ADDR=005;USER=Boiler;SERIAL=12345678\r\n");
    // The program folder is the temporary directory, so files such as Connection.ini and Plant.bmp
    // are read and written there.
    m_pApp = std::make_unique<CStratovueApp>();
    m_pApp->SetProgramFolder(m_pDir->path());
    // The direct COM1 9600 link is set in memory only and no Connection.ini is written; the
    // setup-dialog tests write their own file.
    m_pApp->m_connConfig.m_nConnMode = CONN_DIRECT;
    m_pApp->m_connConfig.m_nComPort = 1;
    m_pApp->m_connConfig.m_nComBaudRate = 9600;
    m_pUi = std::make_unique<CScriptedUi>();
    m_pPort = std::make_unique<CPingOnlyPort>();
    m_pClock = std::make_unique<CFakeClock>();
    // The frame takes the application and UI by reference and the port and clock by pointer, so
    // all of them must outlive it.
    m_pFrame = std::make_unique<CMainFrame>(*m_pApp, *m_pUi, m_pPort.get(), m_pClock.get());
}

void tst_MainFrame::cleanup()
{
    // The frame goes first because it refers to the port, UI and application that are released
    // after it.
    m_pFrame.reset();
    m_pPort.reset();
    m_pUi.reset();
    m_pApp.reset();
    m_pDir.reset();
}

void tst_MainFrame::startsDisconnectedWithTheStartStates()
{
    QCOMPARE(m_pFrame->windowTitle(), QString("Stratovue"));
    QCOMPARE(m_pFrame->ConnectionPaneText(), QString("Disconnected"));
    QCOMPARE(m_pFrame->ConnectionPaneColour(), QColor(255, 255, 0));
    // "10000001": before a connection only Connect and Autodetect are on.
    QCOMPARE(RuledStates(*m_pFrame), QString("10000001"));
    for (int id : {ID_FILE_OPEN, ID_APP_EXIT, ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR,
                   ID_CONNECTION_SETUP, ID_CUSTOMIZE_PLANT, ID_APP_ABOUT, ID_LICENSE, ID_HANDBOOK})
        QVERIFY(m_pFrame->Action(id)->isEnabled());
    QCOMPARE(m_pFrame->Action(ID_FILE_OPEN)->shortcut(), QKeySequence("Ctrl+O"));
    QCOMPARE(m_pFrame->Action(ID_CONNECT)->statusTip(), QString("Connect"));
    QCOMPARE(m_pFrame->Action(ID_DATALOGGER)->toolTip(), QString("Activate Datalogging"));
    QCOMPARE(m_pFrame->Action(ID_FILE_OPEN)->statusTip(), QString("Open an existing file"));
    // Nine buttons and one separator make ten actions.
    QCOMPARE(m_pFrame->ToolBar()->actions().size(), 10); // nine buttons and a separator
    // The instrument list's columns, left to right.
    QTreeWidget* list = m_pFrame->View()->InstrumentList();
    QCOMPARE(list->headerItem()->text(0), QString("Instr. Addr"));
    QCOMPARE(list->headerItem()->text(1), QString("User Code"));
    QCOMPARE(list->headerItem()->text(2), QString("Ser.Num."));
}

void tst_MainFrame::serialConnectAndDisconnect_data()
{
    QTest::addColumn<bool>("serverMode");
    QTest::addColumn<QString>("title");
    // Connected while the scan still runs: Add Instr. waits for its end.
    QTest::addColumn<QString>("connectedStates");
    // "01011000" means Disconnect, Remove and DataLogger are on while Connect and Add are off;
    // server mode also turns on Chat and Server, which gives "01011110".
    QTest::newRow("serial") << false << "Stratovue"
                            << "01011000";
    QTest::newRow("serial with server mode") << true << "Stratovue - SERVER -"
                                             << "01011110";
}

void tst_MainFrame::serialConnectAndDisconnect()
{
    QFETCH(bool, serverMode);
    QFETCH(QString, title);
    QFETCH(QString, connectedStates);
    // Before connecting, the server setting changes none of the ruled commands, which stay
    // "10000001".
    m_pApp->m_connConfig.m_bServerMode = serverMode;
    m_pFrame->UpdateCommandStates();
    QCOMPARE(RuledStates(*m_pFrame), QString("10000001"));

    m_pFrame->Action(ID_CONNECT)->trigger();
    // RunUntil advances the fake clock until the link reports connected, which needs the PING
    // reply from CPingOnlyPort.
    QVERIFY(m_pClock->RunUntil([this] { return m_pFrame->Link().IsConnected(); }));
    QVERIFY(m_pFrame->ConnectionPaneText().startsWith("Connected to COM1 9600 8,N,1 (/"));
    QCOMPARE(m_pFrame->ConnectionPaneColour(), QColor(0, 255, 0));
    QCOMPARE(m_pFrame->windowTitle(), title);
    QCOMPARE(RuledStates(*m_pFrame), connectedStates);
    // m_bAnswer answers Yes to the disconnect confirmation.
    m_pUi->m_bAnswer = true;
    m_pFrame->Action(ID_DISCONNECT)->trigger();
    QVERIFY(m_pUi->m_aQuestions.contains("Confirm disconnection ?"));
    QVERIFY(!m_pFrame->Link().IsConnected());
    QCOMPARE(m_pFrame->ConnectionPaneText(), QString("Disconnected"));
    QCOMPARE(m_pFrame->ConnectionPaneColour(), QColor(255, 255, 0));
    QCOMPARE(RuledStates(*m_pFrame), QString("10000001"));
}

void tst_MainFrame::clientConnectAndDisconnect()
{
    // Client mode goes over the network, so the fake serial port plays no part.
    m_pApp->m_connConfig.m_nConnMode = CONN_CLIENT;
    m_pApp->m_connConfig.m_strIpAddress = "plantpc";
    m_pApp->m_connConfig.m_nIpPort = 5000;
    m_pFrame->Action(ID_CONNECT)->trigger();
    QCOMPARE(m_pFrame->windowTitle(), QString("Stratovue - CLIENT -"));
    // The server's greeting is what connects a client.
    m_pFrame->Link().SetConnected(true);
    // "01001100": Disconnect, DataLogger and Chat are on, while Add and Remove stay off for a
    // client.
    QCOMPARE(RuledStates(*m_pFrame), QString("01001100"));

    m_pFrame->Link().Disconnect();
    QCOMPARE(m_pFrame->ConnectionPaneText(), QString("Disconnected"));
    // A client that disconnects shows red where a serial link shows yellow.
    QCOMPARE(m_pFrame->ConnectionPaneColour(), QColor(255, 0, 0));
    QCOMPARE(RuledStates(*m_pFrame), QString("10000001"));
}

void tst_MainFrame::connectWithoutSettingsOpensConnectionSetup_data()
{
    QTest::addColumn<bool>("confirm");
    QTest::newRow("OK connects") << true;
    QTest::newRow("Cancel leaves it") << false;
}

void tst_MainFrame::connectWithoutSettingsOpensConnectionSetup()
{
    QFETCH(bool, confirm);
    // A first run: no Connection.ini, nothing set.
    m_pApp->m_connConfig = CConnConfig();
    m_pFrame->UpdateCommandStates();
    QString intro;
    bool seen = false;
    // The timer fires once trigger has opened the modal setup dialog and runs inside its event
    // loop; a failed QVERIFY there only leaves the lambda, so seen tells the test whether the
    // dialog was reached.
    QTimer::singleShot(0, this, [&] {
        auto* dlg = qobject_cast<CConnectSetupDlg*>(QApplication::activeModalWidget());
        QVERIFY(dlg != nullptr);
        seen = true;
        // The intro text is read only if it would be shown; otherwise an empty string is kept and
        // the startsWith check fails.
        intro = dlg->IntroLabel()->isVisibleTo(dlg) ? dlg->IntroLabel()->text() : QString();
        if (!confirm) {
            dlg->reject();
            return;
        }
        // Direct to COM offers COM1 at 9600: OK is all a first run needs.
        dlg->DirectRadio()->click();
        dlg->OkButton()->click();
    });
    m_pFrame->Action(ID_CONNECT)->trigger();
    QVERIFY(seen);
    QVERIFY(intro.startsWith("Connect needs to know how to reach the instruments"));
    // The setup dialog warns once that Connection.ini could not be opened, whichever button ends
    // it.
    QCOMPARE(m_pUi->m_aMessages, QStringList{"WARNING: Unable to open file Connection.ini"});
    const QString path = m_pDir->filePath("Connection.ini");
    if (!confirm) {
        // Cancel writes no file, connects nothing and leaves no send timer running.
        QVERIFY(!QFile::exists(path));
        QVERIFY(!m_pFrame->Link().IsConnected());
        QVERIFY(!m_pFrame->Link().IsSendTimerActive());
        return;
    }
    // OK stores direct mode, COM1 and 9600 as the first three lines, and the connect then goes on.
    QCOMPARE(FileLines(path).mid(0, 3),
             (QStringList{"CONN_MODE=0", "COM_PORT=1", "COM_BAUDRATE=9600"}));
    QVERIFY(m_pClock->RunUntil([this] { return m_pFrame->Link().IsConnected(); }));
    QVERIFY(m_pFrame->ConnectionPaneText().startsWith("Connected to COM1 9600 8,N,1 ("));
}

void tst_MainFrame::exitWhileRecordingOffersToSaveTheData()
{
    m_pFrame->show();
    // A window model for address 5 with a matching status record stands in for a connected
    // instrument; recording is switched on so that closing has data to offer.
    CDisplayInstr* model = m_pApp->m_instrWindows.Create(5);
    model->SetUserInterface(m_pUi.get());
    model->SetProgramFolder(m_pApp->ProgramFolder());
    CInstrStatus record;
    record.m_strAddress = "005";
    m_pApp->m_aInstrStatus.Add(record);
    model->SetRecording(true);

    // Confirm Exit?, then the recording's own question, then where to save it.
    m_pUi->m_aAnswers = {true, true};
    m_pUi->m_aFiles = {m_pDir->filePath("kept")};
    QVERIFY(m_pFrame->close());
    QCOMPARE(m_pUi->m_aQuestions,
             (QStringList{"Confirm Exit?", "Do you want to save data on file ?"}));
    // The saved recording gets the ".idn" extension and opens with a USERCODE= line.
    QVERIFY(FileLines(m_pDir->filePath("kept.idn")).first().startsWith("USERCODE="));
}

void tst_MainFrame::missingHandbookAndLicenceAreNamed_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("handbook"); // the HANDBOOK= setting
    QTest::addColumn<QString>("message");
    // %1 in a message is later filled with the program folder, because the message names the full
    // path.
    QTest::newRow("handbook file missing")
        << int(ID_HANDBOOK) << "Handbook.html"
        << "ERROR: Unable to open the handbook %1Handbook.html.\nCheck the HANDBOOK= line of "
           "Stratovue.ini.";
    QTest::newRow("no handbook named")
        << int(ID_HANDBOOK) << ""
        << "ERROR: Stratovue.ini names no handbook: add the line HANDBOOK=Handbook.html.";
    QTest::newRow("licence file missing")
        << int(ID_LICENSE) << ""
        << "ERROR: Unable to open the licence text %1License.txt.";
}

void tst_MainFrame::missingHandbookAndLicenceAreNamed()
{
    QFETCH(int, command);
    QFETCH(QString, handbook);
    QFETCH(QString, message);
    // An empty m_strHandbook means Stratovue.ini names no handbook.
    m_pApp->m_strHandbook = handbook;
    // A window that opened anyway would be empty: close it so the test can tell.
    bool opened = false;
    // Runs once the command has been triggered; any modal window that is up was opened despite the
    // missing file, so it is recorded and closed.
    QTimer::singleShot(0, this, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            opened = true;
            modal->close();
        }
    });
    m_pFrame->Action(command)->trigger();
    // Exactly one message, with the folder put in place of %1, and it carries the exclamation
    // icon.
    QCOMPARE(m_pUi->m_aMessages, QStringList{message.arg(m_pApp->ProgramFolder())});
    QCOMPARE(m_pUi->m_aIcons.first(), MsgIcon::Exclamation);
    QVERIFY(!opened);
    // No dialog belonging to the frame may be left showing.
    for (QDialog* dlg : m_pFrame->findChildren<QDialog*>())
        QVERIFY(!dlg->isVisible());
}

void tst_MainFrame::exitAnsweredNoKeepsTheProgramConnected()
{
    m_pFrame->show();
    m_pFrame->Action(ID_CONNECT)->trigger();
    QVERIFY(m_pClock->RunUntil([this] { return m_pFrame->Link().IsConnected(); }));

    // Answering No to Confirm Exit? makes close() return false, and both the window and the link
    // stay up.
    m_pUi->m_bAnswer = false;
    QVERIFY(!m_pFrame->close());
    QCOMPARE(m_pUi->m_aQuestions.last(), QString("Confirm Exit?"));
    QVERIFY(m_pFrame->isVisible());
    QVERIFY(m_pFrame->Link().IsConnected());
    QVERIFY(m_pFrame->ConnectionPaneText().startsWith("Connected to COM1 9600 8,N,1 (/"));

    // Answered later, as the window's box is: the link goes on meanwhile and the window
    // closes on the answer.
    m_pUi->m_bAnswer = true;
    // m_bHold leaves the question open until AnswerHeld, like a box that does not block, so
    // close() returns false at once.
    m_pUi->m_bHold = true;
    QVERIFY(!m_pFrame->close());
    QCOMPARE(m_pUi->OpenQuestions(), 1);
    // Five seconds of fake time pass while the question is still open, which shows the link keeps
    // running.
    m_pClock->Advance(5000);
    QVERIFY(m_pFrame->isVisible());
    QVERIFY(m_pFrame->Link().IsConnected());
    // The held Yes now closes the window and disconnects the link.
    m_pUi->AnswerHeld();
    QVERIFY(!m_pFrame->isVisible());
    QVERIFY(!m_pFrame->Link().IsConnected());
}

void tst_MainFrame::dataLoggerRunsUntilDisconnectIsConfirmed()
{
    m_pFrame->Action(ID_CONNECT)->trigger();
    QVERIFY(m_pClock->RunUntil([this] { return m_pFrame->Link().IsConnected(); }));
    QVERIFY(m_pFrame->Action(ID_DATALOGGER)->isEnabled());

    const QString path = m_pDir->filePath("Night.ldn");
    // The setup's Browse button takes its file name from m_aFiles.
    m_pUi->m_aFiles = {path};
    bool filled = false;
    // Fills in the logger setup inside its modal loop: the first check box, the file, and a stop
    // date one day later, then accept; if another modal window is active it does nothing and
    // filled stays false.
    QTimer::singleShot(0, this, [&] {
        auto* setup = qobject_cast<CInstrLoggerSetupDlg*>(QApplication::activeModalWidget());
        if (!setup)
            return;
        setup->Check(0)->click();
        setup->BrowseButton()->click();
        setup->StopDate()->setDate(setup->StopDate()->date().addDays(1));
        filled = true;
        setup->accept();
    });
    m_pFrame->Action(ID_DATALOGGER)->trigger();
    QVERIFY(filled);
    auto* logger = m_pFrame->findChild<CInstrLoggerDlg*>();
    QVERIFY(logger && logger->isVisible() && logger->IsRunning());
    QVERIFY(QFile::exists(path));
    // While a logger window exists the command is off, so only one logger runs at a time.
    QVERIFY(!m_pFrame->Action(ID_DATALOGGER)->isEnabled());

    // "Confirm disconnection ?" Yes, "Confirm stop logging ?" No: still connected and logging.
    m_pUi->m_aAnswers = {true, false};
    m_pFrame->Action(ID_DISCONNECT)->trigger();
    QCOMPARE(m_pUi->m_aQuestions.last(), QString("WARNING: Confirm stop logging ?"));
    QVERIFY(m_pFrame->Link().IsConnected());
    QVERIFY(logger->IsRunning());
    m_pUi->m_aAnswers = {true, true};
    m_pFrame->Action(ID_DISCONNECT)->trigger();
    QVERIFY(!m_pFrame->Link().IsConnected());
    QVERIFY(!logger->IsRunning());

    // Closing the window makes the command available again (once connected).
    logger->close();
    // The logger window is removed through the event loop, so QTRY waits for it.
    QTRY_VERIFY(!m_pFrame->findChild<CInstrLoggerDlg*>());
    m_pFrame->Action(ID_CONNECT)->trigger();
    QVERIFY(m_pClock->RunUntil([this] { return m_pFrame->Link().IsConnected(); }));
    QVERIFY(m_pFrame->Action(ID_DATALOGGER)->isEnabled());
}

void tst_MainFrame::customizePlantChecksTheFileAndShowsItOnApply()
{
    // A 4x4 red Plant.bmp in the program folder is the current picture.
    SaveImage(m_pDir->filePath("Plant.bmp"), Qt::red, 4);
    m_pFrame->View()->ReloadPlantPicture(m_pApp->ProgramFolder());
    QCOMPARE(m_pFrame->View()->PlantImage().size(), QSize(4, 4));

    QTemporaryDir other;
    WriteFile(other.filePath("plant.txt"), "text");
    SaveImage(other.filePath("blue.bmp"), Qt::blue, 8);
    bool reloaded = false;
    // The callback stands in for the dialog's Apply: it reloads the view from the program folder.
    CCustomizePlantDlg dlg(*m_pApp, *m_pUi, [&] {
        reloaded = true;
        m_pFrame->View()->ReloadPlantPicture(m_pApp->ProgramFolder());
    });

    // A file without the .bmp extension is refused and the current picture stays 4x4.
    m_pUi->m_strChosenFile = other.filePath("plant.txt");
    dlg.OnLoadFromFile();
    QCOMPARE(m_pUi->m_aMessages, QStringList{"ERROR: bad file extention."});
    QCOMPARE(QImage(m_pDir->filePath("Plant.bmp")).size(), QSize(4, 4));

    // A file that only calls itself a bitmap replaces nothing and is named.
    WriteFile(other.filePath("noise.bmp"), "BM" + QByteArray(300, '\x5a'));
    m_pUi->m_strChosenFile = other.filePath("noise.bmp");
    dlg.OnLoadFromFile();
    // A second message names the path; the picture stays and no plant_old.bmp is made.
    QCOMPARE(m_pUi->m_aMessages.size(), 2);
    QVERIFY(m_pUi->m_aMessages.last().startsWith("ERROR: Unable to load selected file.\n" +
                                                 other.filePath("noise.bmp") + " is not"));
    QCOMPARE(QImage(m_pDir->filePath("Plant.bmp")).size(), QSize(4, 4));
    QVERIFY(!QFile::exists(m_pDir->filePath("plant_old.bmp")));
    m_pUi->m_aMessages.clear();

    m_pUi->m_strChosenFile = other.filePath("blue.bmp");
    // A loadable 8x8 bitmap replaces Plant.bmp, and the 4x4 picture is kept as plant_old.bmp.
    dlg.OnLoadFromFile();
    QVERIFY(m_pUi->m_aMessages.isEmpty());
    QCOMPARE(QImage(m_pDir->filePath("Plant.bmp")).size(), QSize(8, 8));
    QCOMPARE(QImage(m_pDir->filePath("plant_old.bmp")).size(), QSize(4, 4));
    // The view shows the new picture only after Apply.
    QCOMPARE(m_pFrame->View()->PlantImage().size(), QSize(4, 4));
    QVERIFY(!reloaded);
    dlg.OnApply();
    QVERIFY(reloaded);
    QCOMPARE(m_pFrame->View()->PlantImage().size(), QSize(8, 8));
    QCOMPARE(m_pFrame->View()->PlantImage().pixelColor(0, 0), QColor(Qt::blue));

    // An editor that does not start names the setting to change.
    m_pApp->m_settings.m_strPlantEditor = m_pDir->filePath("no-such-editor");
    m_pUi->m_aMessages.clear();
    dlg.OnModifyCurrent();
    // Two messages are expected, and the last one names the PLANT_EDITOR= setting and its path.
    QCOMPARE(m_pUi->m_aMessages.size(), 2);
    QCOMPARE(m_pUi->m_aMessages.last(),
             "ERROR: Unable to start the picture editor.\nPLANT_EDITOR=" +
                 m_pDir->filePath("no-such-editor") +
                 " in Stratovue.ini could not be started: check the "
                 "program's name.");
}

void tst_MainFrame::fileOpenDispatchesByExtension()
{
    m_pUi->m_strChosenFile = m_pDir->filePath("notes.txt");
    m_pFrame->Action(ID_FILE_OPEN)->trigger();
    // The file chooser is asked once, with a filter that offers recording files.
    QCOMPARE(m_pUi->m_aChoices.size(), 1);
    QVERIFY(m_pUi->m_aChoices.first().strFilter.contains("*.idn"));
    // Another kind of file is refused with the kinds that open.
    QCOMPARE(m_pUi->m_aMessages,
             QStringList{"Stratovue opens recording files (.idn) and log files (.ldn) only:\n" +
                         m_pDir->filePath("notes.txt") + " is neither."});
    QVERIFY(m_pFrame->RecentFiles().isEmpty());
    m_pUi->m_aMessages.clear();

    // A recording goes to its viewer and joins the four recent files. The files do not exist:
    // each viewer says so once and is closed again as a user would.
    QTimer closer;
    // Every 10 ms any modal window is closed, as a user would close each viewer after its error.
    connect(&closer, &QTimer::timeout, [] {
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
    });
    closer.start(10);
    for (const char* name : {"a.idn", "b.ldn", "c.idn", "d.idn", "e.ldn"}) {
        m_pUi->m_strChosenFile = m_pDir->filePath(name);
        m_pFrame->Action(ID_FILE_OPEN)->trigger();
    }
    closer.stop();
    // Each file gives one error, and the .idn and .ldn viewers word theirs differently.
    QCOMPARE(m_pUi->m_aMessages.size(), 5);
    QCOMPARE(m_pUi->m_aMessages.first(), QString("ERROR: Unable to open selected file"));
    QCOMPARE(m_pUi->m_aMessages.at(1), QString("ERROR: unable to open LogInstr file."));
    const QStringList recent = m_pFrame->RecentFiles();
    // Five files are opened and four are kept, newest first: e, d, c, b, with a dropped.
    QCOMPARE(recent.size(), 4);
    QCOMPARE(QFileInfo(recent.first()).fileName(), QString("e.ldn"));
    QCOMPARE(QFileInfo(recent.last()).fileName(), QString("b.ldn"));
}

void tst_MainFrame::doubleClickKeepsTheInstrumentWindowInTheView()
{
    m_pFrame->resize(900, 600);
    m_pFrame->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_pFrame.get()));
    CDisplayInstr* model = m_pApp->m_instrWindows.Create(5);
    // Emitting the link's signal lets the frame build the window for the model, as a connection
    // would.
    Q_EMIT m_pFrame->Link().InstrumentWindowCreated(model);
    QWidget* window = m_pFrame->InstrumentWindow(model);
    QVERIFY(window != nullptr);
    CInstrStatus record;
    record.m_strAddress = "005";
    m_pApp->m_aInstrStatus.Add(record);
    m_pFrame->View()->AddInstrumentRow("005", "Boiler", "12345678");

    // The view's rectangle in global coordinates, the same coordinates the window's position uses.
    const QRect view(m_pFrame->View()->mapToGlobal(QPoint()), m_pFrame->View()->size());
    // A third of the view in each direction leaves the window room to move.
    window->resize(view.width() / 3, view.height() / 3);
    window->move(view.topLeft());
    m_pFrame->OnInstrumentRowActivated(0);
    // The first activation puts the window 100 pixels right of and below the view's top-left
    // corner.
    QCOMPARE(window->pos(), view.topLeft() + QPoint(100, 100));
    QVERIFY(window->isVisible());
    // However often it is double-clicked, the window stays inside the main view.
    QSet<int> lefts;
    for (int i = 0; i < 40; ++i) {
        m_pFrame->OnInstrumentRowActivated(0);
        QVERIFY2(view.contains(window->frameGeometry()),
                 qPrintable(QString("step %1 at %2,%3").arg(i).arg(window->x()).arg(window->y())));
        lefts.insert(window->x());
    }
    // At some step the window was put back on the view's left edge, so it wraps round rather than
    // leaving the view.
    QVERIFY(lefts.contains(view.left())); // it came back round

    // Removes the record and the model made here, so neither outlasts the test.
    m_pApp->m_aInstrStatus.RemoveAll();
    m_pApp->m_instrWindows.Remove(5);
}

void tst_MainFrame::connectionSetupStoresTheChosenMode_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QStringList>("written");
    // A direct COM1 9600 file with -1 in every field that mode does not use.
    const QByteArray serial =
        "CONN_MODE=0\r\nCOM_PORT=1\r\nCOM_BAUDRATE=9600\r\nSERVER_MODE=0\r\n"
        "IP_ADDRESS=-1\r\nIP_PORT=-1\r\nMODEM_PORT=-1\r\nMODEM_BAUDRATE=-1\r\n";
    // Each row expects all eight lines, with -1 in the fields the chosen mode leaves unused.
    QTest::newRow("network plantpc:5000")
        << serial << "network"
        << QStringList{"CONN_MODE=1",   "COM_PORT=-1",        "COM_BAUDRATE=-1",
                       "SERVER_MODE=0", "IP_ADDRESS=plantpc", "IP_PORT=5000",
                       "MODEM_PORT=-1", "MODEM_BAUDRATE=-1"};
    QTest::newRow("COM3 at 2400 with server mode")
        << serial << "direct"
        << QStringList{"CONN_MODE=0",   "COM_PORT=3", "COM_BAUDRATE=2400", "SERVER_MODE=1",
                       "IP_ADDRESS=-1", "IP_PORT=-1", "MODEM_PORT=-1",     "MODEM_BAUDRATE=-1"};
}

void tst_MainFrame::connectionSetupStoresTheChosenMode()
{
    QFETCH(QByteArray, stored);
    QFETCH(QString, mode);
    QFETCH(QStringList, written);
    const QString path = m_pDir->filePath("Connection.ini");
    WriteFile(path, stored);
    CConnectSetupDlg dlg(*m_pApp, *m_pUi, false);
    QVERIFY(m_pUi->m_aMessages.isEmpty());
    QVERIFY(dlg.DirectRadio()->isChecked());
    QCOMPARE(dlg.PortCombo()->currentText(), QString("COM1"));
    QCOMPARE(dlg.BaudCombo()->currentText(), QString("9600"));
    // Network is chosen by typing a server and a port; direct by picking the third entries, COM3
    // and 2400, and ticking server mode.
    if (mode == "network") {
        dlg.NetworkRadio()->click();
        dlg.HostCombo()->setEditText("plantpc");
        dlg.IpPortEdit()->setText("5000");
    } else {
        dlg.PortCombo()->setCurrentIndex(2);
        dlg.BaudCombo()->setCurrentIndex(2);
        dlg.ServerCheck()->setChecked(true);
    }
    dlg.OkButton()->click();
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    // The whole file is rewritten with exactly the expected eight lines.
    QCOMPARE(FileLines(path), written);
}

void tst_MainFrame::connectionSetupOnlyShowsWhileConnected()
{
    WriteFile(m_pDir->filePath("Connection.ini"),
              "CONN_MODE=1\r\nIP_ADDRESS=plantpc\r\nIP_PORT=5000\r\n");
    // Built with true, the dialog disables every control and OK, so the stored settings can only
    // be looked at.
    CConnectSetupDlg dlg(*m_pApp, *m_pUi, true);
    QCOMPARE(dlg.HostCombo()->currentText(), QString("plantpc"));
    QCOMPARE(dlg.IpPortEdit()->text(), QString("5000"));
    for (QWidget* w : std::initializer_list<QWidget*>{
             dlg.DirectRadio(), dlg.NetworkRadio(), dlg.PortCombo(), dlg.BaudCombo(),
             dlg.ServerCheck(), dlg.HostCombo(), dlg.IpPortEdit(), dlg.OkButton()})
        QVERIFY(!w->isEnabled());
    dlg.accept();
    // Accepting while disabled leaves the file's three lines as they were.
    QCOMPARE(FileLines(m_pDir->filePath("Connection.ini")).size(), 3);

    // Without a file the dialog says so and shows what the program holds.
    QFile::remove(m_pDir->filePath("Connection.ini"));
    // Without a file the dialog warns that Connection.ini could not be opened.
    CConnectSetupDlg missing(*m_pApp, *m_pUi, false);
    QCOMPARE(m_pUi->m_aMessages, QStringList{"WARNING: Unable to open file Connection.ini"});
}

void tst_MainFrame::connectionSetupRadiosSwitchTheControls()
{
    WriteFile(m_pDir->filePath("Connection.ini"),
              "CONN_MODE=0\r\nCOM_PORT=4\r\nCOM_BAUDRATE=1200\r\n");
    CConnectSetupDlg dlg(*m_pApp, *m_pUi, false);
    QCOMPARE(dlg.PortCombo()->currentText(), QString("COM4"));
    QVERIFY(dlg.PortCombo()->isEnabled());
    QVERIFY(!dlg.HostCombo()->isEnabled());

    dlg.NetworkRadio()->click();
    QVERIFY(!dlg.PortCombo()->isEnabled());
    QVERIFY(!dlg.BaudCombo()->isEnabled());
    QVERIFY(!dlg.ServerCheck()->isEnabled());
    QVERIFY(dlg.HostCombo()->isEnabled());
    // Choosing Network with no stored server port offers 16.
    QCOMPARE(dlg.IpPortEdit()->text(), QString("16"));

    dlg.DirectRadio()->click();
    // The port chosen before stays chosen.
    QCOMPARE(dlg.PortCombo()->currentText(), QString("COM4"));
    QVERIFY(dlg.PortCombo()->isEnabled());
    QVERIFY(!dlg.IpPortEdit()->isEnabled());
}

void tst_MainFrame::connectionSetupChecksWhatIsTyped_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("radio");      // clicked first: "direct", "network" or "" for none
    QTest::addColumn<QString>("host");       // typed into the server box; "keep" types nothing
    QTest::addColumn<QString>("ipPort");     // typed into the server port box; "keep" as well
    QTest::addColumn<QString>("problem");    // start of the message; empty when OK stores
    QTest::addColumn<QStringList>("stores"); // lines the file then holds

    const QByteArray direct = "CONN_MODE=0\r\nCOM_PORT=3\r\nCOM_BAUDRATE=2400\r\n";
    const QByteArray network = "CONN_MODE=1\r\nIP_ADDRESS=plantpc\r\nIP_PORT=5000\r\n";
    const QString keep = "keep";
    // The "keep" rows type nothing into that box, so the stored or offered value is what gets
    // checked.
    QTest::newRow("stored port and rate are kept")
        << direct << "" << keep << keep << "" << QStringList{"COM_PORT=3", "COM_BAUDRATE=2400"};
    QTest::newRow("Direct to COM keeps the stored port")
        << network + "COM_PORT=3\r\n"
        << "direct" << keep << keep << ""
        << QStringList{"CONN_MODE=0", "COM_PORT=3", "COM_BAUDRATE=9600"};
    QTest::newRow("Direct to COM without a stored port offers COM1")
        << QByteArray(network + "COM_PORT=-1\r\n") << "direct" << keep << keep << ""
        << QStringList{"COM_PORT=1"};
    // COM_PORT=12 is not among the offered ports, so OK refuses with a Port message.
    QTest::newRow("port out of range")
        << QByteArray("CONN_MODE=0\r\nCOM_PORT=12\r\nCOM_BAUDRATE=9600\r\n") << "" << keep << keep
        << "ERROR: Port:" << QStringList();
    QTest::newRow("rate that is not offered")
        << QByteArray("CONN_MODE=0\r\nCOM_PORT=1\r\nCOM_BAUDRATE=115200\r\n") << "" << keep << keep
        << "ERROR: Baud rate:" << QStringList();
    QTest::newRow("empty rate") << QByteArray("CONN_MODE=0\r\nCOM_PORT=1\r\nCOM_BAUDRATE=\r\n")
                                << "" << keep << keep << "ERROR: Baud rate:" << QStringList();
    QTest::newRow("no mode chosen") << QByteArray("CONN_MODE=-1\r\n") << "" << keep << keep
                                    << "ERROR: Choose how to connect" << QStringList();
    QTest::newRow("server port of letters") << network << "" << keep << "abc"
                                            << "ERROR: Server port:" << QStringList();
    // Server ports from 1 to 65535 are accepted: 0 and 65536 are refused, while 65535 is stored.
    QTest::newRow("server port 0") << network << "" << keep << "0"
                                   << "ERROR: Server port:" << QStringList();
    QTest::newRow("server port 65536") << network << "" << keep << "65536"
                                       << "ERROR: Server port:" << QStringList();
    QTest::newRow("server port 65535") << network << "" << keep << "65535"
                                       << "" << QStringList{"IP_PORT=65535"};
    QTest::newRow("default server port after choosing Network")
        << direct << "network"
        << "plantpc" << keep << "" << QStringList{"IP_PORT=16"};
    // An empty server name or one with a blank inside is refused, and blanks at either end are
    // trimmed away before storing.
    QTest::newRow("empty server") << network << ""
                                  << "" << keep << "ERROR: Server:" << QStringList();
    QTest::newRow("server with a blank") << network << ""
                                         << "plant pc" << keep << "ERROR: Server:" << QStringList();
    QTest::newRow("server trimmed")
        << network << ""
        << " plantpc " << keep << "" << QStringList{"IP_ADDRESS=plantpc", "IP_PORT=5000"};
}

void tst_MainFrame::connectionSetupChecksWhatIsTyped()
{
    QFETCH(QByteArray, stored);
    QFETCH(QString, radio);
    QFETCH(QString, host);
    QFETCH(QString, ipPort);
    QFETCH(QString, problem);
    QFETCH(QStringList, stores);
    const QString path = m_pDir->filePath("Connection.ini");
    WriteFile(path, stored);
    CConnectSetupDlg dlg(*m_pApp, *m_pUi, false);
    // Ports and rates come from their lists only.
    QVERIFY(!dlg.PortCombo()->isEditable());
    QVERIFY(!dlg.BaudCombo()->isEditable());
    if (radio == "direct")
        dlg.DirectRadio()->click();
    else if (radio == "network")
        dlg.NetworkRadio()->click();
    if (host != "keep") {
        dlg.HostCombo()->clearEditText();
        // keyClicks types key by key as a user would, so any checking done while typing applies.
        QTest::keyClicks(dlg.HostCombo(), host);
    }
    if (ipPort != "keep") {
        dlg.IpPortEdit()->clear();
        QTest::keyClicks(dlg.IpPortEdit(), ipPort);
    }
    dlg.OkButton()->click();

    // An empty problem means OK must store: no message, an Accepted result, and an eight-line file
    // that holds each expected line.
    if (problem.isEmpty()) {
        QVERIFY2(m_pUi->m_aMessages.isEmpty(), qPrintable(m_pUi->m_aMessages.join('|')));
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        const QStringList lines = FileLines(path);
        QCOMPARE(lines.size(), 8);
        for (const QString& line : stores)
            QVERIFY2(lines.contains(line), qPrintable(lines.join(' ')));
    } else {
        // Otherwise there must be exactly one message, starting with the expected text and
        // carrying the exclamation icon, and no acceptance.
        QCOMPARE(m_pUi->m_aMessages.size(), 1);
        QVERIFY2(m_pUi->m_aMessages.first().startsWith(problem),
                 qPrintable(m_pUi->m_aMessages.first()));
        QCOMPARE(m_pUi->m_aIcons.first(), MsgIcon::Exclamation);
        QVERIFY(dlg.result() != int(QDialog::Accepted));
        // Nothing was stored.
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The file's bytes must match what was written, so a refused OK leaves it untouched.
        QCOMPARE(file.readAll(), stored);
    }
}

void tst_MainFrame::connectionSetupShowsTheDeviceOfEachPort()
{
    WriteFile(m_pDir->filePath("Connection.ini"), "CONN_MODE=0\r\nCOM_PORT=2\r\n");
    // COM2 is mapped to a device, and both the label and the tooltip of entry 1, COM2, show it.
    m_pApp->m_settings.m_mapComDevices.insert(2, "/dev/ttyUSB0");
    CConnectSetupDlg dlg(*m_pApp, *m_pUi, false);
    QCOMPARE(dlg.DeviceLabel()->text(), QString("Device: /dev/ttyUSB0"));
    QCOMPARE(dlg.PortCombo()->itemData(1, Qt::ToolTipRole).toString(), QString("/dev/ttyUSB0"));
    // Entry 2, COM3, has no mapping, and the test expects "/dev/ttyS2" in the label.
    dlg.PortCombo()->setCurrentIndex(2);
    QCOMPARE(dlg.DeviceLabel()->text(), QString("Device: /dev/ttyS2"));
}

void tst_MainFrame::connectionPaneShowsLongTextsWhole()
{
    m_pFrame->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_pFrame.get()));
    const QString text = "Remote Conn: monitoring-server.plant.example.com";
    // A green text too long for a 200-pixel pane.
    m_pFrame->SetConnectionPane(text, QColor(0, 255, 0), QColor(0, 255, 255));
    QLabel* pane = nullptr;
    for (QLabel* label : m_pFrame->statusBar()->findChildren<QLabel*>())
        if (label->text() == text)
            pane = label;
    QVERIFY(pane != nullptr);
    // The status bar lays itself out through events, so QTRY waits until the pane is wide enough
    // to show the whole text.
    QTRY_VERIFY(pane->contentsRect().width() >= pane->fontMetrics().horizontalAdvance(text));
    // Short texts keep the pane at its 200 pixels.
    m_pFrame->SetConnectionPane("Disconnected", QColor(255, 255, 0), QColor(128, 0, 0));
    // After a short text the pane shrinks back to exactly 200 pixels.
    QTRY_COMPARE(pane->width(), 200);
}

QTEST_MAIN(tst_MainFrame)
#include "tst_mainframe.moc"

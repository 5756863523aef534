#include "app/commandstate.h"
#include "app/customizeplantdlg.h"
#include "app/mainframe.h"
#include "app/stratovueapp.h"
#include "app/stratovueview.h"
#include "fakeclock.h"
#include "link/connectsetupdlg.h"
#include "link/instrlink.h"
#include "link/serialport.h"
#include "monitor/displayinstr.h"
#include "scriptedui.h"

#include <QtTest>
#include <QtWidgets>

namespace {
// A bus on which every instrument answers PING and nothing else.
class CPingOnlyPort : public ISerialPort
{
public:
    bool Open(const QString&, int) override
    {
        m_bOpen = true;
        return true;
    }
    void Close() override { m_bOpen = false; }
    bool IsOpen() const override { return m_bOpen; }
    void Write(const QByteArray& bytes) override
    {
        if (bytes.mid(4, 2) == "P0") {
            m_pending += "P\r\n";
            QMetaObject::invokeMethod(
                this, [this] { Q_EMIT ReadyRead(); }, Qt::QueuedConnection);
        }
    }
    void Purge() override { m_pending.clear(); }
    QByteArray ReadAll() override { return std::exchange(m_pending, QByteArray()); }
    QString ErrorText() const override { return QString(); }

private:
    bool m_bOpen = false;
    QByteArray m_pending;
};

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

void SaveImage(const QString& path, const QColor& colour, int size)
{
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(colour);
    QVERIFY(image.save(path, "BMP"));
}

// Connect, Disconnect, Add, Remove, DataLogger, Chat, Server, Autodetect as 1/0.
QString RuledStates(const CMainFrame& frame)
{
    QString out;
    for (int id : {ID_CONNECT, ID_DISCONNECT, ID_ADD_INSTR, ID_REMOVE_INSTR, ID_DATALOGGER,
                   ID_CHAT_WINDOWS, ID_SERVER_WINDOWS, ID_AUTODETECT})
        out += frame.Action(id)->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
    return out;
}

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
    void exitAnsweredNoKeepsTheProgramConnected();
    void customizePlantChecksTheFileAndShowsItOnApply();
    void fileOpenDispatchesByExtension();
    void doubleClickMovesTheInstrumentWindow();
    void connectionSetupStoresTheChosenMode_data();
    void connectionSetupStoresTheChosenMode();
    void connectionSetupOnlyShowsWhileConnected();
    void connectionSetupRadiosSwitchTheControls();
    void connectionPaneShowsLongTextsWhole();

private:
    std::unique_ptr<QTemporaryDir> m_pDir;
    std::unique_ptr<CStratovueApp> m_pApp;
    std::unique_ptr<CScriptedUi> m_pUi;
    std::unique_ptr<CPingOnlyPort> m_pPort;
    std::unique_ptr<CFakeClock> m_pClock;
    std::unique_ptr<CMainFrame> m_pFrame;
};

void tst_MainFrame::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName("StratovueTest");
    QCoreApplication::setApplicationName("tst_mainframe");
}

void tst_MainFrame::init()
{
    QSettings().clear();
    m_pDir = std::make_unique<QTemporaryDir>();
    // One known instrument keeps the scan to a single PING.
    WriteFile(m_pDir->filePath("NetConfig.ini"), "ADDR=005;USER=Boiler;SERIAL=12345678\r\n");
    m_pApp = std::make_unique<CStratovueApp>();
    m_pApp->SetProgramFolder(m_pDir->path());
    m_pApp->m_connConfig.m_nConnMode = 0;
    m_pApp->m_connConfig.m_nComPort = 1;
    m_pApp->m_connConfig.m_nComBaudRate = 9600;
    m_pUi = std::make_unique<CScriptedUi>();
    m_pPort = std::make_unique<CPingOnlyPort>();
    m_pClock = std::make_unique<CFakeClock>();
    m_pFrame = std::make_unique<CMainFrame>(*m_pApp, *m_pUi, m_pPort.get(), m_pClock.get());
}

void tst_MainFrame::cleanup()
{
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
    QCOMPARE(RuledStates(*m_pFrame), QString("10000001"));
    for (int id : {ID_FILE_OPEN, ID_APP_EXIT, ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR,
                   ID_CONNECTION_SETUP, ID_CUSTOMIZE_PLANT, ID_APP_ABOUT, ID_LICENSE, ID_HANDBOOK})
        QVERIFY(m_pFrame->Action(id)->isEnabled());
    QCOMPARE(m_pFrame->Action(ID_FILE_OPEN)->shortcut(), QKeySequence("Ctrl+O"));
    QCOMPARE(m_pFrame->Action(ID_CONNECT)->statusTip(), QString("Connect"));
    QCOMPARE(m_pFrame->Action(ID_DATALOGGER)->toolTip(), QString("Activate Datalogging"));
    QCOMPARE(m_pFrame->Action(ID_FILE_OPEN)->statusTip(), QString("Open an existing file"));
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
    QTest::addColumn<QString>("connectedStates");
    QTest::newRow("serial") << false << "Stratovue"
                            << "01111000";
    QTest::newRow("serial with server mode") << true << "Stratovue - SERVER -"
                                             << "01111110";
}

void tst_MainFrame::serialConnectAndDisconnect()
{
    QFETCH(bool, serverMode);
    QFETCH(QString, title);
    QFETCH(QString, connectedStates);
    m_pApp->m_connConfig.m_bServerMode = serverMode ? 1 : 0;
    m_pFrame->UpdateCommandStates();
    QCOMPARE(RuledStates(*m_pFrame), QString("10000001"));

    m_pFrame->Action(ID_CONNECT)->trigger();
    QVERIFY(m_pClock->RunUntil([this] { return m_pFrame->Link().IsConnected(); }));
    QCOMPARE(m_pFrame->ConnectionPaneText(), QString("Connected to COM1 9600 8,N,1"));
    QCOMPARE(m_pFrame->ConnectionPaneColour(), QColor(0, 255, 0));
    QCOMPARE(m_pFrame->windowTitle(), title);
    QCOMPARE(RuledStates(*m_pFrame), connectedStates);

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
    m_pApp->m_connConfig.m_nConnMode = 1;
    m_pApp->m_connConfig.m_strIpAddress = "plantpc";
    m_pApp->m_connConfig.m_nIpPort = 5000;
    m_pFrame->Action(ID_CONNECT)->trigger();
    QCOMPARE(m_pFrame->windowTitle(), QString("Stratovue - CLIENT -"));
    // The server's greeting is what connects a client.
    m_pFrame->Link().SetConnected(true);
    QCOMPARE(RuledStates(*m_pFrame), QString("01001100"));

    QVERIFY(m_pFrame->Link().Disconnect());
    QCOMPARE(m_pFrame->ConnectionPaneText(), QString("Disconnected"));
    QCOMPARE(m_pFrame->ConnectionPaneColour(), QColor(255, 0, 0));
    QCOMPARE(RuledStates(*m_pFrame), QString("10000001"));
}

void tst_MainFrame::exitAnsweredNoKeepsTheProgramConnected()
{
    m_pFrame->show();
    m_pFrame->Action(ID_CONNECT)->trigger();
    QVERIFY(m_pClock->RunUntil([this] { return m_pFrame->Link().IsConnected(); }));

    m_pUi->m_bAnswer = false;
    QVERIFY(!m_pFrame->close());
    QCOMPARE(m_pUi->m_aQuestions.last(), QString("Confirm Exit?"));
    QVERIFY(m_pFrame->isVisible());
    QVERIFY(m_pFrame->Link().IsConnected());
    QCOMPARE(m_pFrame->ConnectionPaneText(), QString("Connected to COM1 9600 8,N,1"));

    m_pUi->m_bAnswer = true;
    QVERIFY(m_pFrame->close());
    QVERIFY(!m_pFrame->Link().IsConnected());
}

void tst_MainFrame::customizePlantChecksTheFileAndShowsItOnApply()
{
    SaveImage(m_pDir->filePath("Plant.bmp"), Qt::red, 4);
    m_pFrame->View()->ReloadPlantPicture(m_pApp->ProgramFolder());
    QCOMPARE(m_pFrame->View()->PlantImage().size(), QSize(4, 4));

    QTemporaryDir other;
    WriteFile(other.filePath("plant.txt"), "text");
    SaveImage(other.filePath("blue.bmp"), Qt::blue, 8);
    bool reloaded = false;
    CCustomizePlantDlg dlg(*m_pApp, *m_pUi, [&] {
        reloaded = true;
        m_pFrame->View()->ReloadPlantPicture(m_pApp->ProgramFolder());
    });

    m_pUi->m_strChosenFile = other.filePath("plant.txt");
    dlg.OnLoadFromFile();
    QCOMPARE(m_pUi->m_aMessages, QStringList{"ERROR: bad file extention."});
    QCOMPARE(QImage(m_pDir->filePath("Plant.bmp")).size(), QSize(4, 4));

    m_pUi->m_strChosenFile = other.filePath("blue.bmp");
    dlg.OnLoadFromFile();
    QCOMPARE(m_pUi->m_aMessages.size(), 1);
    QCOMPARE(QImage(m_pDir->filePath("Plant.bmp")).size(), QSize(8, 8));
    QCOMPARE(QImage(m_pDir->filePath("plant_old.bmp")).size(), QSize(4, 4));
    // The view shows the new picture only after Apply.
    QCOMPARE(m_pFrame->View()->PlantImage().size(), QSize(4, 4));
    QVERIFY(!reloaded);
    dlg.OnApply();
    QVERIFY(reloaded);
    QCOMPARE(m_pFrame->View()->PlantImage().size(), QSize(8, 8));
    QCOMPARE(m_pFrame->View()->PlantImage().pixelColor(0, 0), QColor(Qt::blue));
}

void tst_MainFrame::fileOpenDispatchesByExtension()
{
    m_pUi->m_strChosenFile = m_pDir->filePath("notes.txt");
    m_pFrame->Action(ID_FILE_OPEN)->trigger();
    QCOMPARE(m_pUi->m_aChoices.size(), 1);
    QVERIFY(m_pUi->m_aChoices.first().strFilter.contains("*.idn"));
    QVERIFY(m_pUi->m_aMessages.isEmpty());
    QVERIFY(m_pFrame->RecentFiles().isEmpty());

    // A recording goes to its viewer and joins the four recent files.
    for (const char* name : {"a.idn", "b.ldn", "c.idn", "d.idn", "e.ldn"}) {
        m_pUi->m_strChosenFile = m_pDir->filePath(name);
        m_pFrame->Action(ID_FILE_OPEN)->trigger();
    }
    QCOMPARE(m_pUi->m_aMessages.size(), 5);
    const QStringList recent = m_pFrame->RecentFiles();
    QCOMPARE(recent.size(), 4);
    QCOMPARE(QFileInfo(recent.first()).fileName(), QString("e.ldn"));
    QCOMPARE(QFileInfo(recent.last()).fileName(), QString("b.ldn"));
}

void tst_MainFrame::doubleClickMovesTheInstrumentWindow()
{
    CDisplayInstr* model = new CDisplayInstr(&m_pFrame->Link());
    Q_EMIT m_pFrame->Link().InstrumentWindowCreated(model);
    QWidget* window = m_pFrame->InstrumentWindow(model);
    QVERIFY(window != nullptr);
    CInstrStatus record;
    record.m_strAddress = "005";
    record.m_pDisplayDlg = model;
    m_pApp->m_aInstrStatus.Add(record);
    m_pFrame->View()->AddInstrumentRow("005", "Boiler", "12345678");

    const QPoint start = window->pos();
    m_pFrame->OnInstrumentRowActivated(0);
    QCOMPARE(window->pos(), start + QPoint(100, 100));
    m_pFrame->OnInstrumentRowActivated(0);
    QCOMPARE(window->pos(), start + QPoint(200, 200));
    QVERIFY(window->isVisible());

    m_pApp->m_aInstrStatus.RemoveAll();
    delete model;
}

void tst_MainFrame::connectionSetupStoresTheChosenMode_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QStringList>("written");
    const QByteArray serial =
        "CONN_MODE=0\r\nCOM_PORT=1\r\nCOM_BAUDRATE=9600\r\nSERVER_MODE=0\r\n"
        "IP_ADDRESS=-1\r\nIP_PORT=-1\r\nMODEM_PORT=-1\r\nMODEM_BAUDRATE=-1\r\n";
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
    QCOMPARE(FileLines(path), written);
}

void tst_MainFrame::connectionSetupOnlyShowsWhileConnected()
{
    WriteFile(m_pDir->filePath("Connection.ini"),
              "CONN_MODE=1\r\nIP_ADDRESS=plantpc\r\nIP_PORT=5000\r\n");
    CConnectSetupDlg dlg(*m_pApp, *m_pUi, true);
    QCOMPARE(dlg.HostCombo()->currentText(), QString("plantpc"));
    QCOMPARE(dlg.IpPortEdit()->text(), QString("5000"));
    for (QWidget* w : std::initializer_list<QWidget*>{
             dlg.DirectRadio(), dlg.NetworkRadio(), dlg.PortCombo(), dlg.BaudCombo(),
             dlg.ServerCheck(), dlg.HostCombo(), dlg.IpPortEdit(), dlg.OkButton()})
        QVERIFY(!w->isEnabled());
    dlg.accept();
    QCOMPARE(FileLines(m_pDir->filePath("Connection.ini")).size(), 3);

    // Without a file the dialog says so and shows what the program holds.
    QFile::remove(m_pDir->filePath("Connection.ini"));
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
    QCOMPARE(dlg.IpPortEdit()->text(), QString("16"));

    dlg.DirectRadio()->click();
    QCOMPARE(dlg.PortCombo()->currentText(), QString("COM2"));
    QVERIFY(dlg.PortCombo()->isEnabled());
    QVERIFY(!dlg.IpPortEdit()->isEnabled());
}

void tst_MainFrame::connectionPaneShowsLongTextsWhole()
{
    m_pFrame->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_pFrame.get()));
    const QString text = "Remote Conn: monitoring-server.plant.example.com";
    m_pFrame->SetConnectionPane(text, QColor(0, 255, 0), QColor(0, 255, 255));
    QLabel* pane = nullptr;
    for (QLabel* label : m_pFrame->statusBar()->findChildren<QLabel*>())
        if (label->text() == text)
            pane = label;
    QVERIFY(pane != nullptr);
    QTRY_VERIFY(pane->contentsRect().width() >= pane->fontMetrics().horizontalAdvance(text));
    // Short texts keep the pane at its 200 pixels.
    m_pFrame->SetConnectionPane("Disconnected", QColor(255, 255, 0), QColor(128, 0, 0));
    QTRY_COMPARE(pane->width(), 200);
}

QTEST_MAIN(tst_MainFrame)
#include "tst_mainframe.moc"

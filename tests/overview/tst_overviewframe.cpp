/*
 * Drives the whole main window against a scripted bus, a fake serial port and a fake clock, and
 * checks that the plant overview's live list, marker layer and alarm log work inside it. Before
 * each test, init clears the alarm log and the marker file, writes a two-instrument network config
 * and a blank 320 x 200 plant picture into the temporary folder, and then builds a window. A test
 * can call MakeFrame again to start a fresh window on the same folder. ConnectAndRead connects the
 * link and runs the fake clock until both instruments show a temperature, and it records the
 * window models the link creates so WindowModel can find them by address.
 */
#include "app/mainframe.h"
#include "app/stratovueapp.h"
#include "app/stratovueview.h"
#include "fakebus.h"
#include "fakeclock.h"
#include "fakeserialport.h"
#include "link/instrlink.h"
#include "monitor/displayinstr.h"
#include "overview/alarmlistdlg.h"
#include "overview/livelistview.h"
#include "overview/markerlayer.h"
#include "overview/plantoverview.h"
#include "registry/netconfig.h"
#include "scriptedui.h"
#include "testfiles.h"

#include <QPointer>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

namespace {
// The ten minutes (600 * 1000 ms) of fake-clock time that ConnectAndRead hands to RunUntil before
// it gives up.
constexpr qint64 kLimitMs = 600 * 1000;
} // namespace

// The main window over the scripted bus, in a program folder that outlives one window, so a
// second window shows what the first one kept.
class tst_OverviewFrame : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void liveListReplacesThePlainListAndFollowsTheBus();
    void markerClickBringsTheInstrumentWindowBack();
    void alarmsAndMarkersAreThereAgainAtTheNextStart();
    void unusedOverviewWritesNothing();
    void unreadableLinesAreNamedAtStart();

private:
    void MakeFrame();
    bool ConnectAndRead();
    // The window model the link made for an instrument.
    CDisplayInstr* WindowModel(int address) const;
    CLiveListModel& List() { return m_pFrame->Overview().List(); }
    QString Path(const char* name) const { return m_dir.filePath(QLatin1String(name)); }

    // Lives for the whole test run, so the files one window writes are the ones the next window
    // loads.
    QTemporaryDir m_dir;
    CFakeBus m_bus;
    CFakeClock m_clock;
    std::unique_ptr<CStratovueApp> m_pApp;
    std::unique_ptr<CScriptedUi> m_pUi;
    std::unique_ptr<CFakeSerialPort> m_pPort;
    std::unique_ptr<CMainFrame> m_pFrame;
    // QPointer entries turn null if a model is destroyed, which is why WindowModel skips null
    // entries.
    QList<QPointer<CDisplayInstr>> m_aWindowModels;
};

void tst_OverviewFrame::initTestCase()
{
    // Test mode makes QStandardPaths use test locations instead of the user's real ones, and the
    // two names set below keep these settings apart from the application's own.
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName("StratovueTest");
    QCoreApplication::setApplicationName("tst_overviewframe");
    // 005 over its limits (the fake's alert defaults), 006 with its alerts off.
    m_bus.m_mapInstruments[5] = SFakeInstrument();
    SFakeInstrument quiet;
    quiet.strUser = "Cold room";
    quiet.mapOverride.insert("RR", "R0000");
    m_bus.m_mapInstruments[6] = quiet;
}

void tst_OverviewFrame::init()
{
    // Removing the files makes each test start with no alarms and no markers, whatever an earlier
    // test saved.
    for (const char* name : {"AlarmLog.txt", "PlantMarkers.ini"})
        QFile::remove(Path(name));
    WriteFile(
        Path(NETCONFIG_INI),
        "ADDR=005;USER=Boiler;SERIAL=12345678\r\nADDR=006;USER=Cold room;SERIAL=12345678\r\n");
    QImage plant(320, 200, QImage::Format_RGB32);
    plant.fill(Qt::white);
    QVERIFY(plant.save(Path("Plant.bmp"), "BMP"));
    MakeFrame();
}

void tst_OverviewFrame::MakeFrame()
{
    // The frame holds a raw pointer to the port and a reference to the application, so it is
    // destroyed before either of them is replaced.
    m_pFrame.reset();
    m_pPort.reset();
    m_pApp = std::make_unique<CStratovueApp>();
    m_pApp->SetProgramFolder(m_dir.path());
    m_pApp->m_connConfig.m_nConnMode = CONN_DIRECT;
    m_pApp->m_connConfig.m_nComPort = 1;
    m_pApp->m_connConfig.m_nComBaudRate = 9600;
    m_pUi = std::make_unique<CScriptedUi>();
    m_pPort = std::make_unique<CFakeSerialPort>();
    // The lambda reads m_bus on every request, so overrides a test sets afterwards still change
    // the answers.
    m_pPort->m_fnResponder = [this](const QByteArray& frame) { return m_bus.Answer(frame); };
    m_pFrame = std::make_unique<CMainFrame>(*m_pApp, *m_pUi, m_pPort.get(), &m_clock);
    // A fixed size gives the geometry comparisons a known starting point.
    m_pFrame->resize(900, 600);
    m_pFrame->show();
}

void tst_OverviewFrame::cleanup()
{
    // Tests that already disconnected are left as they are; the window is then destroyed before
    // the port, UI and application it refers to.
    if (m_pFrame && m_pFrame->Link().IsConnected())
        m_pFrame->Link().Disconnect();
    m_pFrame.reset();
    m_pPort.reset();
    m_pUi.reset();
    m_pApp.reset();
}

// A linear search that returns the first live model with that address, or nullptr when none was
// created or the model has gone.
CDisplayInstr* tst_OverviewFrame::WindowModel(int address) const
{
    for (CDisplayInstr* model : m_aWindowModels)
        if (model && model->m_nAddress == address)
            return model;
    return nullptr;
}

bool tst_OverviewFrame::ConnectAndRead()
{
    m_aWindowModels.clear();
    connect(&m_pFrame->Link(), &CInstrLink::InstrumentWindowCreated, this,
            [this](CDisplayInstr* model) { m_aWindowModels.append(model); });
    m_pFrame->Link().Connect();
    // Returns false if both rows and both temperatures are not present within kLimitMs of fake
    // time.
    return m_clock.RunUntil(
        [this] {
            return List().rowCount() == 2 && !List().TemperatureOf(5).isEmpty() &&
                   !List().TemperatureOf(6).isEmpty();
        },
        kLimitMs);
}

void tst_OverviewFrame::liveListReplacesThePlainListAndFollowsTheBus()
{
    QVERIFY(QTest::qWaitForWindowExposed(m_pFrame.get()));
    CStratovueView* view = m_pFrame->View();
    // The live list sits in the plain list's place: the plain list is hidden and both have the
    // same geometry.
    QVERIFY(view->LiveList()->isVisible());
    QVERIFY(!view->InstrumentList()->isVisible());
    QCOMPARE(view->LiveList()->geometry(), view->InstrumentList()->geometry());
    QVERIFY(ConnectAndRead());
    // The plain list still gets its rows, for whoever reads it.
    QCOMPARE(view->InstrumentList()->topLevelItemCount(), 2);
    QAbstractItemModel* shown = view->LiveList()->model();
    QCOMPARE(shown->index(1, LIVE_COL_USER_CODE).data().toString(), QString("Cold room"));
    // Row 0 is 005, which reads over its limits; row 1 is 006, whose alerts are off.
    QCOMPARE(shown->index(0, LIVE_COL_STATE).data().toString(), QString("Alarm"));
    QCOMPARE(shown->index(1, LIVE_COL_STATE).data().toString(), QString("Online"));
    // Double-click on a live row is a double-click on the instrument list.
    QWidget* window = m_pFrame->InstrumentWindow(WindowModel(6));
    QVERIFY(window);
    // The window is hidden first, so it can only become visible again through the activation of
    // row 1 (006).
    window->hide();
    Q_EMIT view->LiveList()->RowActivated(1);
    QVERIFY(window->isVisible());
    // A resize moves the live list with the plain one.
    m_pFrame->resize(1200, 700);
    // Lets the resize and the layout events run before the geometries are compared.
    QCoreApplication::processEvents();
    QCOMPARE(view->LiveList()->geometry(), view->InstrumentList()->geometry());
}

void tst_OverviewFrame::markerClickBringsTheInstrumentWindowBack()
{
    QVERIFY(QTest::qWaitForWindowExposed(m_pFrame.get()));
    QVERIFY(ConnectAndRead());
    CPlantMarkerLayer* layer = m_pFrame->View()->MarkerLayer();
    // The size equals the Plant.bmp that init writes.
    QCOMPARE(layer->PictureRect().size(), QSizeF(320, 200));
    // The picture's centre is the fraction (0.5, 0.5), which is checked at the end.
    QVERIFY(layer->PlaceAt(6, layer->PictureRect().center()));
    QWidget* window = m_pFrame->InstrumentWindow(WindowModel(6));
    QVERIFY(window);
    window->showMinimized();
    const QPoint at = layer->MarkerRect(6).center().toPoint();
    QTest::mouseClick(layer, Qt::LeftButton, Qt::NoModifier, at);
    QVERIFY(window->isVisible());
    QVERIFY(!window->isMinimized());
    // The click moved nothing.
    QCOMPARE(*m_pFrame->Overview().Markers().Position(6), QPointF(0.5, 0.5));
}

void tst_OverviewFrame::alarmsAndMarkersAreThereAgainAtTheNextStart()
{
    QVERIFY(ConnectAndRead());
    CAlarmLog& alarms = m_pFrame->Overview().Alarms();
    QVERIFY(alarms.HasUnacknowledged(5));
    QVERIFY(!alarms.HasUnacknowledged(6));
    // Kept so the next window can be checked for the same number of alarms.
    const int raised = int(alarms.Alarms().size());
    CAlarmListDlg* dlg = m_pFrame->ShowAlarmList();
    QVERIFY(dlg->isVisible());
    QCOMPARE(m_pFrame->ShowAlarmList(), dlg); // one window, brought back
    dlg->SetUserName("alice");
    dlg->AcknowledgeAll();
    QVERIFY(m_pFrame->View()->MarkerLayer()->PlaceAt(5, QPointF(450, 180)));

    // Exit and start again in the same folder.
    m_pFrame->Link().Disconnect();
    MakeFrame();
    CPlantOverview& again = m_pFrame->Overview();
    // An empty problem list shows that the files written by the first window read back without
    // error.
    QVERIFY(again.LoadProblems().isEmpty());
    QCOMPARE(int(again.Alarms().Alarms().size()), raised);
    QCOMPARE(again.Alarms().UnacknowledgedCount(), 0);
    // The first alarm carries the user name that was set on the dialog before AcknowledgeAll.
    QCOMPARE(again.Alarms().Alarms().first().strAckBy, QString("alice"));
    QVERIFY(again.Markers().Position(5).has_value());
    QVERIFY(!m_pFrame->View()->MarkerLayer()->MarkerRect(5).isEmpty());
}

void tst_OverviewFrame::unusedOverviewWritesNothing()
{
    // 005 is quietened too, so no alarm is raised and no marker is placed during the run.
    m_bus.m_mapInstruments[5].mapOverride.insert("RR", "R0000");
    QVERIFY(ConnectAndRead());
    // Another 10 s of fake time passes, so anything written on a timer would also have been
    // written.
    m_clock.Advance(10000);
    m_pFrame->Link().Disconnect();
    QVERIFY(!QFile::exists(Path("AlarmLog.txt")));
    QVERIFY(!QFile::exists(Path("PlantMarkers.ini")));
    // m_bus is filled once in initTestCase and shared by later tests, so the override has to be
    // undone here.
    m_bus.m_mapInstruments[5].mapOverride.clear();
}

void tst_OverviewFrame::unreadableLinesAreNamedAtStart()
{
    // The second line stops partway through a field, and the second marker line has coordinates
    // that are not numbers.
    WriteFile(Path("AlarmLog.txt"), "raised\t2026-03-14T09:30:05+01:00\t1\t005\tBoiler\tHigh\n"
                                    "raised\t2026-03-14T09:3");
    WriteFile(Path("PlantMarkers.ini"), "005=0.5;0.5\n006=half;way\n");
    MakeFrame();
    // Both load problems are reported together in a single message at start.
    QCOMPARE(m_pUi->m_aMessages.size(), 1);
    const QString message = m_pUi->m_aMessages.first();
    QVERIFY2(message.contains("AlarmLog.txt: line 2 is not an alarm event"), qPrintable(message));
    QVERIFY2(message.contains("PlantMarkers.ini: line 2: \"006=half;way\""), qPrintable(message));
    // The good lines are kept.
    QCOMPARE(m_pFrame->Overview().Alarms().Alarms().size(), 1);
    QVERIFY(m_pFrame->Overview().Markers().Position(5).has_value());
}

QTEST_MAIN(tst_OverviewFrame)
#include "tst_overviewframe.moc"

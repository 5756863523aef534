// Instrument windows come back where the user left them, through the main window and the
// link on a scripted bus.
#include "app/mainframe.h"
#include "app/stratovueapp.h"
#include "fakebus.h"
#include "fakeclock.h"
#include "fakeserialport.h"
#include "link/instrlink.h"
#include "linkrig.h"
#include "monitor/displayinstr.h"
#include "monitor/windowlayout.h"
#include "registry/netconfig.h"
#include "scriptedui.h"
#include "testfiles.h"

#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>
#include <QtWidgets>

namespace {
constexpr qint64 kLimitMs = 600 * 1000;

// One run of the program in a folder: application object, frame and a bus with 5 and 6.
struct SRun
{
    CStratovueApp app;
    CScriptedUi ui;
    CFakeSerialPort port;
    CFakeBus bus;
    CFakeClock clock;
    std::unique_ptr<CMainFrame> frame;

    explicit SRun(const QString& folder)
    {
        ConfigureDirectCom1(app, folder);
        bus.m_mapInstruments[5] = SFakeInstrument();
        bus.m_mapInstruments[6] = SFakeInstrument();
        AnswerThroughBus(port, bus);
        frame = std::make_unique<CMainFrame>(app, ui, &port, &clock);
        frame->show();
    }
    ~SRun()
    {
        // The window models go with the link: it goes before the port and clock it uses.
        frame.reset();
    }
    QWidget* Window(int index) const
    {
        if (index >= app.m_aInstrStatus.GetSize())
            return nullptr;
        return frame->InstrumentWindow(
            app.m_instrWindows.Find(app.m_aInstrStatus.GetAt(index).GetAddressValue()));
    }
    // Connected, brought up, both windows shown.
    bool Connect()
    {
        frame->Link().Connect();
        return clock.RunUntil(
            [this] {
                QWidget* a = Window(0);
                QWidget* b = Window(1);
                return a && b && a->isVisible() && b->isVisible();
            },
            kLimitMs);
    }
};

QString FolderFile(const QTemporaryDir& dir, const char* name)
{
    return dir.filePath(QLatin1String(name));
}
} // namespace

class tst_InstrWindowLayout : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void windowComesBackAfterReconnectAndRestart();
    void positionOffEveryScreenIsPulledBack();
};

void tst_InstrWindowLayout::windowComesBackAfterReconnectAndRestart()
{
    QTemporaryDir dir;
    WriteFile(FolderFile(dir, NETCONFIG_INI),
              "ADDR=005;USER=Boiler;SERIAL=12345678\r\nADDR=006;USER=Roof;SERIAL=12345678\r\n");
    QRect moved;
    QRect placed;
    {
        SRun run(dir.path());
        QVERIFY(run.Connect());
        placed = run.Window(0)->geometry();
        // The user drags the second window somewhere else (its size is fixed).
        run.Window(1)->move(260, 170);
        QCoreApplication::processEvents();
        moved = run.Window(1)->geometry();
        QVERIFY(moved != placed);

        // Disconnect and Connect make the windows again.
        QVERIFY(Disconnected(run.frame->Link()) == true);
        QCOMPARE(run.Window(0), nullptr);
        // The widgets go once the event loop comes round.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(ReadFile(FolderFile(dir, WINDOW_LAYOUT_INI))
                    .contains(QStringLiteral("ADDR=006;X=%1;Y=%2;W=%3;H=%4\r\n")
                                  .arg(moved.x())
                                  .arg(moved.y())
                                  .arg(moved.width())
                                  .arg(moved.height())
                                  .toLatin1()));
        QVERIFY(run.Connect());
        QCOMPARE(run.Window(1)->geometry(), moved);
        QCOMPARE(run.Window(0)->geometry(), placed);
    }
    // The program starts again in the same folder.
    SRun again(dir.path());
    QVERIFY(again.Connect());
    QCOMPARE(again.Window(1)->geometry(), moved);
    QCOMPARE(again.Window(0)->geometry(), placed);
}

void tst_InstrWindowLayout::positionOffEveryScreenIsPulledBack()
{
    QTemporaryDir dir;
    WriteFile(FolderFile(dir, NETCONFIG_INI),
              "ADDR=005;USER=Boiler;SERIAL=12345678\r\nADDR=006;USER=Roof;SERIAL=12345678\r\n");
    // Saved on a second screen that is no longer there, smaller than the window can be.
    WriteFile(FolderFile(dir, WINDOW_LAYOUT_INI), "ADDR=005;X=5000;Y=-2000;W=300;H=200\r\n");
    SRun run(dir.path());
    QVERIFY(run.Connect());
    const QRect area = run.Window(0)->screen()->availableGeometry();
    const QRect geometry = run.Window(0)->geometry();
    QVERIFY2(area.contains(geometry), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                     .arg(geometry.x())
                                                     .arg(geometry.y())
                                                     .arg(geometry.width())
                                                     .arg(geometry.height())));
    QCOMPARE(geometry.size(), run.Window(0)->minimumSize());
    // Pulled to the nearest edges: the right one and the top.
    QCOMPARE(geometry.right(), area.right());
    QCOMPARE(geometry.top(), area.top());
}

QTEST_MAIN(tst_InstrWindowLayout)
#include "tst_instrwindowlayout.moc"

#include "app/guiuserinterface.h"
#include "app/stratovueapp.h"
#include "fakebus.h"
#include "fakeclock.h"
#include "fakeserialport.h"
#include "link/instrlink.h"
#include "linkrig.h"
#include "monitor/displayinstr.h"
#include "registry/netconfig.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {
// The link runs its real periods on a clock the test moves.
constexpr qint64 kLimitMs = 3600 * 1000;

int VisibleMessageBoxes()
{
    int count = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (qobject_cast<QMessageBox*>(widget) && widget->isVisible())
            ++count;
    return count;
}
} // namespace

// The link polling one instrument over the scripted port, telling the user through the
// GUI's own user interface.
struct SGuiRig
{
    QTemporaryDir dir;
    CStratovueApp app;
    CGuiUserInterface ui;
    CFakeSerialPort port;
    CFakeBus bus;
    CFakeClock clock;
    std::unique_ptr<CInstrLink> link;

    SGuiRig()
    {
        ConfigureDirectCom1(app, dir.path());
        bus.m_mapInstruments[5] = SFakeInstrument();
        QFile netConfig(dir.filePath(QLatin1String(NETCONFIG_INI)));
        if (netConfig.open(QIODevice::WriteOnly))
            netConfig.write("ADDR=005;USER=Boiler;SERIAL=12345678\r\n");
        netConfig.close();
        AnswerThroughBus(port, bus);
        link = std::make_unique<CInstrLink>(app, ui, port, clock);
    }
    bool WaitPolling(int readings = 1)
    {
        QSignalSpy spy(link.get(), &CInstrLink::ReadingDecoded);
        return RunUntil([&]() { return spy.count() >= readings; });
    }
    bool RunUntil(const std::function<bool()>& done) { return clock.RunUntil(done, kLimitMs); }
};

class tst_GuiUserInterface : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup()
    {
        // No box of one test may be counted in the next.
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (qobject_cast<QMessageBox*>(widget))
                delete widget;
    }

    // 2 MiB without a line end used to open a box per 256 bytes, each inside the last one's
    // event loop, until the stack overflowed.
    void floodWithoutLineEndOpensOneBoxAndPollingGoesOn()
    {
        SGuiRig rig;
        rig.link->Connect();
        QVERIFY(rig.WaitPolling());
        rig.bus.m_mapInstruments[5].bSilent = true;
        const int written = rig.port.WrittenData().size();
        QVERIFY(rig.RunUntil([&] { return rig.port.WrittenData().size() >= written + 2; }));
        const QByteArray chunk(4096, '~');
        for (int sent = 0; sent < 2 * 1024 * 1024; sent += chunk.size()) {
            rig.port.FeedReceived(chunk);
            QCoreApplication::processEvents();
        }
        QVERIFY(rig.RunUntil([&] { return VisibleMessageBoxes() == 1; }));
        QCOMPARE(VisibleMessageBoxes(), 1);
        QCOMPARE(rig.ui.OpenMessageBoxes().size(), 1);
        QVERIFY(rig.ui.OpenMessageBoxes().first()->text().startsWith("ERROR: Serial buffer full."));
        // The box stays open and the readings go on under it.
        rig.bus.m_mapInstruments[5].bSilent = false;
        QVERIFY(rig.WaitPolling(3));
        QCOMPARE(VisibleMessageBoxes(), 1);
    }

    // A single "#" answer used to hold the bus for as long as its box was open.
    void wrongStatusAnswerDoesNotHoldTheBus()
    {
        SGuiRig rig;
        rig.link->Connect();
        QVERIFY(rig.WaitPolling());
        rig.bus.m_mapInstruments[5].mapOverride["S2"] = "#";
        QVERIFY(rig.RunUntil([&] { return VisibleMessageBoxes() == 1; }));
        QCOMPARE(VisibleMessageBoxes(), 1);
        QMessageBox* box = rig.ui.OpenMessageBoxes().first();
        QVERIFY(box->text().startsWith("WARNING : WRONG INSTR STATUS Received."));
        QVERIFY(box->text().endsWith("Instrument: Boiler (addr: 005)"));
        QVERIFY(!box->isModal());
        // Later "#" answers to the readings open no further box.
        const int sent = rig.port.WrittenData().size();
        QVERIFY(rig.RunUntil([&] { return rig.port.WrittenData().size() >= sent + 3; }));
        QCOMPARE(VisibleMessageBoxes(), 1);
        rig.bus.m_mapInstruments[5].mapOverride.clear();
        QVERIFY(rig.WaitPolling(2));
        QCOMPARE(VisibleMessageBoxes(), 1);
    }

    // A recording file that cannot be written used to stop the bus with a box per reading.
    void unwritableRecordingTellsOnceWhilePollingGoesOn()
    {
        SGuiRig rig;
        rig.link->Connect();
        QVERIFY(rig.WaitPolling());
        CDisplayInstr* window =
            rig.app.m_instrWindows.Find(rig.app.m_aInstrStatus.GetAt(0).GetAddressValue());
        QVERIFY(window);
        window->SetProgramFolder(rig.dir.filePath(QStringLiteral("missing")) + QLatin1Char('/'));
        window->SetRecording(true);
        QVERIFY(rig.WaitPolling(5));
        QCOMPARE(VisibleMessageBoxes(), 1);
        QMessageBox* box = rig.ui.OpenMessageBoxes().first();
        QVERIFY(box->text().startsWith("ERROR: Unable to open recording file."));
        QVERIFY(box->text().contains("Instrument: Boiler (addr: 005)"));
        QVERIFY(box->informativeText().isEmpty());
    }

    void repeatsAreCountedNotStacked()
    {
        CGuiUserInterface ui;
        ui.Message(QStringLiteral("ERROR: one"), MsgIcon::Error);
        ui.Message(QStringLiteral("ERROR: one"), MsgIcon::Error);
        ui.Message(QStringLiteral("ERROR: one"), MsgIcon::Error);
        ui.Message(QStringLiteral("ERROR: two"), MsgIcon::Error);
        QCOMPARE(ui.OpenMessageBoxes().size(), 2);
        QMessageBox* first = ui.OpenMessageBoxes().first();
        QCOMPARE(first->informativeText(),
                 QStringLiteral("Repeated 2 times while this box was open."));
        QCOMPARE(first->icon(), QMessageBox::Critical);
        QCOMPARE(first->windowTitle(), QStringLiteral("Stratovue"));
        // Once the user closed it, the same message opens a new box.
        first->button(QMessageBox::Ok)->click();
        QCOMPARE(ui.OpenMessageBoxes().size(), 1);
        ui.Message(QStringLiteral("ERROR: one"), MsgIcon::Error);
        QCOMPARE(ui.OpenMessageBoxes().size(), 2);
        QVERIFY(ui.OpenMessageBoxes().last()->informativeText().isEmpty());
    }

    // Under a modal dialog the box belongs to the dialog, or its button could not be pressed.
    void boxUnderAModalDialogBelongsToIt()
    {
        QWidget main;
        CGuiUserInterface ui(&main);
        QDialog dialog(&main);
        dialog.setModal(true);
        dialog.show();
        QTRY_COMPARE(QApplication::activeModalWidget(), &dialog);
        ui.Message(QStringLiteral("ERROR: Unable to save configuration parameters."),
                   MsgIcon::Exclamation);
        QCOMPARE(ui.OpenMessageBoxes().first()->parentWidget(), &dialog);
    }

    // A question returns at once; the next waits until the one on screen is answered, and an
    // answer whose asker is gone is dropped.
    void questionsComeOneAtATimeInOrder()
    {
        CGuiUserInterface ui;
        QObject asker;
        QStringList answers;
        const auto record = [&](const QString& what) {
            return CYesNoAnswer(&asker, [&answers, what](bool yes) {
                answers << what + (yes ? QStringLiteral("=Yes") : QStringLiteral("=No"));
            });
        };
        ui.Ask(QStringLiteral("first?"), MsgIcon::Question, record(QStringLiteral("first")));
        {
            QObject gone;
            ui.Ask(QStringLiteral("second?"), MsgIcon::Exclamation,
                   {&gone, [&answers](bool) { answers << QStringLiteral("second"); }});
        }
        ui.Ask(QStringLiteral("third?"), MsgIcon::None, record(QStringLiteral("third")));
        QCOMPARE(VisibleMessageBoxes(), 1);
        QVERIFY(answers.isEmpty());

        const auto answerShown = [&](const QString& text, QMessageBox::Icon icon,
                                     QMessageBox::StandardButton button) {
            auto* box = qobject_cast<QMessageBox*>(ui.OpenQuestion());
            QVERIFY(box && box->isVisible());
            QCOMPARE(box->text(), text);
            QCOMPARE(box->icon(), icon);
            QCOMPARE(box->windowModality(), Qt::ApplicationModal);
            QCOMPARE(box->windowTitle(), QStringLiteral("Stratovue"));
            box->button(button)->click();
        };
        answerShown(QStringLiteral("first?"), QMessageBox::Question, QMessageBox::No);
        QCOMPARE(answers, QStringList{QStringLiteral("first=No")});
        answerShown(QStringLiteral("second?"), QMessageBox::Warning, QMessageBox::Yes);
        QCOMPARE(answers, QStringList{QStringLiteral("first=No")});
        answerShown(QStringLiteral("third?"), QMessageBox::NoIcon, QMessageBox::Yes);
        QCOMPARE(answers, (QStringList{QStringLiteral("first=No"), QStringLiteral("third=Yes")}));
        QVERIFY(!ui.OpenQuestion());
    }
};

QTEST_MAIN(tst_GuiUserInterface)
#include "tst_guiuserinterface.moc"

// The setup dialog against the bus simulator: opened by "Setup..." through the main window,
// shown values against the instrument's registers, Apply read back from the instrument.
#include "app/mainframe.h"
#include "app/stratovueapp.h"
#include "app/stratovueview.h"
#include "base/codec.h"
#include "config/instrsetupdlg.h"
#include "link/instrlink.h"
#include "link/qtserialport.h"
#include "monitor/displayinstr.h"
#include "registry/netconfig.h"
#include "scaledclock.h"
#include "scriptedui.h"
#include "simbus.h"

#include <QtTest>
#include <QtWidgets>

#include <memory>

namespace {
// Upper bound for every wait on the simulator; each wait ends as soon as its condition holds.
constexpr int kWaitMs = 30000;

// Simulator script for one instrument at address 5, serial 12345678, user Boiler, with stored
// alert registers and status 0x8289. The extra text adds lines such as the model, unit or
// restricted flag. Temperature registers are Celsius times 320, so E = 8000 is 25.0 C and D =
// -1600 is -5.0 C.
QString Bus(const QString& extra)
{
    return QStringLiteral("[instrument]\naddress = 5\nserial = 12345678\nuser = Boiler\n"
                          "alert.E = 8000\nalert.D = -1600\nalert.G = 655\nalert.F = 200\n"
                          "alert.I = 3200\nalert.P = 150\nalert.O = 25\nalert.M = 10132\n"
                          "alert.Q = 30\nalert_status = 0x8289\n") +
           extra;
}

// One instrument on the simulator, connected through the main window.
struct SRig
{
    // Serves as the program folder, so the NetConfig.ini written below, and rewritten by Apply,
    // stays inside the test.
    QTemporaryDir dir;
    // Members are constructed in declaration order, so the bus, app, ui, port and clock exist
    // before frame is made in the constructor body. Frame, declared last, is destroyed first.
    CSimBus bus;
    CStratovueApp app;
    CScriptedUi ui;
    CQtSerialPort port;
    // The simulator answers in real time; the link's periods run shortened.
    CScaledClock clock{0.05};
    std::unique_ptr<CMainFrame> frame;

    // Maps COM port 1 to the simulator's device and connects directly at 9600 baud. It then writes
    // NetConfig.ini with instrument 005 before the main frame is created.
    explicit SRig(const QString& busText) : bus(busText, Options())
    {
        app.SetProgramFolder(dir.path());
        app.m_settings.m_mapComDevices[1] = bus.GetDevicePath();
        app.m_connConfig.m_nConnMode = CONN_DIRECT;
        app.m_connConfig.m_nComPort = 1;
        app.m_connConfig.m_nComBaudRate = 9600;
        QFile net(dir.filePath(QLatin1String(NETCONFIG_INI)));
        if (net.open(QIODevice::WriteOnly))
            net.write("ADDR=005;USER=Boiler;SERIAL=12345678\r\n");
        net.close();
        frame = std::make_unique<CMainFrame>(app, ui, &port, &clock);
    }
    // A zero answer delay keeps the bus from slowing the tests beyond the link's own timing.
    static CSimBus::SOptions Options()
    {
        CSimBus::SOptions options;
        options.nDelayMs = 0;
        return options;
    }
    CInstrLink& Link() { return frame->Link(); }
    // Null until an instrument is in the list; otherwise the window registered under the first
    // instrument's address, which follows an address change.
    CDisplayInstr* Window() const
    {
        return app.m_aInstrStatus.IsEmpty()
                   ? nullptr
                   : app.m_instrWindows.Find(app.m_aInstrStatus.GetAt(0).GetAddressValue());
    }
    // Two decoded readings show that polling actually runs, not just that the port opened.
    bool ConnectAndPoll()
    {
        Link().Connect();
        QSignalSpy readings(&Link(), &CInstrLink::ReadingDecoded);
        return QTest::qWaitFor([&] { return readings.count() >= 2; }, kWaitMs);
    }
    // The request goes from the instrument window to the main frame, which opens the dialog.
    // Returns null if the dialog never appears within kWaitMs.
    CInstrSetupDlg* OpenSetup()
    {
        Window()->RequestSetup();
        if (!QTest::qWaitFor([&] { return frame->SetupDialog() != nullptr; }, kWaitMs))
            return nullptr;
        return frame->SetupDialog();
    }
    // The write counts as done once the link is back at Polling and the last wait text pushed to
    // the UI is empty, meaning the wait message was cleared.
    bool WaitWritten()
    {
        return QTest::qWaitFor(
            [&] {
                return Link().GetPhase() == LinkPhase::Polling && !ui.m_aWaitTexts.isEmpty() &&
                       ui.m_aWaitTexts.last().isEmpty();
            },
            kWaitMs);
    }
    // The simulator's view of the instrument: key -> value.
    QHash<QString, QString> State()
    {
        QStringList output;
        // Lines starting with "instrument " carry semicolon-separated key=value pairs after that
        // 11-character prefix.
        bus.Control(QStringLiteral("list"), &output);
        QHash<QString, QString> state;
        for (const QString& line : output) {
            if (!line.startsWith(QLatin1String("instrument ")))
                continue;
            for (const QString& pair : line.mid(11).split(QLatin1Char(';')))
                state.insert(pair.section(QLatin1Char('='), 0, 0),
                             pair.section(QLatin1Char('='), 1));
        }
        return state;
    }
};
} // namespace

class tst_InstrSetupDlg : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void showsTheInstrumentsRegisters_data();
    void showsTheInstrumentsRegisters();
    void applyWritesEveryFieldToTheInstrument();
    void instrumentGoingSilentDuringApplyIsReported();
    void refusedAlertStatusStillEndsTheWrite();
    void screenshot();
};

void tst_InstrSetupDlg::showsTheInstrumentsRegisters_data()
{
    QTest::addColumn<QString>("extra");
    QTest::addColumn<QStringList>("units");
    // Limit edits E D G P M Q as shown; empty where the model has no such group.
    QTest::addColumn<QStringList>("limits");
    QTest::addColumn<bool>("speed");
    QTest::addColumn<bool>("pressure");

    QTest::newRow("KT7300.2 in C")
        << "model = KT7300.2\nunit = C\n"
        << QStringList{"C", "F"} << QStringList{"25.0", "-5.0", "65.5", "1.50", "1013.2", "30"}
        << true << true;
    QTest::newRow("KT7300.2 in F")
        << "model = KT7300.2\nunit = F\n"
        << QStringList{"C", "F"} << QStringList{"77.0", "23.0", "65.5", "1.50", "1013.2", "30"}
        << true << true;
    QTest::newRow("KT7300.1") << "model = KT7300.1\n"
                              << QStringList{"C", "F"}
                              << QStringList{"25.0", "-5.0", "65.5", "", "1013.2", "30"} << false
                              << true;
    // Restricted mode offers Celsius only and hides the speed and pressure values.
    QTest::newRow("KT7300.3 restricted")
        << "model = KT7300.3\nrestricted = 1\n"
        << QStringList{"C"} << QStringList{"25.0", "-5.0", "65.5", "", "", "30"} << false << false;
}

void tst_InstrSetupDlg::showsTheInstrumentsRegisters()
{
    QFETCH(QString, extra);
    QFETCH(QStringList, units);
    QFETCH(QStringList, limits);
    QFETCH(bool, speed);
    QFETCH(bool, pressure);
    // Each data row builds its own rig, so no instrument state carries over between rows.
    SRig rig(Bus(extra));
    QVERIFY2(rig.bus.IsRunning(), qPrintable(rig.bus.GetError()));
    QVERIFY(rig.ConnectAndPoll());
    // The bring-up set the clock to the PC's; another time shows that the dialog reads it.
    QVERIFY(rig.bus.Control(QStringLiteral("set 5 clock=2026-05-01 12:30:45")));
    CInstrSetupDlg* dlg = rig.OpenSetup();
    QVERIFY(dlg);
    QVERIFY(dlg->isVisible());
    // The title carries the instrument's user code.
    QCOMPARE(dlg->windowTitle(), QStringLiteral("Instrument setup (Boiler)"));

    QStringList shownUnits;
    for (int i = 0; i < dlg->UnitCombo()->count(); ++i)
        shownUnits << dlg->UnitCombo()->itemText(i);
    QCOMPARE(shownUnits, units);
    // Without a unit line, the instrument is expected in Celsius.
    const bool fahrenheit = extra.contains(QLatin1String("unit = F"));
    QCOMPARE(dlg->UnitCombo()->currentText(),
             fahrenheit ? QStringLiteral("F") : QStringLiteral("C"));
    QCOMPARE(dlg->UnitLabel(0)->text(), fahrenheit ? QStringLiteral("(F)") : QStringLiteral("(C)"));

    QStringList shown;
    for (int slot : {ALERT_E_TEMP_HIGH, ALERT_D_TEMP_LOW, ALERT_G_HUM_HIGH, ALERT_P_SPEED_HIGH,
                     ALERT_M_PRESS_HIGH, ALERT_Q_RELAY_DELAY})
        shown << dlg->RowEdit(SetupRowOfSlot(slot))->text();
    // Rows whose group the model lacks show an empty edit: speed on KT7300.1, and speed and
    // pressure on the restricted KT7300.3.
    QCOMPARE(shown, limits);
    // 0x8289: relay, high temperature, high humidity, high pressure, high air speed.
    QVERIFY(dlg->RowBox(SetupRowOfSlot(ALERT_E_TEMP_HIGH))->isChecked());
    QVERIFY(!dlg->RowBox(SetupRowOfSlot(ALERT_D_TEMP_LOW))->isChecked());
    // An unticked row also disables its edit.
    QVERIFY(!dlg->RowEdit(SetupRowOfSlot(ALERT_D_TEMP_LOW))->isEnabled());
    QVERIFY(dlg->RowBox(SetupRowOfSlot(ALERT_Q_RELAY_DELAY))->isChecked());
    QCOMPARE(dlg->RowBox(SetupRowOfSlot(ALERT_P_SPEED_HIGH))->isChecked(), speed);
    QCOMPARE(dlg->RowBox(SetupRowOfSlot(ALERT_M_PRESS_HIGH))->isChecked(), pressure);
    // A row whose group the model lacks cannot be ticked at all.
    QCOMPARE(dlg->RowBox(SetupRowOfSlot(ALERT_P_SPEED_HIGH))->isEnabled(), speed);

    // Index 0 repeats the current address and index 1+n lists address n, so item 6 is address 5,
    // marked as in use.
    QCOMPARE(dlg->AddressCombo()->itemText(0), QStringLiteral("005"));
    QCOMPARE(dlg->AddressCombo()->itemText(6), QStringLiteral("005 (IN USE)"));
    QCOMPARE(dlg->SerialLabel()->text(), QStringLiteral("Serial Num.: 12345678"));
    QCOMPARE(dlg->CalibrationLabel()->text(),
             QStringLiteral("Calibration Date: 2025/03/14 09:30:00"));
    QCOMPARE(dlg->InstrumentDate()->date(), QDate(2026, 5, 1));
    QCOMPARE(dlg->InstrumentTime()->time().hour(), 12);
    // The PC's date is shown for reference only, disabled and set to today.
    QVERIFY(!dlg->PcDate()->isEnabled());
    QCOMPARE(dlg->PcDate()->date(), QDate::currentDate());
}

void tst_InstrSetupDlg::applyWritesEveryFieldToTheInstrument()
{
    SRig rig(Bus(QStringLiteral("model = KT7300.2\n")));
    QVERIFY2(rig.bus.IsRunning(), qPrintable(rig.bus.GetError()));
    QVERIFY(rig.ConnectAndPoll());
    CInstrSetupDlg* dlg = rig.OpenSetup();
    QVERIFY(dlg);

    // An address in use is refused and the dialog stays.
    dlg->AddressCombo()->setCurrentIndex(1 + 5);
    QVERIFY(!dlg->Apply());
    QCOMPARE(rig.ui.m_aMessages.last(),
             QStringLiteral("WARNING: Address is already in used.Please select another address."));
    QVERIFY(dlg->isVisible());

    dlg->AddressCombo()->setCurrentIndex(1 + 9);
    dlg->UserCodeEdit()->setText(QStringLiteral("Cold room"));
    // Choosing a unit shows the temperature limits in it; a print type other than Normal
    // warns and lets Reset ask.
    dlg->UnitCombo()->setCurrentIndex(1);
    // setCurrentIndex does not emit activated, which only user interaction raises. The signal is
    // therefore emitted by hand so the dialog's handler runs; the same applies to the print type
    // below.
    Q_EMIT dlg->UnitCombo()->activated(1);
    // 25.0 C is now shown as 77.0 F.
    QCOMPARE(dlg->RowEdit(SetupRowOfSlot(ALERT_E_TEMP_HIGH))->text(), QStringLiteral("77.0"));
    QCOMPARE(dlg->UnitLabel(1)->text(), QStringLiteral("(F)"));
    QVERIFY(!dlg->ResetButton()->isEnabled());
    dlg->PrintTypeCombo()->setCurrentIndex(2);
    Q_EMIT dlg->PrintTypeCombo()->activated(2);
    QCOMPARE(
        rig.ui.m_aMessages.last(),
        QStringLiteral("WARNING: With current print type Stratovue will display only Min value"));
    QVERIFY(dlg->ResetButton()->isEnabled());
    // The queued answer declines the question, so nothing is cleared on the instrument.
    rig.ui.m_aAnswers = {false};
    dlg->ResetButton()->click();
    QCOMPARE(rig.ui.m_aQuestions.last(),
             QStringLiteral("WARNING: Confirm clearing max-min-avg values ?"));
    dlg->PrintIntervalCombo()->setCurrentIndex(7);
    dlg->SyncBox()->setChecked(true);
    // Rows are in the order E D G F I H P O M L N Q. With Fahrenheit chosen, "212,0", "14", "50"
    // and "-4" are temperatures.
    const QStringList values = {"212,0", "14",  "80",   "20.5",  "50", "-4",
                                "2.5",   "0.5", "1050", "950.5", "3",  "45"};
    for (int i = 0; i < SETUP_ROW_COUNT; ++i) {
        dlg->RowBox(i)->setChecked(true);
        dlg->RowEdit(i)->setText(values.at(i));
    }
    rig.bus.Control(QStringLiteral("frames"));
    // A successful Apply must add no message, which is checked after the write ends.
    const int messages = rig.ui.m_aMessages.size();
    QVERIFY(dlg->Apply());
    // The dialog closes on a successful Apply, while the write goes on behind the wait text.
    QTRY_VERIFY(rig.frame->SetupDialog() == nullptr);
    QCOMPARE(rig.ui.m_aWaitTexts.last(),
             QStringLiteral("Sending parameters to instrument.\r\nPlease wait..."));
    QVERIFY(rig.WaitWritten());
    QCOMPARE(rig.ui.m_aMessages.size(), messages);

    const QHash<QString, QString> state = rig.State();
    QCOMPARE(state.value("address"), QStringLiteral("9"));
    QCOMPARE(state.value("user"), QStringLiteral("Cold room"));
    QCOMPARE(state.value("print_type"), QStringLiteral("2"));
    QCOMPARE(state.value("print_interval"), QStringLiteral("7"));
    // The simulator keeps the unit as F and the status as 87FF, since all twelve rows were ticked.
    QCOMPARE(state.value("unit"), QStringLiteral("F"));
    QCOMPARE(state.value("alert_status"), QStringLiteral("0x87FF"));
    // 212 F = 100 C; 14 F = -10 C; -4 F = -20 C.
    const QHash<QString, QString> registers = {
        {"E", "7D00"}, {"D", "F380"}, {"G", "0320"}, {"F", "00CD"}, {"I", "0C80"}, {"H", "E700"},
        {"P", "00FA"}, {"O", "0032"}, {"M", "2904"}, {"L", "2521"}, {"N", "001E"}, {"Q", "002D"}};
    // The simulator lists registers in hex with a 0x prefix.
    for (auto it = registers.begin(); it != registers.end(); ++it)
        QCOMPARE(state.value(QStringLiteral("alert.") + it.key()),
                 QStringLiteral("0x") + it.value());
    QStringList frames;
    rig.bus.Control(QStringLiteral("frames"), &frames);
    // Synchronize sent the PC clock, so the frame log must hold the date write whose first byte is
    // this year's two digits in hex, e.g. 26 gives 1A.
    const QString date = QDateTime::currentDateTime().toString(QStringLiteral("yy"));
    QVERIFY2(frames.join(QLatin1Char('\n'))
                 .contains(QStringLiteral("A05ZDA%1").arg(ByteToHex(date.toInt()))),
             qPrintable(frames.join(QLatin1Char('\n'))));

    // The program follows: list, window, main view row, NetConfig.ini, polling at 9.
    QCOMPARE(rig.app.m_aInstrStatus.GetAt(0).m_strAddress, QStringLiteral("009"));
    QCOMPARE(rig.app.m_aInstrStatus.GetAt(0).m_strUserCode, QStringLiteral("Cold room"));
    // Print type 2 gives the MIN prefix.
    QCOMPARE(rig.Window()->GetTitle(), QStringLiteral("MIN - Cold room (addr 009)"));
    QCOMPARE(rig.Window()->m_nAddress, 9);
    QCOMPARE(rig.Window()->m_wAlertStatus, std::uint16_t(0x87FF));
    // The window keeps tenths of a degree Celsius: 7D00 is 100.0 C, stored as 1000.
    QCOMPARE(rig.Window()->m_nAlertLevel[ALERT_E_TEMP_HIGH], 1000);
    // The unit only follows once the READ_CH_UM answer arrives, hence the retrying compare.
    QTRY_COMPARE(rig.Window()->m_nTempUnit, TEMP_UNIT_FAHRENHEIT);
    QTreeWidgetItem* row = rig.frame->View()->InstrumentList()->topLevelItem(0);
    QCOMPARE(row->text(0), QStringLiteral("009"));
    QCOMPARE(row->text(1), QStringLiteral("Cold room"));
    QFile net(rig.dir.filePath(QLatin1String(NETCONFIG_INI)));
    QVERIFY(net.open(QIODevice::ReadOnly));
    QCOMPARE(net.readAll(), QByteArray("ADDR=009;USER=Cold room;SERIAL=12345678\r\n"));
    // The link's address list moves to 9 and frees 5.
    QVERIFY(rig.Link().AddressList().IsInUse(9));
    QVERIFY(!rig.Link().AddressList().IsInUse(5));
    QSignalSpy readings(&rig.Link(), &CInstrLink::ReadingDecoded);
    QVERIFY(QTest::qWaitFor([&] { return readings.count() >= 2; }, kWaitMs));
    // The signal's first argument is compared with the new address, showing that polling continues
    // there.
    QCOMPARE(readings.last().at(0).toInt(), 9);
}

void tst_InstrSetupDlg::instrumentGoingSilentDuringApplyIsReported()
{
    SRig rig(Bus(QStringLiteral("model = KT7300.2\n")));
    QVERIFY2(rig.bus.IsRunning(), qPrintable(rig.bus.GetError()));
    QVERIFY(rig.ConnectAndPoll());
    CInstrSetupDlg* dlg = rig.OpenSetup();
    QVERIFY(dlg);
    dlg->PrintIntervalCombo()->setCurrentIndex(3);
    dlg->UserCodeEdit()->setText(QStringLiteral("Quiet"));
    // Address 5 stops answering before Apply; the dialog still accepts, because its checks do not
    // talk to the instrument.
    QVERIFY(rig.bus.Control(QStringLiteral("fault 5 silent")));
    QVERIFY(dlg->Apply());
    QVERIFY(rig.WaitWritten());
    const QString expected = QStringLiteral("ERROR: Instrument 005 did not answer. These settings "
                                            "did not reach it: ");
    QVERIFY(!rig.ui.m_aMessages.isEmpty());
    QVERIFY2(rig.ui.m_aMessages.last().startsWith(expected), qPrintable(rig.ui.m_aMessages.last()));
    // The report names the settings that were not written, from the first command sent (print
    // interval) to the status sent last.
    QVERIFY(rig.ui.m_aMessages.last().contains(QLatin1String("SET_PRINT_INTERV")));
    QVERIFY(rig.ui.m_aMessages.last().contains(QLatin1String("SET_ALERT_STATUS")));
    // The readings go on and take the silent instrument offline.
    QTRY_VERIFY_WITH_TIMEOUT(rig.Window()->GetTitle().startsWith(QLatin1String("OFFLINE - ")),
                             kWaitMs);
    QCOMPARE(rig.Link().QueueSize(), 1);
}

void tst_InstrSetupDlg::refusedAlertStatusStillEndsTheWrite()
{
    SRig rig(Bus(QStringLiteral("model = KT7300.2\n")));
    QVERIFY2(rig.bus.IsRunning(), qPrintable(rig.bus.GetError()));
    QVERIFY(rig.ConnectAndPoll());
    CInstrSetupDlg* dlg = rig.OpenSetup();
    QVERIFY(dlg);
    dlg->PrintIntervalCombo()->setCurrentIndex(4);
    // The simulator refuses commands matching this fault. The refusal is reported as a warning,
    // the write still ends, and the print interval sent earlier stays on the instrument.
    QVERIFY(rig.bus.Control(QStringLiteral("fault 5 query cmd=WR")));
    QVERIFY(dlg->Apply());
    QVERIFY(rig.WaitWritten());
    QVERIFY(rig.ui.m_aMessages.last().startsWith(
        QLatin1String("WARNING Instrument005: Command not recognized.")));
    QCOMPARE(rig.State().value("print_interval"), QStringLiteral("4"));
}

// SV_SCREENSHOT_DIR=docs: the picture of the dialog the README shows.
void tst_InstrSetupDlg::screenshot()
{
    // Runs only when SV_SCREENSHOT_DIR names an output folder; otherwise the test is skipped.
    const QString path = qEnvironmentVariable("SV_SCREENSHOT_DIR");
    if (path.isEmpty())
        QSKIP("SV_SCREENSHOT_DIR not set");
    SRig rig(Bus(QStringLiteral("model = KT7300.2\n")));
    QVERIFY2(rig.bus.IsRunning(), qPrintable(rig.bus.GetError()));
    QVERIFY(rig.ConnectAndPoll());
    CInstrSetupDlg* dlg = rig.OpenSetup();
    QVERIFY(dlg);
    // Shrinks the dialog to its size hint so the picture has no empty margins.
    dlg->adjustSize();
    QVERIFY(dlg->grab().save(path + QStringLiteral("/setup-dialog.png")));
}

// QTEST_MAIN creates a full QApplication, which the dialog's widgets need, unlike the GUI-less
// tests.
QTEST_MAIN(tst_InstrSetupDlg)
#include "tst_instrsetupdlg.moc"
